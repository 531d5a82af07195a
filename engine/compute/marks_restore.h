// The passes of the compute entry over the trimap: the backup of the marks,
// the restore of the user's marks and the merge of new and old alpha.
#pragma once
#include <cstdint>

#include "compute/region_growth.h"
#include "kv_compute.h"

// Copies the whole trimap plane into the marks backup.
void backupMarks(KVPSStructMsk2* rec);

// The restore rule over the record's current region: every mark of the
// backup comes back, every other pixel becomes unmarked (even).
void recoverBrushInfo(KVPSStructMsk2* rec);

// The restore rule over a region from any source plane of the trimap's size.
void restoreMarksFrom(KVPSStructMsk2* rec, const ComputeRegion& region, const uint8_t* source, int sourceStep);

// Region mode, after the restore: where the backup is unmarked, mergeMode 0
// keeps the lower of new and old alpha, 1 the higher; other modes nothing.
void mergeAlpha(KVPSStructMsk2* rec);

// The record's region fields.
ComputeRegion recordRegion(const KVPSStructMsk2* rec);
