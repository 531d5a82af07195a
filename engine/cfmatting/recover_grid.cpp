// The full-resolution colour recovery (kvRecoverDuringComputeOnly): the
// rectangle recovery on every cell of a grid that holds partial pixels,
// with one progress level a cell.
#include <algorithm>
#include <vector>

#include "cfmatting/partial_pixels.h"
#include "cfmatting/recover_cells_in_order.h"
#include "cfmatting/recovery_cells.h"
#include "cfmatting/recovery_record.h"
#include "core/plane_snapshot.h"
#include "core/progress_stack.h"
#include "kv_recover.h"

namespace {

const char* const kProgressFailureText = "CProgMsg - proggress ";
const char* const kNoRecordText = "no mask record";

// Called directly, not through the stack: the single-precision sum of the
// cell weights may stop just short of 1, and the editor hides its bar only
// on a full report.
void reportFull(const KVPSStructMsk2* rec) {
    if (!rec->progress || !rec->progressUser) return;
    try {
        rec->progress(kProgressTotal, kProgressTotal, rec->progressUser);
    } catch (...) {
        // A failing callback is an unexpected failure, as inside the stack.
        throw kProgressFailureText;
    }
}

int recoverDuringComputeOnly(KVPSStructMsk2* rec) {
    if (!rec) throw kNoRecordText;
    progressStackReset(rec->progress, rec->progressUser);
    RecoveryPlanes p = wrapRecoveryPlanes(rec);
    if (!p.image.empty()) {
        const int w = rec->width, h = rec->height;
        const int s = gridCellSize(std::max(w, h));
        std::vector<RecoveryCell> cells;
        for (const cv::Rect& r : cellGrid(w, h, s))
            cells.push_back({r, numCompPixelsRecoverComputeOnly(p.trimap(r)) != 0});
        // The colours as they were come back when the walk or its last
        // report fails. Recovered in place, not into a copy, because a colour
        // buffer may share memory with the picture or the mask.
        PlaneSnapshot before;
        before.take(p.colour.data, ptrdiff_t(p.colour.step), 0, 0, w, h, 4);
        try {
            recoverCellsInOrder(cells, p.image, p.trimap, p.colour,
                                CellProgress{true, gridCellWeight(int(cells.size()))});
            reportFull(rec);
        } catch (...) {
            before.putBack();
            throw;
        }
        return ENGINE_OK;
    }
    reportFull(rec);
    return ENGINE_OK;
}

}  // namespace

KV_API int kvRecoverDuringComputeOnly(KVPSStructMsk2* rec) {
    ProgressReporting reporting(rec ? rec->progress : nullptr, rec ? rec->progressUser : nullptr);
    try {
        return recoverDuringComputeOnly(rec);
    } catch (...) {
        return recoveryFailureResult("kvRecoverDuringComputeOnly");
    }
}
