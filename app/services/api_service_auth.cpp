/*
 * Carries account changes to the server: a profile change goes through _send with its own cookie
 * and start-up choices, a password change through post with the shared ones.
 */
#include "api_service.h"

#include "api_exceptions.h"

namespace nimbrel {

// Auth and profile: the signed-in account's own data.

QCoro::Task<QJsonObject> ApiService::updateProfile(QJsonObject body)
{
    auto op
        = _send(QByteArrayLiteral("PATCH"), QStringLiteral("/api/auth/me/profile"), body, CookieWait::Ignore, false);
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::changePassword(QJsonObject body)
{
    auto op = post(QStringLiteral("/api/auth/me/change-password"), body);
    co_return co_await std::move(op);
}

} // namespace nimbrel
