#include "compute/compute_entry.h"
#include "compute/record_check.h"
#include "core/trace_log.h"
#include "legacy/drivers/earlier_drivers.h"

int kvComputeAlphaInQuickMode(KVPSStructMsk2* rec) {
    // The same checks as the exported compute: nothing is written through a
    // record that does not hold together.
    if (const char* problem = computeRecordProblem(rec, false)) {
        appendTraceLog(problem);
        return ENGINE_ERR_LOGGED;
    }
    return quickComputeRestoringMarks(rec);
}
