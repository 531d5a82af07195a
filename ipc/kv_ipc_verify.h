// Checks of the segments the editor runs before it touches them and after.
#pragma once

#include "ipc/kv_ipc_params.h"

// Every trailer byte that no field overlaps still holds 8: the picture's and
// the mask's 16, and the parameter file's last 8.
bool memVerify(const KvIpcParamSegment& param, const KvIpcByteSegment& mask, const KvIpcByteSegment& argb);

// The record's sizes describe planes that lie inside the two segments:
// width and height above 0, bytes per line at least width (mask) and
// 4 x width (picture), height x bytes per line within the element counts.
bool kvIpcRecordFits(const KvIpcParams& record, std::size_t maskCount, std::size_t argbCount);
