#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

class MyApp;

// The rules of "Attach File": the five kinds of file on offer, the file
// names each lets the system's picker show, and the size limit of each. A
// file is handed on by its path, never loaded whole, so the upload can send
// it straight from disk.
//   AttachmentPicker { id: picker; onPicked: (path, name) => form.addFiles([path]) }
class AttachmentPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {label, icon, filters} an option, in the dialog's order.
    Q_PROPERTY(QVariantList options READ options CONSTANT)

public:
    struct Option {
        const char* label;
        const char* icon; // a Material icon name
        QStringList patterns; // name filters for the system picker
        qint64 limit; // bytes; a file of exactly the limit is taken
        int limitMb; // the number the refusal names
    };
    static const QList<Option>& table();

    explicit AttachmentPicker(QObject* parent = nullptr);

    QVariantList options() const;

    // The file chosen for `option` (a file: URL): true and
    // `picked` when it is taken; false with the refusal told by a toast.
    Q_INVOKABLE bool choose(int option, const QUrl& file);
    // A picker that failed.
    Q_INVOKABLE void pickerFailed(const QString& error);

    // The refusal of a file over `option`'s limit; empty when it fits.
    static QString refusal(int option, qint64 size);

Q_SIGNALS:
    void picked(const QString& path, const QString& name);

private:
    void _error(const QString& text) const;
};

} // namespace nimbrel
