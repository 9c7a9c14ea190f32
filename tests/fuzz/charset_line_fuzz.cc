// Fuzzes the caller's line in UTF-8: whatever a caller's terminal sends, decoded into code page
// 437, must hold only characters the caller sent (never a stray high byte), and any code page 437
// text the door writes must come back unchanged when the caller's terminal echoes its UTF-8.
// The terminal's bytes also answer the question of --charset auto first, in any shape, and after
// it the door reads the same however the reads split them and whatever answers come late.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/code_page_437.h"
#include "platform/charset_line.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "charset line: %s\n", what);
    std::abort();
  }
}

// A terminal that sends its reads one at a time, each when nextRead() is called (the first at
// once), and has hung up whenever the one sent has all been read; what the door writes is kept.
class Terminal : public platform::CallerLine {
 public:
  Terminal(std::vector<std::string> reads, std::string& written)
      : reads_(std::move(reads)), written_(written) {}
  Terminal(std::string typed, std::string& written)
      : Terminal(std::vector<std::string>{std::move(typed)}, written) {}
  bool moreReads() const { return read_ + 1 < reads_.size(); }
  void nextRead() {
    ++read_;
    at_ = 0;
  }
  std::optional<unsigned char> readByte(int) override {
    if (!carrier()) return std::nullopt;
    return static_cast<unsigned char>(reads_[read_][at_++]);
  }
  int waitFd() const override { return -1; }
  void write(const std::string& bytes) override { written_ += bytes; }
  void setWriteStallLimit(int) override {}
  bool carrier() override { return read_ < reads_.size() && at_ < reads_[read_].size(); }
  bool clearToSend() override { return true; }
  void raiseDtr() override {}
  void release() override {}
  bool isCallersFile(int) const override { return false; }

 private:
  std::vector<std::string> reads_;
  std::size_t read_ = 0;
  std::size_t at_ = 0;
  std::string& written_;
};

std::string readAll(platform::CallerLine& line) {
  std::string bytes;
  while (const auto b = line.readByte()) bytes += static_cast<char>(*b);
  return bytes;
}

// The probe asked during the first read; the character set found and everything the door
// reads from the reads after it.
std::pair<platform::Charset, std::string> afterTheProbe(std::vector<std::string> reads) {
  std::string written;
  auto owned = std::make_unique<Terminal>(std::move(reads), written);
  Terminal& terminal = *owned;
  platform::CharsetLine line(std::move(owned), platform::Charset::Cp437, true);
  // Ends with the first read, long before the time-out.
  line.detect(std::chrono::seconds(10));
  std::string got = readAll(line);
  while (terminal.moreReads()) {
    terminal.nextRead();
    got += readAll(line);
  }
  return {line.charset(), got};
}

std::vector<std::string> byteByByte(const std::string& probeRead, const std::string& later) {
  std::vector<std::string> reads{probeRead};
  for (const char c : later) reads.emplace_back(1, c);
  return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool detectFirst = in.ConsumeBool();
  const auto probeBytes = in.ConsumeIntegral<std::uint16_t>();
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

  // After the probe, how the reads split what comes matters not, and neither do answers that
  // come after a carriage return (which ends any answer or key begun before it): the door reads
  // the same as from the bytes in one read without them.
  const std::string probeRead = typed.substr(0, probeBytes % (typed.size() + 1));
  const std::string later = typed.substr(probeRead.size());
  std::string answered;
  for (const char c : later) answered += c == '\r' ? "\r\x1b[24;80R" : std::string(1, c);
  const auto whole = afterTheProbe({probeRead, later});
  check(afterTheProbe(byteByByte(probeRead, later)) == whole, "a read's end changed the bytes");
  check(afterTheProbe(byteByByte(probeRead, answered)) == whole, "a late answer reached the door");
  return 0;
}
