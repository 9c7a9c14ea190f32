// One implementation of the caller's line per kind, picked from a table.
#include "platform/caller_line_factory.h"

#include "platform/device_line.h"
#include "platform/failure.h"
#include "platform/handed_over_line.h"
#include "platform/stdio_line.h"
#include "platform/telnet_line.h"

namespace platform {

namespace {

struct HandedOverKind {
  LineKind kind;
  std::unique_ptr<CallerLine> (*take)(int fd);
};

constexpr HandedOverKind kHandedOver[] = {
    {LineKind::Serial,
     [](int fd) -> std::unique_ptr<CallerLine> { return std::make_unique<HandedOverLine>(fd); }},
    {LineKind::Stdio,
     [](int) -> std::unique_ptr<CallerLine> { return std::make_unique<StdioLine>(); }},
    {LineKind::Socket,
     [](int fd) -> std::unique_ptr<CallerLine> { return std::make_unique<TelnetLine>(fd); }},
};

}  // namespace

std::unique_ptr<CallerLine> openCallerLine(const std::string& openText) {
  return std::make_unique<DeviceLine>(openText);
}

std::unique_ptr<CallerLine> takeCallerLine(const LineChoice& choice) {
  for (const HandedOverKind& k : kHandedOver)
    if (k.kind == choice.kind) return k.take(choice.fd);
  throw PlatformError(FailureKind::DeviceUnavailable, "no such kind of line");
}

}  // namespace platform
