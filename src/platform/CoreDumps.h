#pragma once

namespace quolm::platform {

// Keeps this process's memory out of crash dumps. On Linux the process becomes
// non-dumpable: no core file is written, and other processes of the same user
// can neither attach a debugger nor read its memory. Windows leaves the heap
// out of the crash reports of this process. Answers false when the system
// refused.
bool disableCoreDumps();

// Whether this process is kept out of crash dumps now.
bool coreDumpsDisabled();

} // namespace quolm::platform
