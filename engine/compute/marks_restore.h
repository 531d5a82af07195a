// The passes of the compute entry over the trimap: the backup of the marks,
// the restore of the user's marks and the merge of new and old alpha.
#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

#include "compute/region_growth.h"
#include "kv_compute.h"

// Copies the whole trimap plane into the marks backup.
void backupMarks(KVPSStructMsk2* rec);

// The restore rule over the record's current region: every mark of the
// backup comes back, every other pixel becomes unmarked (even).
void recoverBrushInfo(KVPSStructMsk2* rec);

// The restore rule over a region from any source plane of the trimap's size.
void restoreMarksFrom(KVPSStructMsk2* rec, const ComputeRegion& region, const uint8_t* source, int sourceStep);

// The restore rule over a whole plane: where `saved` holds a mark (bit 0
// set), that byte; everywhere else the present byte with bit 0 clear. With
// `saved` the entry bytes this also undoes the working values exactly.
void restoreMarks(cv::Mat& trimap, const cv::Mat& saved);

// The same rule where the marks are told by a known map (not 0) rather than
// by bit 0 of `saved`: for saved working values, whose CUT is 0.
void restoreMarksWhereKnown(cv::Mat& trimap, const cv::Mat& saved, const cv::Mat& known);

// Region mode, after the restore: where the backup is unmarked, mergeMode 0
// keeps the lower of new and old alpha, 1 the higher; other modes nothing.
void mergeAlpha(KVPSStructMsk2* rec);

// The record's region fields.
ComputeRegion recordRegion(const KVPSStructMsk2* rec);
