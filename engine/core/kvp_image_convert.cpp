// The engine's own planar picture into a display buffer, optionally
// colour-managed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/convert_results.h"
#include "core/failure_result.h"
#include "core/icc_convert.h"
#include "core/trace_log.h"

namespace kvconv {
namespace {

// Refusals are thrown as these text pointers, so the handler in kvKVPImage2QImage can tell them by
// type from int codes.
constexpr const char* kNullArgs = "kvKVPImage2QImage - !in_p || !qImOut_p";
constexpr const char* kBadOutType =
    "kvKVPImage2QImage - IMTYPE_QIMAGE_8UBGRA != qImOut_p->qImType  && IMTYPE_QIMAGE_8UC1 != qImOut_p->qImType";
constexpr const char* kBadPicture =
    "kvKVPImage2QImage - not valid kvpimage,  please contact the engine's developer if you need other formats";
constexpr const char* kBadBuffers = "kvKVPImage2QImage - null plane or buffer, or a row step shorter than a row";
constexpr const char* kIccFailed = "kvKVPImage2QImage - rc= iccConvertQImage";

constexpr int kSampleShift = 7;  // 0..32767 shows as 0..255

// Negative samples and 0 give 0. The shift drops the low seven bits without rounding: 127 gives 0,
// 128 gives 1 and 32767 gives 255, so no upper clamp is needed.
inline uint8_t byteFrom16s(int16_t v) { return v < 1 ? 0 : uint8_t(v >> kSampleShift); }

// Rows are addressed in bytes with a step the caller chooses, so a sample may sit at an odd
// address; memcpy reads it without needing alignment.
inline int16_t load16s(const uint8_t* rowStart, int x) {
    int16_t v;
    std::memcpy(&v, rowStart + ptrdiff_t(x) * 2, 2);
    return v;
}

// The overlap of picture and display in pixels, never negative once convertKvpImage has clamped
// it.
struct Area {
    int w, h;
};

// One row step serves all planes. Widening y first keeps the byte offset of a large picture from
// overflowing int.
const uint8_t* planeRow(const KVPImage& in, int plane, int y) {
    return static_cast<const uint8_t*>(in.planes[plane]) + ptrdiff_t(y) * in.rowBytes;
}

// Rows can be shared out among threads because each writes its own display row; requireBuffers has
// already refused a step so short that rows would overlap.
void greyToBgra(const KVPImage& in, const QImageDesc& out, Area a) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < a.h; ++y) {
        const uint8_t* g = planeRow(in, 0, y);
        uint8_t* d = out.data + ptrdiff_t(y) * out.bytesPerLine;
        for (int x = 0; x < a.w; ++x) {
            d[4 * x + 0] = d[4 * x + 1] = d[4 * x + 2] = g[x];
            d[4 * x + 3] = 255;
        }
    }
}

// The planes are stored R, G, B while the display wants B, G, R, A, hence the reversed order of
// writes.
void colourToBgra(const KVPImage& in, const QImageDesc& out, Area a) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < a.h; ++y) {
        const uint8_t* r = planeRow(in, 0, y);
        const uint8_t* g = planeRow(in, 1, y);
        const uint8_t* b = planeRow(in, 2, y);
        uint8_t* d = out.data + ptrdiff_t(y) * out.bytesPerLine;
        for (int x = 0; x < a.w; ++x) {
            d[4 * x + 0] = byteFrom16s(load16s(b, x));
            d[4 * x + 1] = byteFrom16s(load16s(g, x));
            d[4 * x + 2] = byteFrom16s(load16s(r, x));
            d[4 * x + 3] = 255;
        }
    }
}

// Both sides hold one byte per pixel, so rows are copied as they are. Only a.w bytes go across,
// leaving any padding at the row's end alone.
void greyToC1(const KVPImage& in, const QImageDesc& out, Area a) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < a.h; ++y)
        std::memcpy(out.data + ptrdiff_t(y) * out.bytesPerLine, planeRow(in, 0, y), size_t(a.w));
}

// A one-byte display takes the R plane alone.
void colourToC1(const KVPImage& in, const QImageDesc& out, Area a) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < a.h; ++y) {
        const uint8_t* r = planeRow(in, 0, y);
        uint8_t* d = out.data + ptrdiff_t(y) * out.bytesPerLine;
        for (int x = 0; x < a.w; ++x) d[x] = byteFrom16s(load16s(r, x));
    }
}

