/*
 * Reads and writes the rectangles of the current record for the selectors and the pixel transfers.
 * The getters go by uses32Bits(), so the flag must be set first, while the setters need only the
 * big-document record to be present. The area functions give DoPrepare a pixel count it can check
 * before sizing memory.
 */
#include "plugins/filter/filter_rects.h"

#include <algorithm>
#include <cstdint>

#include "plugins/filter/filter_globals.h"

namespace {

bool uses32Bits() {
    return gFilterRecord->bigDocumentData && gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates;
}

// The casts keep the low 16 bits: 40000 becomes -25536, and only the 32-bit form then holds the
// real coordinate.
kvhost::HostRect16 narrow(const kvhost::HostRect32& r) {
    return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

}  // namespace

kvhost::HostRect32 GetFilterRect() {
    if (uses32Bits()) return gFilterRecord->bigDocumentData->filterRect32;
    const kvhost::HostRect16& r = gFilterRecord->filterRect;
    return {r.top, r.left, r.bottom, r.right};
}

kvhost::HostRect32 GetFilterRectInImage() {
    const kvhost::HostRect32 r = GetFilterRect();
    const kvhost::HostPoint32 size =
        uses32Bits() ? gFilterRecord->bigDocumentData->imageSize32 : gFilterRecord->imageSize;
    // In an image 200 wide, columns -20 to 300 become 0 to 200. A rectangle wholly outside comes
    // back inverted, such as 250 to 200, which PixelsOf counts as 0.
    return {std::max(r.top, 0), std::max(r.left, 0), std::min(r.bottom, size.v), std::min(r.right, size.h)};
}

int64_t PixelsOf(const kvhost::HostRect32& rect) {
    // Widened before subtracting: -2000000000 to 2000000000 gives 4000000000, which 32 bits could
    // not hold.
    const int64_t width = int64_t(rect.right) - rect.left;
    const int64_t height = int64_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0) return 0;
    // Both sides below 2^32: the product saturates rather than overflow.
    return width > INT64_MAX / height ? INT64_MAX : width * height;
}

// The limit is 429496729 pixels: five times that is 2147483645 and still fits, one pixel more
// gives 2147483650 and does not.
bool TooLargeForTheHost(int64_t pixels) { return pixels > INT32_MAX / 5; }

void SetInRect(const kvhost::HostRect32& rect) {
    gFilterRecord->inRect = narrow(rect);
    if (gFilterRecord->bigDocumentData) gFilterRecord->bigDocumentData->inRect32 = rect;
}

void SetOutRect(const kvhost::HostRect32& rect) {
    gFilterRecord->outRect = narrow(rect);
    if (gFilterRecord->bigDocumentData) gFilterRecord->bigDocumentData->outRect32 = rect;
}

void SetMaskRect(const kvhost::HostRect32& rect) {
    gFilterRecord->maskRect = narrow(rect);
    if (gFilterRecord->bigDocumentData) gFilterRecord->bigDocumentData->maskRect32 = rect;
}

void SetAllRectsEmpty() {
    const kvhost::HostRect32 empty{0, 0, 0, 0};
    SetInRect(empty);
    SetOutRect(empty);
    SetMaskRect(empty);
}
