// What both colour-recovery exports share: the record's planes as matrices
// over the caller's memory, and the mapping of failures to result codes.
#pragma once
#include <opencv2/core.hpp>

#include "kv_compute.h"

struct RecoveryPlanes {
    cv::Mat image;   // 8-bit, four channels B, G, R, A; read only
    cv::Mat trimap;  // 8-bit, one channel; read only
    cv::Mat colour;  // 8-bit, four channels; the only plane written
};

// Headers without copies over the record's planes, `height` rows of
// `width` pixels; a step of 0 means packed rows. Empty matrices for a
// picture without pixels. Throws a text for a missing record or plane, a
// negative size, or a step that is negative or shorter than a row (rows
// would overlap and be read or written twice).
RecoveryPlanes wrapRecoveryPlanes(const KVPSStructMsk2* rec);

// Inside a catch block: memory exhaustion gives ENGINE_ERR_TOO_LARGE, an
// int code itself, anything else KV_ERR_RECOVERY_FAILED. The failure's text
// goes into the trace text, prefixed with the export's name `where`.
int recoveryFailureResult(const char* where) noexcept;
