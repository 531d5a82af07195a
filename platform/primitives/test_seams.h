// The primitives kit's switches that exist only so that tests can reach
// failure paths. Nothing in the engine, the editor or the plug-ins sets them;
// each is read once per call, never inside a pixel loop.
#pragma once

namespace kvp {
// allocPlane returns null while on (image classes fall back to the heap).
void setPlaneAllocFailsForTesting(bool fails);
// mallocScratch8u returns null while on (every kit work buffer and state).
void setScratchAllocFailsForTesting(bool fails);
}  // namespace kvp
