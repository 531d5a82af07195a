// Compiled with the include paths of a floor below legacy: the legacy
// floor's header must not be found.
#include "legacy/progress/progress_kick.h"

int kvLayerProbeLegacy() { return progressKickReset(); }
