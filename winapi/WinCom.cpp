#include "winapi/WinCom.h"
#include "winapi/StandInTest.h"
#include "winapi/WinTrace.h"

namespace {
// Per thread, as COM keeps it; trivially destructible, so it is still there
// for the last teardown at exit.
thread_local int tComCount = 0;
} // namespace

HRESULT WINAPI CoInitialize(LPVOID reserved) {
    if (winapi::trace::Call("CoInitialize", 0, "%s", winapi::trace::Handle(reserved).c_str())) {
        const DWORD code = winapi::trace::ForcedCode();
        return code != 0 ? static_cast<HRESULT>(code) : E_OUTOFMEMORY;
    }
    if (reserved != nullptr) {
        return E_INVALIDARG;
    }
    return ++tComCount == 1 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
    winapi::trace::Call("CoUninitialize", 0, "%s", "");
    if (tComCount > 0) {
        --tComCount;
    }
}

namespace tq::standin {

int ComInitCount() {
    return tComCount;
}

} // namespace tq::standin
