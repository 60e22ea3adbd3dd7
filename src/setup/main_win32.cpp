// Entry of the Windows launcher: a GUI-subsystem program, so no console window opens.
#include "launcher.h"
#include "win32_platform.h"

#include <objbase.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The shell may hand the launch to shell extensions, which expect COM on this thread.
    const HRESULT hCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    setup::Win32Platform oPlatform;
    const int lExitCode = setup::RunLauncher(oPlatform);
    if (SUCCEEDED(hCom)) {
        CoUninitialize();
    }
    return lExitCode;
}
