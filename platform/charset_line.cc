// Translation between the door's code page 437 and a UTF-8 caller, and the probe that tells
// them apart.
#include "platform/charset_line.h"

#include <algorithm>
#include <string_view>

#include "common/code_page_437.h"

namespace platform {

namespace {

constexpr char kEscape = '\x1b';
constexpr char kFormFeed = '\x0c';
// A carriage return, "é" in UTF-8 (one column there, two anywhere else), and a request for the
// cursor's position; then, whatever came back, the line wiped again.
constexpr std::string_view kProbe = "\r\xC3\xA9\x1b[6n";
constexpr std::string_view kProbeErase = "\r\x1b[K";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";

// How far text held from an escape on is an answer to a cursor-position request:
// ESC [ row ; column R. Digits and semicolons keep it open, so a key with more of them than an
// answer has (ending in something other than R) passes whole, and one that never ends shows as
// such once it is as long as the longest answer taken.
enum class Answer { Partial, Complete, NotOne, Runaway };
// ESC [ row ; column R with six digits each.
constexpr std::size_t kLongestAnswer = 16;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

Answer matchAnswer(std::string_view s) {
  if (s.size() > 1 && s[1] != '[') return Answer::NotOne;
  if (s.size() <= 2 || isDigit(s.back()) || s.back() == ';')
    return s.size() >= kLongestAnswer ? Answer::Runaway : Answer::Partial;
  if (s.back() != 'R') return Answer::NotOne;
  // Everything between the bracket and the R is digits and semicolons: one semicolon, with
  // digits either side, makes an answer.
  const std::string_view numbers = s.substr(2, s.size() - 3);
  const auto semicolon = numbers.find(';');
  const bool answer = semicolon != std::string_view::npos && semicolon > 0 &&
                      semicolon + 1 < numbers.size() &&
                      numbers.find(';', semicolon + 1) == std::string_view::npos;
  return answer ? Answer::Complete : Answer::NotOne;
}

// Only whether it is 2 counts, so a column past any screen's stops growing.
int answerColumn(std::string_view answer) {
  int column = 0;
  for (std::size_t i = answer.find(';') + 1; i < answer.size() - 1; ++i)
    column = std::min(column * 10 + (answer[i] - '0'), 1000);
  return column;
}

}  // namespace

CharsetLine::CharsetLine(std::unique_ptr<CallerLine> line, Charset charset, bool clearWithAnsi)
    : line_(std::move(line)), charset_(charset), clearWithAnsi_(clearWithAnsi) {}

Charset CharsetLine::detect(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  line_->write(std::string(kProbe));
  const auto deadline = Clock::now() + timeout;
  answersMayCome_ = true;
  answered_ = false;
  answerColumn_ = 0;
  while (!answered_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    const auto byte = line_->readByte(static_cast<int>(left));
    if (!byte) {
      if (!line_->carrier()) break;
      continue;
    }
    // Keys the caller pressed meanwhile are kept, as typed, for the door to read.
    if (screenForAnswer(*byte, unread_) &&
        (unreadCuts_.empty() || unreadCuts_.back() != unread_.size()))
      unreadCuts_.push_back(unread_.size());
  }
  // Past the time-out the answer may still come, and after it more of them: readByte() keeps
  // looking for them.
  charset_ = answered_ && answerColumn_ == 2 ? Charset::Utf8 : Charset::Cp437;
  line_->write(std::string(kProbeErase));
  return charset_;
}

std::optional<unsigned char> CharsetLine::readByte(int waitMs) {
  for (;;) {
    if (!ready_.empty()) {
      const auto byte = static_cast<unsigned char>(ready_[0]);
      ready_.erase(0, 1);
      return byte;
    }
    // Keys typed during the probe have been told from its answers already.
    if (unreadAt_ < unread_.size() || !unreadCuts_.empty()) {
      decodeUnread();
      continue;
    }
    const auto raw = line_->readByte(waitMs);
    waitMs = 0;
    // Part of a character, or nothing at all: the rest comes with a later read.
    if (!raw) return std::nullopt;
    take(*raw);
  }
}

void CharsetLine::take(unsigned char raw) {
  if (!answersMayCome_) {
    decode(raw);
    return;
  }
  std::string passed;
  const bool cut = screenForAnswer(raw, passed);
  for (char c : passed) decode(static_cast<unsigned char>(c));
  // A character the answer came in the middle of is dropped: its halves are not one the caller
  // typed.
  if (cut) pending_ = 0;
}

void CharsetLine::decodeUnread() {
  if (!unreadCuts_.empty() && unreadCuts_.front() == unreadAt_) {
    pending_ = 0;
    unreadCuts_.erase(unreadCuts_.begin());
  }
  if (unreadAt_ < unread_.size()) decode(static_cast<unsigned char>(unread_[unreadAt_++]));
  if (unreadAt_ == unread_.size() && unreadCuts_.empty()) {
    unread_.clear();
    unreadAt_ = 0;
  }
}

bool CharsetLine::screenForAnswer(unsigned char raw, std::string& passed) {
  if (droppingRunaway_) {
    if (isDigit(static_cast<char>(raw)) || raw == ';') return false;
    droppingRunaway_ = false;
    if (raw == 'R') return false;  // its end after all
  }
  if (answerHeld_.empty()) {
    if (raw == kEscape)
      answerHeld_ += kEscape;
    else
      passed += static_cast<char>(raw);
    return false;
  }
  answerHeld_ += static_cast<char>(raw);
  switch (matchAnswer(answerHeld_)) {
    case Answer::Partial:
      return false;
    case Answer::Complete:
      answerColumn_ = answerColumn(answerHeld_);
      answered_ = true;
      answerHeld_.clear();
      return true;
    case Answer::Runaway:
      droppingRunaway_ = true;
      answerHeld_.clear();
      return true;
    case Answer::NotOne:
      break;
  }
  // Keys the caller pressed; the last byte may be an escape that starts an answer itself.
  answerHeld_.pop_back();
  passed += answerHeld_;
  answerHeld_.clear();
  return screenForAnswer(raw, passed);
}

void CharsetLine::decode(unsigned char raw) {
  if (charset_ == Charset::Cp437) {
    ready_ += static_cast<char>(raw);
    return;
  }
  if (pending_ > 0) {
    if ((raw & 0xC0) == 0x80) {
      partial_ = (partial_ << 6) | (raw & 0x3F);
      if (--pending_ > 0) return;
      const bool wellFormed = partial_ >= least_ && !(partial_ >= 0xD800 && partial_ < 0xE000);
      if (const auto byte = common::cp437ByteFor(partial_); wellFormed && byte)
        ready_ += static_cast<char>(*byte);
      return;
    }
    // A character cut short: what came of it is dropped, and this byte starts afresh.
    pending_ = 0;
  }
  if (raw < 0x80) {
    ready_ += static_cast<char>(raw);
  } else if (raw >= 0xC2 && raw <= 0xDF) {
    partial_ = raw & 0x1F;
    pending_ = 1;
    least_ = 0x80;
  } else if (raw >= 0xE0 && raw <= 0xEF) {
    partial_ = raw & 0x0F;
    pending_ = 2;
    least_ = 0x800;
  } else if (raw >= 0xF0 && raw <= 0xF4) {
    partial_ = raw & 0x07;
    pending_ = 3;
    least_ = 0x10000;
  }
  // Anything else (a stray continuation byte, a lead byte no character starts with) is dropped.
}

void CharsetLine::write(const std::string& bytes) {
  if (charset_ == Charset::Cp437) {
    line_->write(bytes);
    return;
  }
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == kFormFeed && clearWithAnsi_)
      out += kClearAndHome;
    else if ((b >= 0x20 && b < 0x7F) || common::cp437PassesAsControl(b))
      out += c;
    else
      common::appendUtf8(out, common::cp437Glyph(b));
  }
  line_->write(out);
}

}  // namespace platform
