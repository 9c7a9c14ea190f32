// A pseudo-terminal for a test or a benchmark that plays the far end of a line: the master is
// the caller's modem, the slave the device the door opens by name.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// Reads from fd until count bytes have come, the line ends, or a read waits timeoutMs in vain.
std::string readUpTo(int fd, std::size_t count, int timeoutMs = 1000);

class Pty {
 public:
  // How this side keeps the slave: not at all; open, so the master never reads a hang-up before
  // the door has opened its end; or open and raw, so keys typed before the door sets the line
  // up arrive byte for byte rather than through line editing.
  enum class Slave { Closed, Held, HeldRaw };
  // Throws when the pair (or the slave asked for) cannot be opened.
  explicit Pty(Slave slave = Slave::Held);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slavePath() const { return slavePath_; }

  // Bytes the caller types; a line that has been hung up takes nothing. Throws when a write
  // fails.
  void type(const std::string& bytes);
  // Appends what one read brings within timeoutMs (0: only what is there already) to
  // received(); false when nothing came.
  bool receive(int timeoutMs);
  const std::string& received() const { return received_; }

  void closeMaster();
  void closeSlave();
  // Closes both ends: the door sees carrier drop.
  void hangUp();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string received_;
};

}  // namespace test_support
