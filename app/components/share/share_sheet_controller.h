#pragma once

#include "screens/page_controller.h"

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

namespace share {

// A "mailto:" address that opens a new e-mail with `subject` and `body`,
// both percent-encoded; line breaks of the body become CRLF as mail wants.
QUrl mailtoUrl(const QString& subject, const QString& body);

} // namespace share

// The client's own share sheet, for systems without a share UI (the sharing
// facility then announces each request here): the text, "Email" (a new
// e-mail through the system's URL opener) and "Copy" (to the clipboard).
// ShareSheetHost.qml holds one and shows the sheet while `open` holds.
class ShareSheetController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString subject READ subject NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit ShareSheetController(QObject* parent = nullptr);

    bool isOpen() const { return m_open; }
    QString subject() const { return m_subject; }
    QString text() const { return m_text; }

    // A request to share, from the facility.
    void present(const QString& subject, const QString& text);
    // "Email": a new e-mail with the subject and the text; the sheet closes
    // unless nothing could open it.
    Q_INVOKABLE void email();
    // "Copy": the text goes to the clipboard, and the sheet closes.
    Q_INVOKABLE void copy();
    // The sheet went away without a choice.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

protected:
    void rootAttached() override;

private:
    void _close();

    bool m_open = false;
    QString m_subject;
    QString m_text;
};

} // namespace nimbrel
