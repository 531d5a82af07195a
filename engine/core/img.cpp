/*
 * Passes the notice of an overwritten guard row to the trace log.
 */
#include "core/img.h"

#include "core/trace_log.h"

namespace kvimg {

void noteGuardRowBrokenDuringUnwind() { appendTraceLog("IMG - guard row overwritten\n"); }

}  // namespace kvimg
