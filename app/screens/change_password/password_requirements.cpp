/*
 * Checks a new password and its confirmation with static functions that keep no state. evaluate()
 * is the one place where the five rules are applied; allMet() and, through it,
 * validateNewPassword() build on its result, so the live list and the check on submit agree.
 */
#include "password_requirements.h"

#include <algorithm>

namespace nimbrel {

namespace {
// Takes a plain function pointer, so it accepts only lambdas that capture nothing.
bool any(const QString& text, bool (*test)(QChar))
{
    return std::any_of(text.cbegin(), text.cend(), test);
}
} // namespace

QList<PasswordRequirements::Requirement> PasswordRequirements::evaluate(
    const QString& password, const QString& specialCharacters)
{
    // Only the ASCII ranges count: an "É" or a "٣" is neither a capital nor a digit here.
    const bool upper = any(password, [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
    const bool lower = any(password, [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); });
    const bool digit = any(password, [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // This test captures specialCharacters and so cannot be passed to any(); it calls std::any_of
    // directly.
    const bool special
        = std::any_of(password.cbegin(), password.cend(), [&](QChar c) { return specialCharacters.contains(c); });
    // size() counts UTF-16 units, so a character stored as a surrogate pair counts as two of the
    // eight.
    return {
        {QStringLiteral("At least 8 characters"), password.size() >= 8},
        {QStringLiteral("One uppercase letter"), upper},
        {QStringLiteral("One lowercase letter"), lower},
        {QStringLiteral("One number"), digit},
        {QStringLiteral("One special character"), special},
    };
}

bool PasswordRequirements::allMet(const QString& password, const QString& specialCharacters)
{
    const auto requirements = evaluate(password, specialCharacters);
    return std::all_of(requirements.cbegin(), requirements.cend(), [](const Requirement& r) { return r.met; });
}

// "Passw0rd" meets four rules but has no special character, so it gets the second message;
// "Passw0rd!" passes.
QString PasswordRequirements::validateNewPassword(const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("Password is required");
    if (!allMet(password))
        return QStringLiteral("Password does not meet all requirements");
    return {};
}

// The comparison is exact: a difference in case or a trailing space counts as a mismatch.
QString PasswordRequirements::validateConfirmation(const QString& confirmation, const QString& password)
{
    if (confirmation.isEmpty())
        return QStringLiteral("Please confirm your password");
    if (confirmation != password)
        return QStringLiteral("Passwords do not match");
    return {};
}

} // namespace nimbrel
