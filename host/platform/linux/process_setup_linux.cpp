#include "platform/process_setup.h"

namespace nimbrel::host {

// Standard output already goes to the terminal that started us; nothing to do.
void prepareProcess()
{
}
void finishProcess()
{
}

} // namespace nimbrel::host
