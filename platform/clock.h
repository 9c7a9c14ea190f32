// The one clock of a program: the wall clock's time of day and date, a monotonic reading for
// elapsed time, and a controllable clock for tests that advances instead of sleeping when a
// wait would time out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct WallTime {
  int year = 1991, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  double fraction = 0;  // 0 <= fraction < 1
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime now() const = 0;
  // Seconds from an arbitrary zero that run forward with time and nothing else: midnight, a
  // change of the wall clock (by hand, NTP or daylight saving) never moves them.
  virtual double monotonic() const = 0;
  // A controllable clock jumps over a wait that nothing ended; the system clock returns false.
  virtual bool isManual() const { return false; }
  virtual void advance(double /*seconds*/) {}

  std::string timeText() const;         // "hh:mm:ss"
  std::string dateText() const;         // "mm-dd-yyyy"
  int secondsOfDay() const;             // 0..86399
  double secondsSinceMidnight() const;  // with the fraction

  // Seconds since the midnight before this was first asked, counted on the monotonic clock:
  // the wall clock's secondsSinceMidnight until the next midnight, then on past 86400 instead
  // of starting again at 0, and untouched by any later change of the wall clock. Time limits
  // and time-outs are differences of it.
  double runningSecondsOfDay() const;

 private:
  struct Anchor {
    double secondsOfDay;
    double monotonic;
  };
  mutable std::optional<Anchor> anchor_;
};

class SystemClock : public Clock {
 public:
  WallTime now() const override;      // CLOCK_REALTIME in local time
  double monotonic() const override;  // CLOCK_MONOTONIC
};

// A clock that only moves when told to, or when a wait it is given times out. advance() moves
// the wall and the monotonic clock together, as time passing does; set() and stepWall() move
// the wall clock alone, as the sysop or NTP setting the clock does.
class ManualClock : public Clock {
 public:
  explicit ManualClock(WallTime start) : t_(start) {}
  WallTime now() const override { return t_; }
  double monotonic() const override;
  bool isManual() const override { return true; }
  // A negative advance sets the wall clock back; the monotonic clock stays where it is.
  void advance(double seconds) override;
  void set(WallTime t) { t_ = t; }
  void stepWall(double seconds);

 private:
  WallTime t_;
  // Whole seconds and the fraction kept apart, like the wall time, so that waits adding up to
  // a whole second land on it exactly.
  std::int64_t monoSeconds_ = 0;
  double monoFraction_ = 0;
};

}  // namespace platform
