// The wall and monotonic clocks read from the system, the running seconds of the day built from
// both, and the arithmetic that lets a manual clock carry seconds into minutes, hours, days,
// months and years.
#include "platform/clock.h"

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/whole_number.h"

namespace platform {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(era * 400 + yoe + (month <= 2));
}

// Beyond a few thousand years the date means nothing; a step as long is ignored, which keeps
// the arithmetic in range.
constexpr double kLongestStep = 1e11;

}  // namespace

std::string Clock::timeText() const {
  const WallTime t = now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string Clock::dateText() const {
  const WallTime t = now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

int Clock::secondsOfDay() const {
  const WallTime t = now();
  return 3600 * t.hour + 60 * t.minute + t.second;
}

double Clock::secondsSinceMidnight() const {
  const WallTime t = now();
  return 3600.0 * t.hour + 60.0 * t.minute + t.second + t.fraction;
}

double Clock::runningSecondsOfDay() const {
  const double mono = monotonic();
  // The wall clock is read once; from then on only the monotonic clock counts.
  if (!anchor_) anchor_ = Anchor{secondsSinceMidnight(), mono};
  return anchor_->secondsOfDay + (mono - anchor_->monotonic);
}

WallTime SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  WallTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second shows as :59 so that the seconds of the day stay below 86400.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.fraction = ts.tv_nsec / 1e9;
  return t;
}

double SystemClock::monotonic() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double ManualClock::monotonic() const {
  return static_cast<double>(monoSeconds_) + monoFraction_;
}

void ManualClock::advance(double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLongestStep) return;
  stepWall(seconds);
  if (seconds <= 0) return;
  const double total = monoFraction_ + seconds;
  const double whole = common::floorOf(total);
  monoFraction_ = total - whole;
  if (monoFraction_ >= 1) monoFraction_ = 0;  // rounding at the edge of a double
  monoSeconds_ += static_cast<std::int64_t>(whole);
}

void ManualClock::stepWall(double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLongestStep) return;
  const double total = t_.fraction + seconds;
  const double whole = common::floorOf(total);
  t_.fraction = total - whole;
  if (t_.fraction >= 1) t_.fraction = 0;  // rounding at the edge of a double

  std::int64_t secs = daysFromCivil(t_.year, t_.month, t_.day) * 86400 + t_.hour * 3600 +
                      t_.minute * 60 + t_.second + static_cast<std::int64_t>(whole);
  std::int64_t days = secs / 86400;
  std::int64_t rest = secs % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  civilFromDays(days, t_.year, t_.month, t_.day);
  t_.hour = static_cast<int>(rest / 3600);
  t_.minute = static_cast<int>(rest / 60 % 60);
  t_.second = static_cast<int>(rest % 60);
}

}  // namespace platform
