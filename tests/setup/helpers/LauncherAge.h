// How long ago the parent process (the launcher) started, for the launcher's timing checks.
#pragma once

// Milliseconds since the parent process started; -1 when it cannot be told.
long long MillisecondsSinceParentStart();
