// Library set-up and the engine's trace text.
#pragma once
#include "kv_export.h"

// The engine's trace text (phase lines and failure texts) as one terminated
// text. The pointer stays valid until the next call into the engine.
KV_API const char* getErrMsg(void);

// Kept for callers of earlier versions: no effect, returns 0.
KV_API int kvSetupLib(int level);
KV_API int setDebugTrace(void);
