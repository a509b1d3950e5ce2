// The debug window of the windowed backend.
#include "platform/sdl/sdl_platform.h"

namespace vantrelle::platform {

bool SdlPlatform::OpenDebugWindow(int) { return false; }
bool SdlPlatform::DebugWindowOpen() const { return false; }
void SdlPlatform::SetDebugWindowText(std::string_view) {}
std::string SdlPlatform::DebugWindowText() const { return {}; }
bool SdlPlatform::DebugStepChecked() { return false; }

}  // namespace vantrelle::platform
