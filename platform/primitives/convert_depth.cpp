#include "platform/primitives/convert_depth.h"

#include <algorithm>

#include "platform/primitives/plane_loops.h"

namespace kvp {
namespace {

template <typename S, typename D, typename Op>
Status convertRows(const S* src, int srcStep, D* dst, int dstStep, Size roi, Op op) {
    if (Status s = detail::checkPlaneRow(src, srcStep, roi, int(sizeof(S))); s != kOk) return s;
    if (Status s = detail::checkPlaneRow(dst, dstStep, roi, int(sizeof(D))); s != kOk) return s;
    detail::mapRows(src, srcStep, dst, dstStep, roi, true, op);
    return kOk;
}

}  // namespace

Status convert8u16u(const uint8_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi) {
    return convertRows(src, srcStep, dst, dstStep, roi, [](uint8_t v) { return uint16_t(v); });
}

Status convert16u8u(const uint16_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return convertRows(src, srcStep, dst, dstStep, roi,
                       [](uint16_t v) { return uint8_t(std::min<uint16_t>(v, 255)); });
}

}  // namespace kvp
