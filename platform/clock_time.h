// The local calendar date and wall-clock time (the `date` and `time` commands).
#pragma once

#include <cstdint>

namespace vantrelle::platform {

struct DateTime {
    int year = 1970;  // e.g. 2005
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..60 (a leap second)
};

// Now, in the local time zone. Never fails: a clock that cannot be read gives the default above.
DateTime LocalDateTime();
// The moment `secondsSinceEpoch` (a file's modification time), in the local time zone.
DateTime LocalDateTimeOf(int64_t secondsSinceEpoch);

}  // namespace vantrelle::platform
