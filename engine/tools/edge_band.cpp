// The trimap around an opaque area of the marks backup (as a segmentation
// leaves it there): a COMPUTE band along the area's edge, the inside kept,
// the outside cut, the user's own marks put back.
#include <algorithm>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kv_select.h"
#include "tools/team_rows.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

// Backup bytes above this count as inside the area.
constexpr uint8_t kOpaqueAbove = 253;
constexpr uint8_t kBand = 127;

// Half-width of each row of the filled disc of radius r that the line
// library draws (8-connected, whole pixels): row dy of the disc spans
// -half[|dy|]..half[|dy|]. The same midpoint walk, without the disc's
// (2r + 1)^2 bytes.
std::vector<int> discHalfWidths(int r) {
    std::vector<int> half(size_t(r) + 1, -1);
    int err = 0, dx = r, dy = 0, plus = 1, minus = 2 * r - 1;
    while (dx >= dy) {
        half[size_t(dy)] = std::max(half[size_t(dy)], dx);
        half[size_t(dx)] = std::max(half[size_t(dx)], dy);
        ++dy;
        err += plus;
        plus += 2;
        const int mask = (err <= 0) - 1;
        err -= minus & mask;
        dx += mask;
        minus -= mask & 2;
    }
    return half;
}

// Per pixel, the distance along its row to the nearest pixel equal to
// `value` (a large number when the row has none).
cv::Mat rowDistanceTo(const cv::Mat& mask, uint8_t value) {
    const int far = std::numeric_limits<int>::max() / 2;
    cv::Mat dist(mask.size(), CV_32SC1);
#pragma omp parallel for schedule(static) if (worthTeam(mask.cols, mask.rows))
    for (int y = 0; y < mask.rows; ++y) {
        const uint8_t* m = mask.ptr<uint8_t>(y);
        int* d = dist.ptr<int>(y);
        int last = -far;
        for (int x = 0; x < mask.cols; ++x) {
            if (m[x] == value) last = x;
            d[x] = x - last;
        }
        last = mask.cols + far;
        for (int x = mask.cols - 1; x >= 0; --x) {
            if (m[x] == value) last = x;
            d[x] = std::min(d[x], last - x);
        }
    }
    return dist;
}

// `hit` where the disc of radius r around the pixel covers a pixel equal to
// `value` inside the mask, else `miss`; the rows and columns beyond the mask
// count as never equal. For 0 and 255 masks with value 0 this is an erosion
// framed with 255, with value 255 a dilation framed with 0. The work is held
// to the rectangle's own size however wide the disc is.
cv::Mat discTouches(const cv::Mat& mask, int r, uint8_t value, uint8_t hit, uint8_t miss) {
    const std::vector<int> half = discHalfWidths(r);
    const cv::Mat dist = rowDistanceTo(mask, value);
    cv::Mat out(mask.size(), CV_8UC1);
    const int reach = std::min(r, mask.rows - 1);
#pragma omp parallel for schedule(static) if (worthTeam(mask.cols, mask.rows))
    for (int y = 0; y < mask.rows; ++y) {
        uint8_t* o = out.ptr<uint8_t>(y);
        std::fill(o, o + mask.cols, miss);
        for (int dy = -reach; dy <= reach; ++dy) {
            const int yy = y + dy;
            if (yy < 0 || yy >= mask.rows) continue;
            const int span = half[size_t(dy < 0 ? -dy : dy)];
            const int* d = dist.ptr<int>(yy);
            for (int x = 0; x < mask.cols; ++x)
                if (d[x] <= span) o[x] = hit;
        }
    }
    return out;
}

void requireBandRectangle(const KVPSStructMsk2* rec) {
    const int64_t x = rec->bandX, y = rec->bandY, w = rec->bandWidth, h = rec->bandHeight;
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > rec->width || y + h > rec->height)
        throw BadArgument{"band rectangle outside the planes"};
}

}  // namespace
}  // namespace kvtools

KV_API int kvGrabCutEdgeGen(KVPSStructMsk2* rec, int bandWidthPixels) {
    using namespace kvtools;
    return runGuarded("kvGrabCutEdgeGen", [&] {
        if (!rec) throw BadArgument{"no record"};
        if (bandWidthPixels < 0) throw BadArgument{"negative band width"};
        requireBandRectangle(rec);
        const int w = rec->bandWidth, h = rec->bandHeight;
        if (w == 0 || h == 0) return 1;
        requirePlane(rec->trimap, rec->trimapStep, rec->width, 1);
        requirePlane(rec->marksBackup, rec->marksBackupStep, rec->width, 1);

        // A disc wider than the rectangle's diagonal already reaches every
        // pixel of it from every other.
        const int r = std::min(bandWidthPixels / 2, w + h);
        const cv::Mat backup(h, w, CV_8UC1,
                             rec->marksBackup + ptrdiff_t(rec->bandY) * rec->marksBackupStep + rec->bandX,
                             size_t(rec->marksBackupStep));
        cv::Mat opaque;
        cv::compare(backup, cv::Scalar(kOpaqueAbove), opaque, cv::CMP_GT);
        const cv::Mat eroded = discTouches(opaque, r, 0, 0, 255);
        const cv::Mat dilated = discTouches(opaque, r, 255, 255, 0);

        // Everything is computed before the trimap is written, so a failure
        // above leaves it as it was.
        for (int y = 0; y < h; ++y) {
            const uint8_t* b = backup.ptr<uint8_t>(y);
            const uint8_t* e = eroded.ptr<uint8_t>(y);
            const uint8_t* d = dilated.ptr<uint8_t>(y);
            uint8_t* t = rec->trimap + ptrdiff_t(rec->bandY + y) * rec->trimapStep + rec->bandX;
            for (int x = 0; x < w; ++x) {
                const uint8_t v = (d[x] == 255 && e[x] == 0) ? kBand : d[x];
                t[x] = (b[x] & 1) ? b[x] : uint8_t(v & 0xFE);
            }
        }
        return 1;
    });
}
