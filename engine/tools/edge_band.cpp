// The trimap around an opaque area of the marks backup (as a segmentation
// leaves it there): a COMPUTE band along the area's edge, the inside kept,
// the outside cut, the user's own marks put back.
#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "kv_select.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

// Backup bytes above this count as inside the area.
constexpr uint8_t kOpaqueAbove = 253;
constexpr uint8_t kBand = 127;

cv::Mat discElement(int r) {
    cv::Mat disc(2 * r + 1, 2 * r + 1, CV_8UC1, cv::Scalar(0));
    cv::circle(disc, cv::Point(r, r), r, cv::Scalar(255), cv::FILLED, cv::LINE_8, 0);
    return disc;
}

// The mask morphed inside a frame of r pixels of `frame`: a frame of 255
// keeps the rectangle's own edges from eroding, one of 0 from dilating
// inwards. Only the centre, which never reaches past the frame, is kept.
cv::Mat morphInFrame(const cv::Mat& mask, int r, uint8_t frame, const cv::Mat& disc, bool erode) {
    cv::Mat framed(mask.rows + 2 * r, mask.cols + 2 * r, CV_8UC1, cv::Scalar(frame));
    const cv::Rect centre(r, r, mask.cols, mask.rows);
    mask.copyTo(framed(centre));
    cv::Mat out;
    if (erode)
        cv::erode(framed, out, disc);
    else
        cv::dilate(framed, out, disc);
    return out(centre);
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
        // pixel of it; a larger one only costs memory.
        const int r = std::min(bandWidthPixels / 2, w + h);
        const cv::Mat backup(h, w, CV_8UC1,
                             rec->marksBackup + ptrdiff_t(rec->bandY) * rec->marksBackupStep + rec->bandX,
                             size_t(rec->marksBackupStep));
        cv::Mat opaque;
        cv::compare(backup, cv::Scalar(kOpaqueAbove), opaque, cv::CMP_GT);
        const cv::Mat disc = discElement(r);
        const cv::Mat eroded = morphInFrame(opaque, r, 255, disc, true);
        const cv::Mat dilated = morphInFrame(opaque, r, 0, disc, false);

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
