// Fuzzes the caller's line in UTF-8: whatever a caller's terminal sends, decoded into code page
// 437, must hold only characters the caller sent (never a stray high byte), and any code page 437
// text the door writes must come back unchanged when the caller's terminal echoes its UTF-8.
// The terminal's bytes also answer the question of --charset auto first, in any shape.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/code_page_437.h"
#include "platform/charset_line.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "charset line: %s\n", what);
    std::abort();
  }
}

// A terminal that has sent `typed` and hangs up once it has all been read; what the door writes
// is kept.
class Terminal : public platform::CallerLine {
 public:
  Terminal(std::string typed, std::string& written) : typed_(std::move(typed)), written_(written) {}
  std::optional<unsigned char> readByte(int) override {
    if (at_ >= typed_.size()) return std::nullopt;
    return static_cast<unsigned char>(typed_[at_++]);
  }
  int waitFd() const override { return -1; }
  void write(const std::string& bytes) override { written_ += bytes; }
  void setWriteStallLimit(int) override {}
  bool carrier() override { return at_ < typed_.size(); }
  bool clearToSend() override { return true; }
  void raiseDtr() override {}
  void release() override {}
  bool isCallersFile(int) const override { return false; }

 private:
  std::string typed_;
  std::size_t at_ = 0;
  std::string& written_;
};

std::string readAll(platform::CallerLine& line) {
  std::string bytes;
  while (const auto b = line.readByte()) bytes += static_cast<char>(*b);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool detectFirst = in.ConsumeBool();
  const std::string typed = in.ConsumeRemainingBytesAsString();

  // What the terminal sends, decoded: every character the door gets was sent in UTF-8 (unless
  // the question found a code page 437 terminal, whose bytes pass as they are).
  std::string written;
  platform::CharsetLine line(std::make_unique<Terminal>(typed, written), platform::Charset::Utf8,
                             true);
  if (detectFirst) line.detect(std::chrono::milliseconds(1));
  const std::string got = readAll(line);
  check(got.size() <= typed.size(), "more characters than bytes sent");
  const bool decoded = line.charset() == platform::Charset::Utf8;
  for (const char c : decoded ? got : std::string()) {
    // ASCII as it came, or the character of a glyph the caller sent.
    const auto b = static_cast<unsigned char>(c);
    std::string sent(1, c);
    if (b >= 0x80 || typed.find(c) == std::string::npos) {
      sent.clear();
      common::appendUtf8(sent, common::cp437Glyph(b));
    }
    check(typed.find(sent) != std::string::npos, "a character the caller never sent");
  }

  // The same bytes as code page 437 text the door writes: the terminal's UTF-8 decodes back to
  // them byte for byte.
  std::string utf8;
  platform::CharsetLine out(std::make_unique<Terminal>("", utf8), platform::Charset::Utf8, false);
  out.write(typed);
  std::string ignored;
  platform::CharsetLine back(std::make_unique<Terminal>(utf8, ignored), platform::Charset::Utf8,
                             false);
  check(readAll(back) == typed, "code page 437 text did not survive UTF-8");
  return 0;
}
