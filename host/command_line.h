#pragma once

#include <string>
#include <vector>

namespace nimbrel::host {

// Converts one argument as the system hands it over to UTF-8. On Linux the
// bytes must already be valid UTF-8; anything else cannot be converted and
// becomes an empty text, as does a UTF-16 argument on Windows that has no
// UTF-8 form.
std::string argumentToUtf8(const char* argument);
#ifdef _WIN32
std::string argumentToUtf8(const wchar_t* argument);
#endif

// The program's arguments without the program name, each as UTF-8.
std::vector<std::string> clientArguments(int argc, char** argv);

} // namespace nimbrel::host
