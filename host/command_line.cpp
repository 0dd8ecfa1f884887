/*
 * Gathers the program's arguments as UTF-8, from argv or, on Windows, from the system's own
 * command line. An argument that cannot be converted becomes empty but keeps its place, so those
 * after it do not shift.
 */
#include "command_line.h"

#include <QtCore/QStringDecoder>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the definitions of windows.h.
#include <shellapi.h>
#endif

namespace nimbrel::host {

std::string argumentToUtf8(const char* argument)
{
    if (!argument)
        return {};
    const QByteArrayView bytes(argument);
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text.toStdString();
}

#ifdef _WIN32
std::string argumentToUtf8(const wchar_t* argument)
{
    if (!argument)
        return {};
    // Length -1 means up to and including the terminating zero: "ab" gives 3, and the result is
    // cut back to 2 below.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, -1, out.data(), size, nullptr, nullptr) <= 0)
        return {};
    out.resize(static_cast<size_t>(size) - 1); // drop the terminating zero
    return out;
}
#endif

std::vector<std::string> clientArguments(int argc, char** argv)
{
    std::vector<std::string> out;
#ifdef _WIN32
    // The narrow argv is in the ANSI code page: take the UTF-16 command line instead.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        // Index 0 is the program name.
        for (int i = 1; i < count; ++i)
            out.push_back(argumentToUtf8(wide[i]));
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        out.push_back(argumentToUtf8(argv[i]));
#endif
    return out;
}

} // namespace nimbrel::host
