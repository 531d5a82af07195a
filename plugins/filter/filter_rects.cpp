#include "plugins/filter/filter_rects.h"

#include "plugins/filter/filter_globals.h"

namespace {

bool uses32Bits() {
    return gFilterRecord->bigDocumentData && gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates;
}

kvhost::HostRect16 narrow(const kvhost::HostRect32& r) {
    return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

}  // namespace

kvhost::HostRect32 GetFilterRect() {
    if (uses32Bits()) return gFilterRecord->bigDocumentData->filterRect32;
    const kvhost::HostRect16& r = gFilterRecord->filterRect;
    return {r.top, r.left, r.bottom, r.right};
}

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
