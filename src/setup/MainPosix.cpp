// Entry of the Linux launcher; the command line is ignored.
#include "Launcher.h"
#include "PosixPlatform.h"

int main() {
    setup::PosixPlatform oPlatform;
    return setup::RunLauncher(oPlatform);
}
