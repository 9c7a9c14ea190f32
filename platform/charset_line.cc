// Translation between the door's code page 437 and a UTF-8 caller, and the probe that tells
// them apart.
#include "platform/charset_line.h"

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

// How far text is an answer to a cursor-position request: ESC [ row ; column R.
enum class Answer { Partial, Complete, NotOne };

Answer matchAnswer(std::string_view s) {
  if (s.empty() || s[0] != kEscape) return Answer::NotOne;
  if (s.size() > 16) return Answer::NotOne;
  if (s.size() > 1 && s[1] != '[') return Answer::NotOne;
  bool pastRow = false;
  bool digits = false;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == ';' && !pastRow && digits) {
      pastRow = true;
      digits = false;
    } else if (c == 'R' && pastRow && digits && i + 1 == s.size()) {
      return Answer::Complete;
    } else {
      return Answer::NotOne;
    }
  }
  return Answer::Partial;
}

int answerColumn(std::string_view answer) {
  int column = 0;
  for (std::size_t i = answer.find(';') + 1; i < answer.size() - 1; ++i)
    column = column * 10 + (answer[i] - '0');
  return column;
}

}  // namespace

CharsetLine::CharsetLine(std::unique_ptr<CallerLine> line, Charset charset, bool clearWithAnsi)
    : line_(std::move(line)), charset_(charset), clearWithAnsi_(clearWithAnsi) {}

Charset CharsetLine::detect(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  line_->write(std::string(kProbe));
  const auto deadline = Clock::now() + timeout;
  answerMayCome_ = true;
  answerColumn_ = 0;
  while (answerMayCome_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    const auto byte = line_->readByte(static_cast<int>(left));
    if (!byte) {
      if (!line_->carrier()) break;
      continue;
    }
    // Keys the caller pressed meanwhile are kept, as typed, for the door to read.
    screenForAnswer(*byte, unread_);
  }
  // Past the time-out the answer may still come: readByte() keeps looking for it.
  charset_ = answerColumn_ == 2 ? Charset::Utf8 : Charset::Cp437;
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
    // Keys typed during the probe have been told from its answer already.
    if (!unread_.empty()) {
      decode(static_cast<unsigned char>(unread_[0]));
      unread_.erase(0, 1);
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
  if (!answerMayCome_) {
    decode(raw);
    return;
  }
  std::string passed;
  screenForAnswer(raw, passed);
  for (char c : passed) decode(static_cast<unsigned char>(c));
}

void CharsetLine::screenForAnswer(unsigned char raw, std::string& passed) {
  if (answerHeld_.empty() && raw != kEscape) {
    passed += static_cast<char>(raw);
    return;
  }
  answerHeld_ += static_cast<char>(raw);
  switch (matchAnswer(answerHeld_)) {
    case Answer::Partial:
      return;
    case Answer::Complete:
      answerColumn_ = answerColumn(answerHeld_);
      answerMayCome_ = false;
      answerHeld_.clear();
      return;
    case Answer::NotOne:
      passed += answerHeld_;
      answerHeld_.clear();
      return;
  }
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
