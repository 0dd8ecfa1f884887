#include "platform/process_setup.h"

#include <cstdio>
#include <objbase.h>
#include <windows.h>

namespace nimbrel::host {

void prepareProcess()
{
    // Write to the console of the program that started us; under a debugger
    // without one, open a console of our own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        if (AllocConsole()) {
            FILE* unused = nullptr;
            freopen_s(&unused, "CONOUT$", "w", stdout);
            freopen_s(&unused, "CONOUT$", "w", stderr);
        }
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void finishProcess()
{
    CoUninitialize();
}

} // namespace nimbrel::host
