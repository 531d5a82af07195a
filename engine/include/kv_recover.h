// Recovery of the true foreground colours at soft edges, written into the
// record's colour buffer. Both work on the whole picture whatever region
// the record names, and only on cells that hold partial pixels (mask bytes
// 6 to 249).
#pragma once
#include <stdbool.h>

#include "kv_compute.h"
#include "kv_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results: 1; ENGINE_ERR_TOO_LARGE (-1) when memory ran out; an int code
// raised inside (102, 103, 121 to 125) unchanged; KV_ERR_RECOVERY_FAILED
// (-1000) for any other failure, with its text in the trace text.

// The fast recovery: at 18 % of the picture's size, enlarged with the fine
// detail put back, and blended into the colour buffer with a weight that is
// 1 at the picture's centre and 0 at its edges. Reads image, trimap,
// colour, width and height (a step of 0 means packed rows); reports no
// progress of its own. `regionMode` has no effect. A picture narrower or
// lower than 6 pixels gives -1000. The colour buffer is untouched on
// every failure.
KV_API int kvRecoverForegroundCell(KVPSStructMsk2* rec, bool regionMode);

// The full-resolution recovery, cell by cell over a grid whose cells grow
// with the picture (100 to 600 pixels). Reports progress through the
// record's callback when both it and its user pointer are set, ending with
// done equal to total. Cells recovered before a failure keep their colours.
KV_API int kvRecoverDuringComputeOnly(KVPSStructMsk2* rec);

#ifdef __cplusplus
}  // extern "C"
#endif
