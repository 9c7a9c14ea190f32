// The one blocking primitive: sleep in poll() until one of the descriptors has input (or has
// hung up) or the time-out passes. Negative descriptors are ignored. With a manual clock a
// wait that nothing ends moves the clock forward by the time-out instead of sleeping the whole
// of it.
#pragma once

#include <initializer_list>

#include "platform/clock.h"

namespace platform {

// Returns true when a descriptor is ready, false on time-out. timeoutSeconds < 0 waits
// without a bound. The hang-up signal pipe, once installed, is always watched too.
bool waitForInput(std::initializer_list<int> fds, double timeoutSeconds, Clock& clock);

}  // namespace platform
