// The one clock of a program: the wall clock's time of day and date, and a controllable
// clock for tests that advances instead of sleeping when a wait would time out.
#pragma once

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
  // A controllable clock jumps over a wait that nothing ended; the system clock returns false.
  virtual bool isManual() const { return false; }
  virtual void advance(double /*seconds*/) {}

  std::string timeText() const;         // "hh:mm:ss"
  std::string dateText() const;         // "mm-dd-yyyy"
  int secondsOfDay() const;             // 0..86399
  double secondsSinceMidnight() const;  // with the fraction
};

class SystemClock : public Clock {
 public:
  WallTime now() const override;
};

// A clock that only moves when told to, or when a wait it is given times out.
class ManualClock : public Clock {
 public:
  explicit ManualClock(WallTime start) : t_(start) {}
  WallTime now() const override { return t_; }
  bool isManual() const override { return true; }
  void advance(double seconds) override;
  void set(WallTime t) { t_ = t; }

 private:
  WallTime t_;
};

}  // namespace platform
