// The fake line's shared state behind one mutex, the door's end that reads and writes it, and
// the eventfd kept readable exactly while the door has something to look at.
#include "tests/support/fake_line.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/diagnostics.h"
#include "platform/failure.h"

namespace test_support {

// One State is shared through a shared_ptr by the FakeCaller and its single FakeLine, so either
// end may outlive the other; every field is read and written under mutex, and waiters on changed
// recheck their condition after each notification.
struct FakeCaller::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<char> typed;  // not yet read by the door; a byte taken moves nothing else
  std::string received;
  bool hungUp = false;
  // Set by hangUp; update turns it into hungUp once typed runs dry, so bytes already typed are
  // read before carrier drops.
  bool hangUpOnceRead = false;
  bool clearToSend = true;
  bool reading = true;
  bool stalled = false;         // a write timed out; later ones are dropped
  bool failing = false;         // every write throws
  int clearToSendRefusals = 0;  // times the door found it down
  int stallLimitMs = platform::CallerLine::kWriteStallMs;
  // lineGiven lets line() hand out only one FakeLine; released, once set, is never cleared.
  bool lineGiven = false;
  bool released = false;
  bool dtrRaised = false;
  bool dtrRaisedAtRelease = false;
  int callersFile = -1;
  int event = -1;
  bool eventSet = false;

  // Under the lock, after any change: the eventfd is readable while a byte waits or the line
  // has hung up, and only then, so a wait neither misses a byte nor spins.
  void update() {
    // Example: hangUp with any value but Now while three bytes are typed sets only hangUpOnceRead;
    // the read that takes the third byte calls update, this line sets hungUp, and the eventfd
    // stays readable.
    if (hangUpOnceRead && typed.empty()) hungUp = true;
    const bool want = !released && (!typed.empty() || hungUp);
    if (event < 0) {
      // The caller's end has gone, and its descriptor with it.
    } else if (want && !eventSet) {
      const std::uint64_t one = 1;
      if (::write(event, &one, sizeof one) != sizeof one) throw std::runtime_error("eventfd");
    } else if (!want && eventSet) {
      std::uint64_t count = 0;
      if (::read(event, &count, sizeof count) != sizeof count) throw std::runtime_error("eventfd");
    }
    eventSet = want;
    changed.notify_all();
  }
};

namespace {

using State = FakeCaller::State;

class FakeLine : public platform::CallerLine {
 public:
  explicit FakeLine(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~FakeLine() override { release(); }

  std::optional<unsigned char> readByte(int waitMs) override {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // A zero or negative wait only checks; after a hang-up a byte still typed is returned, but
    // after release none is.
    state_->changed.wait_for(lock, std::chrono::milliseconds(waitMs > 0 ? waitMs : 0), [&] {
      return state_->released || !state_->typed.empty() || state_->hungUp;
    });
    if (state_->released || state_->typed.empty()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(state_->typed.front());
    state_->typed.pop_front();
    // Taking the last byte may clear the eventfd or complete a pending hang-up.
    state_->update();
    return byte;
  }

  int waitFd() const override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->released ? -1 : state_->event;  // -1 too once the caller's end has gone
  }

  void write(const std::string& bytes) override {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->released)
      throw platform::PlatformError(platform::FailureKind::DeviceIo, "the line is not open");
    if (state_->failing)
      throw platform::PlatformError(platform::FailureKind::DeviceIo, "writing to the line",
                                    "Bad file descriptor");
    // After a stall or a hang-up, bytes are dropped without an error; only the write that first
    // stalls throws.
    if (state_->stalled || state_->hungUp) return;
    // While stopReading holds, the write waits up to the stall limit for resumeReading or a
    // hang-up.
    const bool taken =
        state_->changed.wait_for(lock, std::chrono::milliseconds(state_->stallLimitMs),
                                 [&] { return state_->reading || state_->hungUp; });
    if (!taken) {
      state_->stalled = true;
      throw platform::PlatformError(platform::FailureKind::DeviceIo,
                                    "the line stopped taking bytes");
    }
    // A hang-up that arrives during the wait drops these bytes too.
    if (!state_->hungUp) state_->received += bytes;
    state_->changed.notify_all();
  }

