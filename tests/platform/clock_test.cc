// The clock's texts and seconds, a manual clock carried across day, month and year ends, the
// monotonic reading and the running seconds of the day that midnight and a change of the wall
// clock leave alone.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace platform {
namespace {

TEST(ManualClockText, TextsAndSeconds) {
  const ManualClock c(WallTime{2026, 3, 4, 9, 5, 7, 0.5});
  EXPECT_EQ(c.timeText(), "09:05:07");
  EXPECT_EQ(c.dateText(), "03-04-2026");
  EXPECT_EQ(c.secondsOfDay(), 9 * 3600 + 5 * 60 + 7);
  EXPECT_DOUBLE_EQ(c.secondsSinceMidnight(), 9 * 3600 + 5 * 60 + 7.5);

  const ManualClock last(WallTime{1999, 12, 31, 23, 59, 59, 0.999});
  EXPECT_EQ(last.timeText(), "23:59:59");
  EXPECT_EQ(last.dateText(), "12-31-1999");
  EXPECT_EQ(last.secondsOfDay(), 86399);
}

struct AdvanceCase {
  const char* name;
  WallTime start;
  double seconds;
  const char* date;
  const char* time;
  double fraction;
};

class ManualClockAdvance : public testing::TestWithParam<AdvanceCase> {};

TEST_P(ManualClockAdvance, Carries) {
  const AdvanceCase& a = GetParam();
  ManualClock c(a.start);
  c.advance(a.seconds);
  EXPECT_EQ(c.dateText(), a.date);
  EXPECT_EQ(c.timeText(), a.time);
  EXPECT_NEAR(c.now().fraction, a.fraction, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManualClockAdvance,
    testing::Values(
        // fractions carry into seconds
        AdvanceCase{"Fraction", {2026, 3, 14, 10, 0, 0, 0.75}, 0.5, "03-14-2026", "10:00:01", 0.25},
        // seconds into minutes and hours
        AdvanceCase{"IntoTheHour", {2026, 3, 14, 10, 59, 30, 0}, 45, "03-14-2026", "11:00:15", 0},
        // midnight
        AdvanceCase{"Midnight", {2026, 3, 14, 23, 58, 0, 0}, 300, "03-15-2026", "00:03:00", 0},
        // month ends, short and long, leap and common February
        AdvanceCase{"AprilEnd", {2026, 4, 30, 23, 59, 59, 0}, 1, "05-01-2026", "00:00:00", 0},
        AdvanceCase{"JanuaryEnd", {2026, 1, 31, 12, 0, 0, 0}, 86400, "02-01-2026", "12:00:00", 0},
        AdvanceCase{"LeapYear", {2024, 2, 28, 23, 0, 0, 0}, 3600, "02-29-2024", "00:00:00", 0},
        AdvanceCase{"CommonYear", {2026, 2, 28, 23, 0, 0, 0}, 3600, "03-01-2026", "00:00:00", 0},
        AdvanceCase{"Year2100", {2100, 2, 28, 23, 0, 0, 0}, 3600, "03-01-2100", "00:00:00", 0},
        // year end
        AdvanceCase{"YearEnd", {1999, 12, 31, 23, 59, 59, 0.5}, 0.5, "01-01-2000", "00:00:00", 0},
        // many days at once
        AdvanceCase{
            "ManyDays", {2026, 3, 14, 0, 0, 0, 0}, 400 * 86400.0, "04-18-2027", "00:00:00", 0},
        // backwards, for a test that sets the clock back
        AdvanceCase{"Backwards", {2026, 3, 1, 0, 0, 0, 0}, -1, "02-28-2026", "23:59:59", 0},
        // nothing at all
        AdvanceCase{"Nothing", {2026, 3, 14, 10, 0, 0, 0.5}, 0, "03-14-2026", "10:00:00", 0.5}),
    [](const testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

// advance() is time passing: both clocks move. set(), stepWall() and a negative advance are the
// wall clock being set: the monotonic clock stays.
TEST(ManualClockMonotonic, MovesWithTimeButNotWithTheWallClock) {
  ManualClock c(WallTime{2026, 3, 14, 23, 59, 0, 0});
  const double start = c.monotonic();
  c.advance(90.5);
  EXPECT_EQ(c.dateText(), "03-15-2026");
  EXPECT_EQ(c.timeText(), "00:00:30");
  EXPECT_DOUBLE_EQ(c.monotonic() - start, 90.5);

  c.stepWall(-3600);
  EXPECT_EQ(c.dateText(), "03-14-2026");
  EXPECT_EQ(c.timeText(), "23:00:30");
  c.stepWall(7200.25);
  EXPECT_EQ(c.timeText(), "01:00:30");
  c.set(WallTime{1999, 12, 31, 12, 0, 0, 0});
  c.advance(-60);
  EXPECT_EQ(c.timeText(), "11:59:00");
  EXPECT_DOUBLE_EQ(c.monotonic() - start, 90.5);

  c.advance(0.5);
  EXPECT_DOUBLE_EQ(c.monotonic() - start, 91);
}

// On a day the wall clock is left alone, the running seconds of the day are the wall clock's to
// well within a nanosecond, however the waits split the time.
TEST(ManualClockMonotonic, RunningSecondsOfDayAreTheWallClocksOnAnOrdinaryDay) {
  ManualClock c(WallTime{2026, 3, 14, 10, 0, 0, 0});
  EXPECT_EQ(c.runningSecondsOfDay(), 36000.0);
  for (double step : {0.1, 0.05, 0.3, 299.95, 1e-9, 0.7}) {
    for (int i = 0; i < 100; ++i) {
      c.advance(step);
      ASSERT_NEAR(c.runningSecondsOfDay(), c.secondsSinceMidnight(), 1e-9) << step << " " << i;
    }
  }
}

// What happens to a manual clock between readings of the running seconds of the day.
struct Step {
  enum Kind { Advance, StepWall, Read } kind;
  double seconds;   // Advance and StepWall
  double expected;  // Read: runningSecondsOfDay()
};

struct RunningCase {
  const char* name;
  WallTime start;
  std::vector<Step> steps;
};

class RunningSecondsOfDay : public testing::TestWithParam<RunningCase> {};

TEST_P(RunningSecondsOfDay, CountOnTheMonotonicClockFromTheFirstReading) {
  const RunningCase& c = GetParam();
  ManualClock clock(c.start);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE(i);
    if (step.kind == Step::Advance) clock.advance(step.seconds);
    if (step.kind == Step::StepWall) clock.stepWall(step.seconds);
    if (step.kind == Step::Read) {
      EXPECT_DOUBLE_EQ(clock.runningSecondsOfDay(), step.expected);
    }
  }
}

constexpr Step read(double expected) {
  return {Step::Read, 0, expected};
}
constexpr Step advance(double seconds) {
  return {Step::Advance, seconds, 0};
}
constexpr Step stepWall(double seconds) {
  return {Step::StepWall, seconds, 0};
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunningSecondsOfDay,
    testing::Values(
        // an ordinary day: the wall clock's seconds
        RunningCase{"OrdinaryDay",
                    {2026, 3, 14, 10, 0, 0, 0.5},
                    {read(36000.5), advance(60), read(36060.5), advance(0.5), read(36061)}},
        // midnight: on past 86400, not back to 0
        RunningCase{"AcrossMidnight",
                    {2026, 3, 14, 23, 59, 0, 0},
                    {read(86340), advance(60), read(86400), advance(3600), read(90000)}},
        // days on end
        RunningCase{"ThreeDays",
                    {2026, 3, 14, 12, 0, 0, 0},
                    {read(43200), advance(3 * 86400.0), read(43200 + 3 * 86400.0)}},
        // the wall clock set back an hour (daylight saving ends), then on by two
        RunningCase{"WallClockSetBackAndOn",
                    {2026, 10, 25, 2, 30, 0, 0},
                    {read(9000), stepWall(-3600), read(9000), advance(10), read(9010),
                     stepWall(7200), read(9010)}},
        // set back across midnight, to the day before
        RunningCase{"WallClockSetBackOverMidnight",
                    {2026, 3, 14, 0, 1, 0, 0},
                    {read(60), stepWall(-120), advance(30), read(90)}},
        // a negative advance sets the wall clock back and nothing else
        RunningCase{"NegativeAdvance",
                    {2026, 3, 14, 10, 0, 0, 0},
                    {read(36000), advance(-60), read(36000)}},
        // the wall clock counts as it is at the first reading, not when the clock was made
        RunningCase{"StartsAtTheFirstReading",
                    {2026, 3, 14, 10, 0, 0, 0},
                    {stepWall(3600), advance(5), read(39605), stepWall(-7200), read(39605)}}),
    [](const testing::TestParamInfo<RunningCase>& info) { return std::string(info.param.name); });

TEST(SystemClockReading, IsAPlausibleTimeOfDay) {
  const SystemClock c;
  const WallTime t = c.now();
  EXPECT_GE(t.year, 2000);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.fraction >= 0 && t.fraction < 1);
  EXPECT_TRUE(c.secondsOfDay() >= 0 && c.secondsOfDay() <= 86399);
  EXPECT_EQ(c.timeText().size(), 8u);
  EXPECT_EQ(c.dateText().size(), 10u);
  EXPECT_FALSE(c.isManual());
}

// The system's monotonic clock never goes back, and the running seconds of the day start at
// the wall clock's time of day.
TEST(SystemClockReading, MonotonicAndRunningSecondsOfDay) {
  const SystemClock c;
  const double wall = c.secondsSinceMidnight();
  const double running = c.runningSecondsOfDay();
  // Apart by the moment between the two readings, or by a day when midnight fell between them.
  const double apart = std::fabs(running - wall);
  EXPECT_TRUE(apart < 1 || std::fabs(apart - 86400) < 1) << wall << " " << running;
  double last = c.monotonic();
  for (int i = 0; i < 1000; ++i) {
    const double m = c.monotonic();
    ASSERT_GE(m, last);
    last = m;
  }
  EXPECT_GE(c.runningSecondsOfDay(), running);
}

}  // namespace
}  // namespace platform
