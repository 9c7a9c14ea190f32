// The local keyboard: raw bytes or ncurses keys turned into the door's keys (one character,
// or 0 and a PC scan code), with assignments applied and trapped keys served by their handlers.
#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/code_page_437.h"
#include "platform/curses_library.h"
#include "platform/painter.h"

namespace platform {

namespace keys {
const std::string F7("\0\x41", 2);
const std::string F8("\0\x42", 2);
const std::string F10("\0\x44", 2);
const std::string Up("\0\x48", 2);
const std::string Down("\0\x50", 2);
const std::string Left("\0\x4B", 2);
const std::string Right("\0\x4D", 2);
}  // namespace keys

namespace {

std::string scanKey(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// xterm/vt "ESC [ n ~" keys by n.
int tildeScanCode(int n) {
  switch (n) {
    case 1:
    case 7:
      return 71;  // Home
    case 2:
      return 82;  // Ins
    case 3:
      return 83;  // Del
    case 4:
    case 8:
      return 79;  // End
    case 5:
      return 73;  // PgUp
    case 6:
      return 81;  // PgDn
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return 59 + (n - 11);  // F1..F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return 64 + (n - 17);  // F6..F10
    default:
      return 0;
  }
}

// The final letter of "ESC [ x" or "ESC O x".
int letterScanCode(char c) {
  switch (c) {
    case 'A':
      return 72;
    case 'B':
      return 80;
    case 'C':
      return 77;
    case 'D':
      return 75;
    case 'H':
      return 71;
    case 'F':
      return 79;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return 59 + (c - 'P');  // F1..F4
    default:
      return 0;
  }
}

enum class Seq { Key, Incomplete, None };

// Reads an escape sequence at the start of s (s[0] is ESC).
Seq matchSequence(const std::string& s, int& code, size_t& length) {
  if (s.size() < 2) return Seq::Incomplete;
  if (s[1] != '[' && s[1] != 'O') return Seq::None;
  if (s.size() < 3) return Seq::Incomplete;
  if (int c = letterScanCode(s[2])) {
    code = c;
    length = 3;
    return Seq::Key;
  }
  if (s[1] != '[') return Seq::None;
  int n = 0;
  size_t i = 2;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 5; ++i) n = n * 10 + (s[i] - '0');
  if (i == 2) return Seq::None;
  if (i == s.size()) return Seq::Incomplete;
  if (s[i] != '~' || tildeScanCode(n) == 0) return Seq::None;
  code = tildeScanCode(n);
  length = i + 1;
  return Seq::Key;
}

int cursesScanCode(int key) {
  if (key >= KEY_F(1) && key <= KEY_F(10)) return 59 + (key - KEY_F(1));
  if (key == KEY_F(11)) return 133;
  if (key == KEY_F(12)) return 134;
  switch (key) {
    case KEY_HOME:
      return 71;
    case KEY_UP:
      return 72;
    case KEY_PPAGE:
      return 73;
    case KEY_LEFT:
      return 75;
    case KEY_RIGHT:
      return 77;
    case KEY_END:
      return 79;
    case KEY_DOWN:
      return 80;
    case KEY_NPAGE:
      return 81;
    case KEY_IC:
      return 82;
    case KEY_DC:
      return 83;
    default:
      return 0;
  }
}

}  // namespace

Keyboard Keyboard::rawFd(int fd) {
  Keyboard k;
  k.source_ = fd >= 0 ? Source::RawFd : Source::None;
  k.fd_ = fd;
  return k;
}

Keyboard Keyboard::terminal() {
  Keyboard k;
  k.source_ = Source::Terminal;
  k.fd_ = 0;
  return k;
}

Keyboard Keyboard::none() {
  return Keyboard();
}

int Keyboard::waitFd() const {
  if (eof_ || source_ == Source::None) return -1;
  // Once the painter has given the terminal back nobody reads it; offering it would spin.
  if (source_ == Source::Terminal && !terminalHeld()) return -1;
  return fd_;
}

void Keyboard::drain() {
  if (source_ == Source::Terminal)
    readTerminal();
  else if (source_ == Source::RawFd)
    readRaw();
  while (!incoming_.empty()) {
    std::string key = std::move(incoming_.front());
    incoming_.pop_front();
    addKey(std::move(key));
  }
}

std::string Keyboard::readKey() {
  if (queue_.empty()) return {};
  std::string key = std::move(queue_.front());
  queue_.pop_front();
  return key;
}

void Keyboard::pushKeys(const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0' && i + 1 < keys.size()) {
      incoming_.push_back(keys.substr(i, 2));
      ++i;
    } else {
      incoming_.push_back(keys.substr(i, 1));
    }
  }
}