// Null buffers, overlapping rows and byte counts past the int range are
// refused wherever there is something to read or write.
void requireBuffers(const KVPImage& in, const QImageDesc& out, Area a, bool colour) {
    // The display is checked at its full width, not just the overlap, because the colour
    // conversion later runs over all of it. A BGRA display 1000 pixels wide needs a step of at
    // least 4000 bytes.
    if (out.width > 0 && out.height > 0) {
        const int64_t outRow = int64_t(out.width) * (out.qImType == IMTYPE_QIMAGE_8UBGRA ? 4 : 1);
        if (!out.data || out.bytesPerLine < outRow) throw kBadBuffers;
    }
    if (a.w < 1 || a.h < 1) return;
    const int planes = colour ? 3 : 1;
    for (int p = 0; p < planes; ++p)
        if (!in.planes[p]) throw kBadBuffers;
    // The picture needs to cover only the columns that are read: 640 of them take 1280 bytes in a
    // 16-bit plane, 640 in a grey one.
    if (in.rowBytes < int64_t(a.w) * (colour ? 2 : 1)) throw kBadBuffers;
}

// The checks all come before the first write, so a refused call leaves the display as it was; a
// failed colour conversion throws after pixels have been written.
void convertKvpImage(const IccProfilePair* icc, const KVPImage* in_p, QImageDesc* qImOut_p) {
    if (!in_p || !qImOut_p) throw kNullArgs;
    const QImageDesc& out = *qImOut_p;
    if (out.qImType != IMTYPE_QIMAGE_8UBGRA && out.qImType != IMTYPE_QIMAGE_8UC1) throw kBadOutType;
    const KVPImage& in = *in_p;
    // Plane count and sample type must agree: three 8-bit planes, for example, match neither form
    // and are refused.
    const bool grey = in.planeCount == 1 && in.type == IMTYPE_KVPIMAGE_8U;
    const bool colour = in.planeCount == 3 && in.type == IMTYPE_KVPIMAGE_16S;
    if (!grey && !colour) throw kBadPicture;

    // An 800 x 600 picture in a 640 x 700 display gives 640 x 600; the copy leaves the display's
    // last 100 rows unwritten. Negative sizes become 0.
    const Area a{std::max(0, std::min(out.width, in.width)), std::max(0, std::min(out.height, in.height))};
    requireBuffers(in, out, a, colour);
    // With nothing to convert the planes may be missing: no row is addressed.
    const bool pixels = a.w > 0 && a.h > 0;
    if (out.qImType == IMTYPE_QIMAGE_8UBGRA) {
        if (pixels && grey) greyToBgra(in, out, a);
        else if (pixels) colourToBgra(in, out, a);
        // Colour management works in place on the finished BGRA bytes, so it must follow the copy.
        // Grey pictures and one-byte displays skip it. Here a result of 0 means failure.
        if (colour && iccPairGivesProfile(icc) &&
            iccConvertQImage(icc->srcProfile, icc->srcProfileLen, icc->dstProfile, icc->dstProfileLen, out.data,
                             out.bytesPerLine, out.width, out.height) == 0)
            throw kIccFailed;
    } else if (pixels) {
        if (grey) greyToC1(in, out, a);
        else colourToC1(in, out, a);
    }
}

}  // namespace
}  // namespace kvconv

KV_API int kvKVPImage2QImage(const IccProfilePair* icc, const KVPImage* in_p, QImageDesc* qImOut_p) {
    try {
        kvconv::convertKvpImage(icc, in_p, qImOut_p);
        return kvconv::ENGINE_OK;
    } catch (...) {
        // Refusals are texts: -6 with the text in the trace; an engine int
        // code e gives e - 1000; anything else -1000.
        constexpr FailureRow kUnknown{kvconv::ENGINE_ERR_UNKNOWN};
        constexpr FailureRow kLessThousand{kResultIsCodeLess1000};
        constexpr FailureTable kKvpFailures{
            "kvKVPImage2QImage",
            {kUnknown, kLessThousand, kLessThousand, kUnknown, {kvconv::ENGINE_ERR_LOGGED, TraceLine::Own}, kUnknown}};
        return failureResult(kKvpFailures);
    }
}
