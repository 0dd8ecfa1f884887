#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace nimbrel {

// The rules a new password must meet on the change-password page, each with
// the text the page lists, checked on the text as typed.
class PasswordRequirements {
public:
    struct Requirement {
        QString text;
        bool met = false;
    };

    // Exactly these twenty characters count as special on that page.
    static inline const QString kSpecialCharacters = QStringLiteral("!@#$%^&*(),.?\":{}|<>");

    // The five requirements in their order, each marked met or not.
    static QList<Requirement> evaluate(const QString& password, const QString& specialCharacters = kSpecialCharacters);
    static bool allMet(const QString& password, const QString& specialCharacters = kSpecialCharacters);

    // The form's validators; an empty text means the field is fine.
    static QString validateNewPassword(const QString& password);
    static QString validateConfirmation(const QString& confirmation, const QString& password);
};

} // namespace nimbrel
