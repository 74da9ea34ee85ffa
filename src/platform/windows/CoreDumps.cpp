#include "platform/CoreDumps.h"

#include <windows.h>

#include <werapi.h>

namespace quolm::platform {

// Windows Error Reporting still reports a crash of this process, but without
// its heap, where the tokens and a typed password live.
bool disableCoreDumps() {
    return SUCCEEDED(WerSetFlags(WER_FAULT_REPORTING_FLAG_NOHEAP));
}

bool coreDumpsDisabled() {
    DWORD flags = 0;
    return SUCCEEDED(WerGetFlags(GetCurrentProcess(), &flags)) &&
           (flags & WER_FAULT_REPORTING_FLAG_NOHEAP) != 0;
}

} // namespace quolm::platform
