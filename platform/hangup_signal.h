// SIGHUP and SIGTERM as a hang-up of the caller. The state is a flag set by the handler and a
// self-pipe it writes one byte to, so a wait in poll() wakes; and whether a line watches for
// them at all. While no line watches (a serial port opened by name, a local session, before
// the line is open and after it is closed) the signals keep their default action.
#pragma once

namespace platform {

// Installs the handlers once; until watchHangupSignals(true) they act as the default would.
void installHangupSignals();
// Set by the line that stands for a caller who can only leave by going away (standard I/O, a
// socket, an inherited descriptor). Starting to watch forgets an earlier signal.
void watchHangupSignals(bool on);
// True once SIGHUP or SIGTERM has arrived while watched.
bool hangupSignalled();
// Readable once hangupSignalled(); -1 before installHangupSignals(). Every wait watches it.
int hangupSignalFd();

}  // namespace platform
