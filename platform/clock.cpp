// The system's clock: today's date in the local time zone.
#include "platform/clock.h"

#include <ctime>

namespace quelt {

Date SystemToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return Date{};
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace quelt
