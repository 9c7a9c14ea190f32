// An in-memory caller's line for tests. The test holds the caller's end (FakeCaller): what it
// types is queued for the door, what the door writes is collected, and the test decides when
// the caller hangs up, whether clear-to-send is up, whether the caller has stopped reading and
// whether the line has failed.
// The door's end (from FakeCaller::line()) polls through an eventfd, readable while a byte waits
// or once the line has hung up, so platform::waitForInput wakes on it as on a real line. The
// caller's end outlives the door's, so a test can look at what the door sent after it let go.
// Either end may be used from another thread.
#pragma once

#include <memory>
#include <string>

#include "platform/caller_line.h"

namespace test_support {

class FakeCaller {
 public:
  FakeCaller();
  ~FakeCaller();
  FakeCaller(const FakeCaller&) = delete;
  FakeCaller& operator=(const FakeCaller&) = delete;

  // The door's end of the line, given once (a second call throws std::logic_error).
  std::unique_ptr<platform::CallerLine> line();

  // Bytes the caller types, read by the door in order.
  void type(const std::string& bytes);
  // Everything the door has written since the start or the last clearReceived().
  std::string received() const;
  void clearReceived();
  // Waits up to timeoutMs until part has been received `times` times (overlapping ones
  // counted), for a test whose door runs in another thread; false if it never was.
  bool awaitReceived(const std::string& part, int times, int timeoutMs) const;

  // Now: carrier drops at once, and what was typed can still be read (as from a socket).
  // AfterTyped: carrier stays until the door has read everything typed so far (as a script that
  // types its last answer and hangs up expects).
  enum class HangUp { Now, AfterTyped };
  void hangUp(HangUp when = HangUp::Now);
  // Up unless set otherwise; a line that has hung up has it always.
  void setClearToSend(bool up);
  // Waits up to timeoutMs until the door has found clear-to-send down `times` times in all, so
  // a test knows the door is waiting on it; false if it never did.
  bool awaitClearToSendRefused(int times, int timeoutMs) const;
  // A caller who stops reading: the door's writes find the line full and, after its stall
  // limit, fail. resumeReading() lets a waiting write through.
  void stopReading();
  void resumeReading();
  // A line that has failed (as a descriptor refusing writes): every write throws.
  void failWrites();
  // isCallersFile() answers true for descriptors open on the same file as fd (-1: none).
  void setCallersFile(int fd);

  // Whether the door has released its end, and whether it raised DTR before doing so (a fake
  // line's DTR is up only once the door has raised it).
  bool released() const;
  bool dtrRaisedAtRelease() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace test_support
