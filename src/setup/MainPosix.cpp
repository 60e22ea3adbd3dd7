// Entry of the Linux launcher; the command line is ignored.
#include "setup/Launcher.h"
#include "setup/PosixPlatform.h"

int main() {
    setup::PosixPlatform oPlatform;
    return setup::RunLauncher(oPlatform);
}
