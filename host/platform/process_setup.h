#pragma once

namespace nimbrel::host {

// What the process needs from the system before the toolkit starts (on
// Windows: the parent's console for standard output, and COM) and after it ends.
void prepareProcess();
void finishProcess();

} // namespace nimbrel::host
