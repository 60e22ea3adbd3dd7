// Entry of the Windows launcher: a GUI-subsystem program, so no console window opens.
#include "setup/Launcher.h"
#include "setup/Win32Platform.h"

// windows.h must come first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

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
