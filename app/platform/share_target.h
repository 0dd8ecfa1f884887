#pragma once

#include "facility.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace nimbrel::platform {

// Hands a piece of text to a destination the user picks (mail, a chat, the
// clipboard): the system's share UI where there is one. Where the system has
// none, the client draws the choice itself: it names a presenter, and each
// request to share is announced to it instead.
class ShareTarget : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::Sharing;

    // Called with the subject and the text of each request the client must show.
    using Presenter = std::function<void(const QString& subject, const QString& text)>;

    // Offers `text` for sharing; `subject` goes where a destination takes one
    // (the subject line of an e-mail). False when it could not be offered.
    virtual bool shareText(const QString& subject, const QString& text) = 0;

    // Whether the client draws the choice of destination itself.
    virtual bool needsPresenter() const = 0;
    // Names the client's presenter; it is called on `context`'s thread and no
    // longer once `context` is gone. A later presenter replaces an earlier one.
    // Facilities with a system share UI ignore it.
    virtual void setPresenter(QObject* context, Presenter presenter) = 0;
};

} // namespace nimbrel::platform
