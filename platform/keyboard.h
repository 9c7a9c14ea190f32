// The local keyboard, in the door's form of a key: an empty text (no key), one character,
// or two characters of which the first is 0 and the second the PC scan code (F7 "\0\x41",
// F8 "\0\x42", F10 "\0\x44", up "\0\x48", down "\0\x50", left "\0\x4B", right "\0\x4D", ...).
// Keys come from the terminal through ncursesw when there is one, otherwise as raw bytes
// from a file descriptor (a pipe in tests, standard input in a script). At end of input the
// keyboard stops offering its descriptor to waits, so nothing spins.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace platform {

namespace keys {
// Defined once in keyboard.cc: an inline definition here would give every file that includes
// this header code of its own to build them at start.
extern const std::string F7;
extern const std::string F8;
extern const std::string F10;
extern const std::string Up;
extern const std::string Down;
extern const std::string Left;
extern const std::string Right;
}  // namespace keys

class Keyboard {
 public:
  enum class Source { Terminal, RawFd, None };
  // A keyboard reading raw bytes from fd (not owned), e.g. a pipe in tests.
  static Keyboard rawFd(int fd);
  // The terminal keyboard (ncursesw must already be initialised by the painter).
  static Keyboard terminal();
  // No keyboard at all.
  static Keyboard none();

  // The descriptor a wait should watch, or -1 when there is nothing more to read.
  int waitFd() const;
  bool atEof() const { return eof_; }

  // Moves every waiting key into the queue without blocking, applying assignments and
  // running trap handlers for trapped keys.
  void drain();
  // Takes one key from the queue (after drain()); empty when none is waiting.
  std::string readKey();
  // Feeds keys in as if typed now, after any already waiting: single characters, and "\0"
  // followed by a scan code for an extended key. They pass assignment and traps at the next
  // drain() (tests and scripted set-up).
  void pushKeys(const std::string& keys);

  // Function-key trapping: a trapped key never reaches readKey; its handler runs during
  // drain(). While a handler runs its own key is held, and pressed again runs the handler once
  // more after it returns; other trapped keys are served at once.
  void setTrapHandler(const std::string& key, std::function<void()> handler);
  void trap(const std::string& key, bool on);
  bool trapped(const std::string& key) const;
  // The key then arrives as this text instead (F8 as character 27).
  void assign(const std::string& key, const std::string& text);

 private:
  void readTerminal();
  void readRaw();
  void decodeRaw(bool atEnd);
  void addKey(std::string key);
  void runTrap(const std::string& key);

  Source source_ = Source::None;
  int fd_ = -1;
  bool eof_ = false;
  std::deque<std::string> queue_;
  // Keys taken from the input but not yet through assignment and traps; a handler's nested
  // drain() serves these first, so keys keep their order.
  std::deque<std::string> incoming_;
  std::string pendingBytes_;  // raw bytes of an incomplete escape sequence
  struct Trap {
    bool on = false;
    bool running = false;
    int held = 0;
    std::function<void()> handler;
  };
  std::map<std::string, Trap> traps_;
  std::map<std::string, std::string> assigned_;
};

}  // namespace platform
