// Today's date as the header line carries it.
#include "console/today_date.h"

#include <gtest/gtest.h>

#include "platform/scripted_machine.h"

namespace quelt {
namespace {

TEST(TodayDate, IsMonthDayYearWithLeadingZeros) {
  ScriptedMachine machine(false, Date{2007, 3, 9});
  EXPECT_EQ(TodayDate(machine), "03-09-2007");
}

}  // namespace
}  // namespace quelt