void Keyboard::setTrapHandler(const std::string& key, std::function<void()> handler) {
  traps_[key].handler = std::move(handler);
}

void Keyboard::trap(const std::string& key, bool on) {
  traps_[key].on = on;
}

bool Keyboard::trapped(const std::string& key) const {
  auto it = traps_.find(key);
  return it != traps_.end() && it->second.on;
}

void Keyboard::assign(const std::string& key, const std::string& text) {
  assigned_[key] = text;
}

void Keyboard::readTerminal() {
  const CursesLibrary* lib = cursesLibrary();
  if (!terminalHeld() || !lib) return;  // curses is gone
  wint_t c;
  for (;;) {
    int kind = lib->readWideKey(*lib->standardScreen, &c);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) {
      if (c == KEY_ENTER) {
        incoming_.push_back("\r");
      } else if (c == KEY_BACKSPACE) {
        incoming_.push_back("\b");
      } else if (int code = cursesScanCode(static_cast<int>(c))) {
        incoming_.push_back(scanKey(code));
      }
      continue;  // resizes and keys the door has no use for
    }
    if (c == '\n' || c == '\r') {
      incoming_.push_back("\r");
    } else if (c == 127 || c == 8) {
      incoming_.push_back("\b");
    } else if (const auto b = common::cp437ByteFor(static_cast<char32_t>(c))) {
      incoming_.push_back(std::string(1, static_cast<char>(*b)));
    }
  }
}

// Reads only what poll() says is there, so the descriptor's flags (shared with whoever else has
// it open, e.g. the shell's terminal) stay as they are.
void Keyboard::readRaw() {
  if (eof_) return;
  char buf[4096];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (p.revents & POLLNVAL) {
      eof_ = true;
      break;
    }
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) {
      pendingBytes_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    eof_ = true;  // end of input, EIO from a hung-up terminal, or a descriptor that is gone
    break;
  }
  decodeRaw(eof_);
}

// Splits pendingBytes_ into keys. An escape sequence cut off at the end of the bytes read so
// far is kept for the next read, except a lone ESC, which is the escape key itself.
void Keyboard::decodeRaw(bool atEnd) {
  size_t i = 0;
  const std::string& s = pendingBytes_;
  while (i < s.size()) {
    if (s[i] == 27) {
      int code = 0;
      size_t length = 0;
      std::string rest = s.substr(i, 6);
      Seq m = matchSequence(rest, code, length);
      if (m == Seq::Key) {
        incoming_.push_back(scanKey(code));
        i += length;
        continue;
      }
      if (m == Seq::Incomplete && rest.size() > 1 && !atEnd) break;
    }
    incoming_.push_back(s.substr(i, 1));
    ++i;
  }
  pendingBytes_.erase(0, i);
}

void Keyboard::addKey(std::string key) {
  if (auto a = assigned_.find(key); a != assigned_.end()) key = a->second;
  auto t = traps_.find(key);
  if (t == traps_.end() || !t->second.on) {
    queue_.push_back(std::move(key));
    return;
  }
  if (t->second.running) {
    t->second.held = 1;  // one more run, however often it was pressed meanwhile
    return;
  }
  runTrap(key);
}

void Keyboard::runTrap(const std::string& key) {
  Trap& t = traps_[key];  // map entries stay put while handlers add others
  struct Running {
    Trap& t;
    ~Running() { t.running = false; }
  } guard{t};
  t.running = true;
  do {
    t.held = 0;
    // A copy, so a handler that replaces its own handler does not destroy itself.
    std::function<void()> handler = t.handler;
    if (handler) handler();
  } while (t.held > 0 && t.on);
}

}  // namespace platform
