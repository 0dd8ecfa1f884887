#pragma once

#include "booking_content_form.h"

#include <QtCore/QJsonObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace nimbrel {

// The booking form: completes or corrects an existing booking (a draft) —
// base information, attendees and, where the engagement needs one, five
// questions — and saves them; the date, time and duration stay as they are.
class BookingFormController : public nimbrel::BookingContentForm {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY changed)
    Q_PROPERTY(QString stepSubtitle READ stepSubtitle NOTIFY changed)
    // The start time in the user's locale format.
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)

public:
    explicit BookingFormController(QObject* parent = nullptr);

    QString stepTitle() const;
    QString stepSubtitle() const;
    QString timeText() const;

    // The PATCH body: never the date, start time or duration.
    QJsonObject buildBody() const;
    QCoro::Task<> _submitForm();

Q_SIGNALS:
    // The page closes; `saved` after a successful update.
    void closed(bool saved);

protected:
    void save() override { _submitForm(); }
};

} // namespace nimbrel
