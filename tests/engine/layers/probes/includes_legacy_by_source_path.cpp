// The same legacy header spelt from the top of the source tree: no include
// path of a floor below legacy leads there either.
#include "engine/legacy/progress/progress_kick.h"

int kvLayerProbeLegacyBySourcePath() { return progressKickReset(); }
