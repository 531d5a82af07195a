// The 14 engine exports the editor requires and the two it uses when
// present, as one table of function pointers. The binding fills it from the
// loaded library; tests fill it with fakes.
#pragma once
#include "kvivarnel.h"

struct KvEngineExports {
    decltype(&::kvMaskBBox) kvMaskBBox = nullptr;
    decltype(&::kvKeepCutToAlpha) kvKeepCutToAlpha = nullptr;
    decltype(&::kvFloodFillAlpha) kvFloodFillAlpha = nullptr;
    decltype(&::kvDrawLine8u) kvDrawLine8u = nullptr;
    decltype(&::kvShowImageAlpha) kvShowImageAlpha = nullptr;
    decltype(&::kvShowImageAlphaReduced) kvShowImageAlphaReduced = nullptr;
    decltype(&::kvScaleAlpha) kvScaleAlpha = nullptr;
    decltype(&::kvRecoverForegroundCell) kvRecoverForegroundCell = nullptr;
    decltype(&::kvRecoverDuringComputeOnly) kvRecoverDuringComputeOnly = nullptr;
    decltype(&::kvHairSelect) kvHairSelect = nullptr;
    decltype(&::kvColorRangeSelect) kvColorRangeSelect = nullptr;
    decltype(&::kvShowKeepBlend) kvShowKeepBlend = nullptr;
    decltype(&::kvDesaturation) kvDesaturation = nullptr;
    decltype(&::kvSetQuickMode) kvSetQuickMode = nullptr;
    // Not required: the picture's block means, without which the reduced
    // views read the whole picture at each render.
    decltype(&::kvPictureBlocks) kvPictureBlocks = nullptr;
    // Not required: the engine's trace text, whose last failure text the
    // image model shows when a compute fails inside the engine.
    decltype(&::getErrMsg) getErrMsg = nullptr;
};
