// The clock's texts and seconds, and a manual clock carried across day, month and year ends.
#include "platform/clock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
