// The client's session cookie handling: the Set-Cookie values of an answer
// split into the name=value pairs the client sends back (ApiService::
// parseSetCookie), and the session id the live channel takes from them
// (RealtimeService::sessionIdFromCookie).
//
// The first byte picks the form of the input:
// - raw: the rest is the Set-Cookie header as the network layer hands it
//   over (several headers joined by line breaks, which the service turns
//   into commas). Checked: the cookie kept is a clean list of pairs, each
//   one taken from the header, and the session id, when found, is in it.
// - built: the rest describes headers the server could send (names, values,
//   attributes); the session cookie among them must come back unchanged.
#include "fuzz_check.h"

#include "services/api_service.h"
#include "services/realtime_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <string_view>

using namespace nimbrel;

namespace {

void checkRaw(QByteArray header)
{
    // The network layer splits lines at carriage returns: a value holds none.
    header.replace('\r', QByteArray());
    const QString joined = QString::fromLatin1(header).replace(QLatin1Char('\n'), QLatin1Char(','));
    const std::optional<QString> cookie = ApiService::parseSetCookie(joined);
    if (!cookie)
        return;
    if (cookie->isEmpty())
        fuzz::fail("an empty cookie was kept");
    if (cookie->contains(QLatin1Char('\n')) || cookie->contains(QLatin1Char('\r')))
        fuzz::fail("the cookie kept holds a line break");
    const QStringList pairs = cookie->split(QStringLiteral("; "));
    for (const QString& pair : pairs) {
        if (pair.isEmpty() || pair != pair.trimmed())
            fuzz::fail("a cookie pair is empty or has blanks at its ends");
        if (!joined.contains(pair))
            fuzz::fail("a cookie pair is not in the header");
    }
    if (const auto session = RealtimeService::sessionIdFromCookie(*cookie)) {
        if (!cookie->contains(QStringLiteral("auth_session=") + *session))
            fuzz::fail("the session id is not in the cookie");
    }
}

// Characters a cookie value may hold (RFC 6265 cookie-octet), and a token's.
std::string cookieOctets(FuzzedDataProvider& in, std::size_t max)
{
    std::string value = in.ConsumeRandomLengthString(max);
    std::string out;
    for (unsigned char c : value) {
        const bool octet = c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) || (c >= 0x3C && c <= 0x5B)
            || (c >= 0x5D && c <= 0x7E);
        if (octet)
            out += static_cast<char>(c);
    }
    return out;
}

// A cookie name: an RFC 7230 token.
std::string token(FuzzedDataProvider& in)
{
    static const std::string_view tokenChars = "!#$%&'*+-.^_`|~";
    std::string out;
    for (unsigned char c : in.ConsumeRandomLengthString(16))
        if (std::isalnum(c) || tokenChars.find(static_cast<char>(c)) != std::string_view::npos)
            out += static_cast<char>(c);
    return out.empty() ? std::string("x") : out;
}

void checkBuilt(FuzzedDataProvider& in)
{
    const std::string session = cookieOctets(in, 64);
    const std::size_t headers = in.ConsumeIntegralInRange<std::size_t>(1, 4);
    const std::size_t sessionAt = in.ConsumeIntegralInRange<std::size_t>(0, headers - 1);
    static const char* const attributes[] = {"Path=/", "HttpOnly", "SameSite=Lax", "Secure",
        "Expires=Wed, 21 Oct 2026 07:28:00 GMT", "Max-Age=604800", "Domain=example.com"};
    QByteArrayList lines;
    for (std::size_t i = 0; i < headers; ++i) {
        std::string line = i == sessionAt ? "auth_session=" + session : token(in) + '=' + cookieOctets(in, 32);
        const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 4);
        for (std::size_t a = 0; a < count; ++a)
            line
                += "; " + std::string(attributes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(attributes) - 1)]);
        lines.append(QByteArray::fromStdString(line));
    }
    const QByteArray header = lines.join('\n');
    checkRaw(header);
    const QString joined = QString::fromLatin1(header).replace(QLatin1Char('\n'), QLatin1Char(','));
    const auto cookie = ApiService::parseSetCookie(joined);
    if (!cookie)
        fuzz::fail("no cookie kept from %s", header.constData());
    // An empty session value is no session; the pairs before it may still be one.
    if (session.empty())
        return;
    const auto id = RealtimeService::sessionIdFromCookie(*cookie);
    bool earlierSession = false;
    for (std::size_t i = 0; i < sessionAt; ++i)
        earlierSession = earlierSession || lines[qsizetype(i)].startsWith("auth_session=");
    if (!earlierSession && (!id || id->toStdString() != session))
        fuzz::fail(
            "the session id of %s came back as %s", header.constData(), id ? id->toUtf8().constData() : "nothing");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        FuzzedDataProvider in(data + 1, size - 1);
        checkBuilt(in);
    } else {
        checkRaw(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    }
    return 0;
}
