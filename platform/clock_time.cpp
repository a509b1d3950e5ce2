// The local date and time through localtime_r.
#include "platform/clock_time.h"

#include <time.h>

namespace vantrelle::platform {

DateTime LocalDateTimeOf(int64_t secondsSinceEpoch) {
    const time_t when = time_t(secondsSinceEpoch);
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr) return {};
    // tm_year counts from 1900 and tm_mon from 0, so 105 and 2 become 2005 and 3.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

DateTime LocalDateTime() {
    const time_t now = time(nullptr);
    // Without this check, a failed clock would convert as one second before the epoch.
    if (now == time_t(-1)) return {};
    return LocalDateTimeOf(int64_t(now));
}

}  // namespace vantrelle::platform
