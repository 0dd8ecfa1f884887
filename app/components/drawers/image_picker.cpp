/*
 * Turns a signal-based file dialog into an awaitable call: pickImage emits a request and sleeps
 * until accept, reject or the destructor emits the answer, with an empty string meaning no choice.
 */
#include "image_picker.h"

#include <QCoro/QCoroSignal>

namespace nimbrel {

ImagePicker::ImagePicker(QObject* parent)
    : QObject(parent)
{
}

ImagePicker::~ImagePicker()
{
    // A waiting caller hears "nothing picked" rather than waiting forever.
    if (m_waiting)
        Q_EMIT answered(QString());
}

QCoro::Task<std::optional<QString>> ImagePicker::pickImage()
{
    QPointer<ImagePicker> self(this);
    m_waiting = true;
    // Set up before the request goes out, so an answer given while that signal is being handled is
    // not missed.
    auto answer = qCoro(this, &ImagePicker::answered);
    Q_EMIT requested();
    const QString path = co_await std::move(answer);
    if (self)
        self->m_waiting = false;
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void ImagePicker::accept(const QUrl& file)
{
    // An answer with no pick waiting is ignored. A URL that is not a local file is passed on as
    // its full text.
    if (m_waiting)
        Q_EMIT answered(file.isLocalFile() ? file.toLocalFile() : file.toString());
}

void ImagePicker::reject()
{
    if (m_waiting)
        Q_EMIT answered(QString());
}

QStringList ImagePicker::nameFilters()
{
    return {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp)")};
}

} // namespace nimbrel
