// The lookback pages.
#include "text/lookback.h"

namespace vantrelle {

// Text is not recorded yet, so there is no page to close.
void StartLookbackPage(EngineState&) {}

}  // namespace vantrelle
