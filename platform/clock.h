// Today's date, for the header of the start-up file: an interface the
// machines implement, and the system's own clock.
#pragma once

namespace quelt {

struct Date {
  int year = 1980;
  int month = 1;
  int day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date Today() const = 0;
};

// The local date from the system's clock.
Date SystemToday();

class SystemClock : public Clock {
 public:
  Date Today() const override { return SystemToday(); }
};

}  // namespace quelt
