// The open text's parsing into port, speed and line settings, and the termios settings they
// make.
#include "platform/open_text.h"

#include <termios.h>

#include <vector>

#include "common/text.h"
#include "platform/failure.h"

namespace platform {

namespace {

[[noreturn]] void fail(FailureKind kind, const std::string& what) {
  throw PlatformError(kind, what);
}

struct SpeedName {
  long bps;
  speed_t code;
};

constexpr SpeedName kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

const SpeedName* findSpeed(long bps) {
  for (const SpeedName& s : kSpeeds)
    if (s.bps == bps) return &s;
  return nullptr;
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

long parseSpeed(const std::string& text) {
  if (text.empty()) return 0;
  if (!allDigits(text)) fail(FailureKind::BadMode, "not a line speed: " + text);
  // Leading zeros are harmless; more digits than any speed has are not.
  std::size_t i = 0;
  while (i + 1 < text.size() && text[i] == '0') ++i;
  if (text.size() - i > 6) fail(FailureKind::BadMode, "not a line speed: " + text);
  const long bps = std::stol(text.substr(i));
  if (!findSpeed(bps)) fail(FailureKind::BadMode, "not a line speed: " + text);
  return bps;
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

OpenText parseOpenText(const std::string& text) {
  OpenText out;
  const std::size_t comma = text.find(',');
  const std::string head = text.substr(0, comma);
  const std::string settings = comma == std::string::npos ? "" : text.substr(comma + 1);

  std::string speedText;
  if (!head.empty() && head[0] == '/') {
    const std::size_t colon = head.rfind(':');
    out.device = head.substr(0, colon);
    out.port = out.device;
    if (colon != std::string::npos) speedText = head.substr(colon + 1);
    if (out.device.find('\0') != std::string::npos) fail(FailureKind::BadFileName, "bad port name");
  } else {
    const std::size_t colon = head.find(':');
    if (colon == std::string::npos) fail(FailureKind::BadFileName, "bad port name: " + head);
    out.port = head.substr(0, colon + 1);
    static const char* const kPorts[] = {"COM1:", "COM2:", "COM3:", "COM4:"};
    for (int i = 0; i < 4; ++i)
      if (common::equalsIgnoringCase(out.port, kPorts[i]))
        out.device = "/dev/ttyS" + std::to_string(i);
    if (out.device.empty()) fail(FailureKind::BadFileName, "bad port name: " + out.port);
    speedText = head.substr(colon + 1);
  }
  out.speed = parseSpeed(speedText);

  if (comma == std::string::npos) return out;
  const std::vector<std::string> fields = splitCommas(settings);
  if (!fields[0].empty()) {
    const char p = fields[0].size() == 1 ? common::upperCase(fields[0][0]) : '?';
    if (p != 'N' && p != 'E' && p != 'O' && p != 'M' && p != 'S')
      fail(FailureKind::BadMode, "bad parity: " + fields[0]);
    out.parity = p;
  }
  if (fields.size() > 1 && !fields[1].empty()) {
    const std::string& f = fields[1];
    if (f.size() != 1 || f[0] < '5' || f[0] > '8')
      fail(FailureKind::BadMode, "bad data bits: " + f);
    out.dataBits = f[0] - '0';
  }
  if (fields.size() > 2 && !fields[2].empty()) {
    const std::string& f = fields[2];
    if (f != "1" && f != "2") fail(FailureKind::BadMode, "bad stop bits: " + f);
    out.stopBits = f[0] - '0';
  }
  // The options after the stop bits are time-outs on modem lines; the door watches carrier
  // and clear-to-send itself, so they change nothing here.
  return out;
}

// Raw mode; CLOCAL so neither open nor reads depend on carrier; HUPCL off so that closing
// leaves DTR up for the BBS; no flow control, since the door waits for clear-to-send itself.
void makeLineSettings(termios& t, const OpenText* settings) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (!settings) return;
  if (settings->speed > 0) {
    const SpeedName* s = findSpeed(settings->speed);
    if (!s || cfsetispeed(&t, s->code) != 0 || cfsetospeed(&t, s->code) != 0)
      fail(FailureKind::BadMode, "line speed refused");
  }
  if (settings->dataBits < 5 || settings->dataBits > 8) fail(FailureKind::BadMode, "bad data bits");
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[settings->dataBits - 5];
  switch (settings->parity) {
    case 'E':
      t.c_cflag |= PARENB;
      break;
    case 'O':
      t.c_cflag |= PARENB | PARODD;
      break;
    case 'M':
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 'S':
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (settings->stopBits == 2) t.c_cflag |= CSTOPB;
}

}  // namespace platform