  void setWriteStallLimit(int ms) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stallLimitMs = ms;
  }

  bool carrier() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->released && !state_->hungUp;
  }

  bool clearToSend() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // After release or hang-up the line reports clear to send; each refusal is counted and
    // notified for awaitClearToSendRefused.
    const bool up = state_->released || state_->hungUp || state_->clearToSend;
    if (!up) {
      ++state_->clearToSendRefusals;
      state_->changed.notify_all();
    }
    return up;
  }

  void raiseDtr() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->released) state_->dtrRaised = true;
  }

  void release() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->released) return;
    // Records DTR as it stood at the first release; later calls, the destructor's included, change
    // nothing.
    state_->dtrRaisedAtRelease = state_->dtrRaised;
    state_->released = true;
    state_->update();
  }

  bool isCallersFile(int fd) const override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // True only for a descriptor on the same open file as the one given to setCallersFile, and
    // never after release.
    return !state_->released && state_->callersFile >= 0 &&
           platform::sameOpenFile(fd, state_->callersFile);
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

FakeCaller::FakeCaller() : state_(std::make_shared<State>()) {
  // Nonblocking, so update's read or write fails and throws instead of blocking if the counter
  // ever disagrees with eventSet.
  state_->event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->event < 0) throw std::runtime_error("no eventfd");
}

FakeCaller::~FakeCaller() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // A door's end that outlives this one has lost its caller; its descriptor goes with them.
  state_->hungUp = true;
  ::close(state_->event);
  // With event at -1, update leaves the eventfd alone and waitFd returns -1, so a FakeLine that
  // outlives this object never touches the closed descriptor.
  state_->event = -1;
  state_->changed.notify_all();
}

std::unique_ptr<platform::CallerLine> FakeCaller::line() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // A second call throws, keeping one door end per caller.
  if (state_->lineGiven) throw std::logic_error("the fake line was given already");
  state_->lineGiven = true;
  return std::make_unique<FakeLine>(state_);
}

void FakeCaller::type(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Bytes queue after any not yet read; update makes the eventfd readable and wakes a waiting
  // readByte.
  state_->typed.insert(state_->typed.end(), bytes.begin(), bytes.end());
  state_->update();
}

std::string FakeCaller::received() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->received;
}

void FakeCaller::clearReceived() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->received.clear();
}

bool FakeCaller::awaitReceived(const std::string& part, int times, int timeoutMs) const {
  // Overlapping matches count, since each search restarts one byte after the last hit: part "aa"
  // in "aaa" counts 2.
  const auto count = [&] {
    int n = 0;
    for (auto at = state_->received.find(part); at != std::string::npos;
         at = state_->received.find(part, at + 1))
      ++n;
    return n;
  };
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The count runs under the lock on each wake-up; clearReceived can lower it again.
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return count() >= times; });
}

void FakeCaller::hangUp(HangUp when) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Now drops carrier at once; otherwise hungUp waits until typed is empty, so bytes typed even
  // after this call are read first.
  if (when == HangUp::Now) state_->hungUp = true;
  state_->hangUpOnceRead = true;
  state_->update();
}

void FakeCaller::setClearToSend(bool up) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // No notification is sent; the door sees the change on its next clearToSend call.
  state_->clearToSend = up;
}

bool FakeCaller::awaitClearToSendRefused(int times, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return state_->clearToSendRefusals >= times; });
}

void FakeCaller::stopReading() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // From here each write waits, and may stall, until resumeReading.
  state_->reading = false;
}

void FakeCaller::resumeReading() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->reading = true;
  // update notifies, waking a write that waits for the reader.
  state_->update();
}

void FakeCaller::failWrites() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->failing = true;
}

void FakeCaller::setCallersFile(int fd) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->callersFile = fd;
}

bool FakeCaller::released() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->released;
}

bool FakeCaller::dtrRaisedAtRelease() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->dtrRaisedAtRelease;
}

}  // namespace test_support
