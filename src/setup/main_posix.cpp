// Entry of the Linux launcher; the command line is ignored.
#include "launcher.h"
#include "posix_platform.h"

int main() {
    setup::PosixPlatform oPlatform;
    return setup::RunLauncher(oPlatform);
}
