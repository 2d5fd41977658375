// Today's date as text.
#include "console/today_date.h"

#include <cstdio>

namespace quelt {

// The remainders bound each field, so the text fits its buffer: 3 May 2024 gives 05-03-2024.
std::string TodayDate(const Clock& clock) {
  const Date today = clock.Today();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", today.month % 100, today.day % 100, today.year % 10000);
  return text;
}

}  // namespace quelt
