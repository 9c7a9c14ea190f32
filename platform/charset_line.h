// The caller's line in the caller's character set. The door speaks code page 437, as the
// terminal programs made for boards do; an ordinary terminal of today speaks UTF-8. Wrapped
// round the line that carries the bytes, this translates everything written from code page 437
// to UTF-8 and decodes what the caller types back into code page 437, so the rest of the door
// never knows. Telnet framing stays below it: UTF-8 has no byte 255, so a translated character
// is never taken for a telnet command, and commands are gone before the decoding.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/caller_line.h"

namespace platform {

enum class Charset {
  Cp437,  // bytes pass as they are
  Utf8,
};

class CharsetLine : public CallerLine {
 public:
  // clearWithAnsi: the caller takes ANSI sequences, so a form feed, which many terminals of
  // today take as a line feed, goes out as clear-screen and cursor-home.
  CharsetLine(std::unique_ptr<CallerLine> line, Charset charset, bool clearWithAnsi);

  // Asks the caller's terminal whether it is UTF-8: a carriage return, one two-byte UTF-8
  // character and a cursor-position request. A UTF-8 terminal moves one column, any other two,
  // and one that does not answer within timeoutMs is taken as code page 437. The probe is then
  // erased from the line it was written on. What the caller types meanwhile is kept for
  // readByte(). From the probe on, every answer is dropped whenever it comes: one too late, a
  // second one, one split over reads, and one that never ends once it is longer than any
  // terminal sends.
  // Only for a caller who takes ANSI sequences. Throws PlatformError as the line does.
  Charset detect(std::chrono::milliseconds timeout);
  static constexpr std::chrono::milliseconds kDetectTimeout{1000};

  Charset charset() const { return charset_; }

  std::optional<unsigned char> readByte(int waitMs = 0) override;
  int waitFd() const override { return line_->waitFd(); }
  void write(const std::string& bytes) override;
  void setWriteStallLimit(int ms) override { line_->setWriteStallLimit(ms); }
  bool carrier() override { return line_->carrier(); }
  bool clearToSend() override { return line_->clearToSend(); }
  void raiseDtr() override { line_->raiseDtr(); }
  void release() override { line_->release(); }
  bool isCallersFile(int fd) const override { return line_->isCallersFile(fd); }

 private:
  // One byte as it came off the line: past the probe's answers, once one may come, then into
  // the decoder.
  void take(unsigned char raw);
  void decodeUnread();
  void decode(unsigned char raw);

  std::unique_ptr<CallerLine> line_;
  Charset charset_;
  bool clearWithAnsi_;
  std::string unread_;  // keys typed during the probe, not yet decoded
  std::size_t unreadAt_ = 0;
  // Where in unread_ answers were taken out: a character they cut into is dropped.
  std::vector<std::size_t> unreadCuts_;
  std::string ready_;  // code page 437 bytes for readByte()
  // The UTF-8 character being decoded: its bits so far, the bytes still to come, and the
  // smallest value its length may encode (a longer form than needed is refused).
  char32_t partial_ = 0;
  int pending_ = 0;
  char32_t least_ = 0;
  // From the probe on, answers to it may come at any time. The start of one is held back until
  // it is complete (its column kept, the bytes dropped) or turns out to be keys the caller
  // pressed (passed on; Escape alone waits for the byte after it to tell), however the reads
  // split it. One that runs on longer than any answer is dropped up to its end. True when an
  // answer was taken out after what was passed.
  bool screenForAnswer(unsigned char raw, std::string& passed);
  bool answersMayCome_ = false;
  bool answered_ = false;
  bool droppingRunaway_ = false;
  std::string answerHeld_;  // never longer than an answer
  int answerColumn_ = 0;
};

}  // namespace platform
