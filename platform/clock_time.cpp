// The local date and time through localtime_r.
#include "platform/clock_time.h"

#include <time.h>

namespace vantrelle::platform {

DateTime LocalDateTime() {
    const time_t now = time(nullptr);
    struct tm local {};
    if (now == time_t(-1) || localtime_r(&now, &local) == nullptr) return {};
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace vantrelle::platform
