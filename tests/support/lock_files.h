// Lock files a test's directory may still have open in this process. A lock wait that was given
// up leaves a thread to let the lock go once the other holder does, and that thread names the
// lock file relative to the current directory: a test that changes directory before the thread
// is done would have a lock file made wherever the test program was started.
#pragma once

#include <chrono>
#include <filesystem>

namespace test_support {

// Waits until no descriptor of this process is open on a *.LCK file in dir, waking at each
// close of a file there; false when one still is after limit.
bool awaitLockFilesClosed(const std::filesystem::path& dir,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace test_support
