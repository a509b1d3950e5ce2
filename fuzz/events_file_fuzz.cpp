// Fuzzes the headless backend's events-file parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/events_file.h"

// Parses any bytes as events text with a fixed name and folder; the result is ignored, since
// refusal is a normal outcome and only crashes or sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vantrelle::platform::headless::ScriptedEvent> events;
    std::string error;
    (void)vantrelle::platform::headless::ParseEvents(std::string_view(reinterpret_cast<const char*>(data), size),
                                                     "events.txt", "/tmp/", events, error);
    return 0;
}
