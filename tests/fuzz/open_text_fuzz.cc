// Fuzzes the open text parser: any text either parses into settings the line can be given, or
// is refused as a bad name or a bad mode; a parsed text written back out parses the same.
#include <termios.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/failure.h"
#include "platform/open_text.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "open text: %s\n", what);
    std::abort();
  }
}

bool sameSettings(const platform::OpenText& a, const platform::OpenText& b) {
  return a.device == b.device && a.speed == b.speed && a.parity == b.parity &&
         a.dataBits == b.dataBits && a.stopBits == b.stopBits;
}

std::string writtenBack(const platform::OpenText& t) {
  // A device path keeps its colon so that a ':' inside it is not taken for the speed's.
  const std::string port = t.port[0] == '/' ? t.port + ":" : t.port;
  return port + (t.speed > 0 ? std::to_string(t.speed) : "") + "," + t.parity + "," +
         std::to_string(t.dataBits) + "," + std::to_string(t.stopBits) + ",CS,DS,CD";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::OpenText t;
  try {
    t = platform::parseOpenText(text);
  } catch (const platform::PlatformError& e) {
    check(e.kind == platform::FailureKind::BadFileName || e.kind == platform::FailureKind::BadMode,
          "refused with an unexpected kind");
    return 0;
  }
  check(!t.device.empty() && t.device.find('\0') == std::string::npos, "device name");
  check(!t.port.empty(), "port name");
  if (t.port[0] == '/') {
    check(t.device == t.port, "a device path is its own port");
  } else {
    check(t.device.size() == 10 && t.device.compare(0, 9, "/dev/ttyS") == 0 && t.device[9] >= '0' &&
              t.device[9] <= '3',
          "a COM port names a serial device");
    check(t.port.size() == 5 && (t.port[3] - '1') == (t.device[9] - '0'), "COMn: is ttyS(n-1)");
  }
  check(std::strchr("NEOMS", t.parity) != nullptr && t.parity != '\0', "parity");
  check(t.dataBits >= 5 && t.dataBits <= 8, "data bits");
  check(t.stopBits == 1 || t.stopBits == 2, "stop bits");
  check(t.speed >= 0 && t.speed <= 230400, "speed");

  // Whatever parses can be given to the line.
  termios settings{};
  try {
    platform::makeLineSettings(settings, &t);
  } catch (const platform::PlatformError&) {
    check(false, "parsed settings refused by the line");
  }

  try {
    check(sameSettings(platform::parseOpenText(writtenBack(t)), t), "written back differs");
  } catch (const platform::PlatformError&) {
    check(false, "written back is refused");
  }
  return 0;
}
