#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// Lets the user pick one image file. This base asks its QML side: it emits
// `requested`, and the page's file dialog answers with `accept(url)` or
// `reject()`. Other pickers (tests, other hosts) override pickImage().
//
// QML:  ImagePicker { id: picker; onRequested: fileDialog.open() }
//       FileDialog { onAccepted: picker.accept(selectedFile); onRejected: picker.reject() }
class ImagePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ImagePicker(QObject* parent = nullptr);
    ~ImagePicker() override;

    // The local path of the picked file, or nothing when none was picked.
    virtual QCoro::Task<std::optional<QString>> pickImage();

    Q_INVOKABLE void accept(const QUrl& file);
    Q_INVOKABLE void reject();

    // The name filters the dialog offers.
    Q_INVOKABLE static QStringList nameFilters();

Q_SIGNALS:
    void requested();
    // Empty when nothing was picked.
    void answered(const QString& localPath);

private:
    bool m_waiting = false;
};

} // namespace nimbrel
