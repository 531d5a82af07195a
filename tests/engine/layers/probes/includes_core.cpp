// Compiled with the include paths of one floor of the engine: the core
// floor's headers are found from every floor (the control of the probes).
#include "core/img.h"

int kvLayerProbeOwn() { return IMG_GUARD_BYTE; }
