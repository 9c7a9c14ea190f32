// The signals a board stops a door with (SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM), taken as the caller going away. The state is a flag set by the handler and a
// self-pipe it writes one byte to, so a wait in poll() wakes. An open line then reads as lost
// carrier; with no line (a local visit) the door ends at its next look at the keyboard. Either
// way it leaves through its ordinary exit, which gives back the line's and the console's
// terminal settings; a signal's default action would leave them raw.
#pragma once

namespace platform {

// Installs the handlers once; from then on the signals no longer end the program by
// themselves.
void installHangupSignals();
// True once a stop signal has arrived and until forgetHangupSignal().
bool hangupSignalled();
// Called by a line as it closes: the signal has been answered, and a later wait must not wake
// on it.
void forgetHangupSignal();
// Readable once hangupSignalled(); -1 before installHangupSignals(). Every wait watches it.
int hangupSignalFd();

}  // namespace platform
