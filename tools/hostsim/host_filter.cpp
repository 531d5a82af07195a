// One run of the filter plug-in: its selectors in the host's order, with
// pixel requests served from the target layer through advanceState.
#include <algorithm>
#include <cstring>

#include "tools/hostsim/host.h"
#include "tools/hostsim/host_handles.h"

namespace hostsim {

// The run's filter record comes first, so advanceState finds its run from it.
struct FilterRun {
    kvhost::FilterRecord record{};
    kvhost::BigDocumentData big{};
    kvhost::DescriptorParameters descriptorParameters{};
    Host* host = nullptr;
    std::vector<uint8_t> inBuffer;
    std::vector<uint8_t> outBuffer;
    // Rectangle and planes that outBuffer was last filled for, after clipping. flushOut works from
    // these and not from the record, because by then the plug-in may have put its next request
    // into the record.
    kvhost::HostRect32 outServed{};
    int outLo = 0, outHi = -1;
    // Set when outBuffer is handed to the plug-in and cleared by flushOut, so each served buffer
    // is written back at most once.
    bool outPending = false;
};
static_assert(offsetof(FilterRun, record) == 0);

namespace {

// Stops a continue loop of a plug-in that never empties its rectangles.
constexpr int kMaxContinueCalls = 1 << 20;

// Bottom and right are exclusive, so equal edges hold no pixels. Reversed edges count as empty
// too, which keeps negative widths out of the size arithmetic.
bool isEmpty(const kvhost::HostRect32& r) { return r.bottom <= r.top || r.right <= r.left; }

kvhost::HostRect32 widen(const kvhost::HostRect16& r) { return {r.top, r.left, r.bottom, r.right}; }

// Holds only for edges up to 32767. runFilter therefore also passes the whole rectangle in 32-bit
// form through big.filterRect32.
kvhost::HostRect16 narrow(const kvhost::HostRect32& r) {
    return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// Planes of a layer as the record numbers them: colours, transparency, mask.
uint16_t* planeOf(Layer& layer, int plane) {
    if (plane == 0) return layer.red.data();
    if (plane == 1) return layer.green.data();
    if (plane == 2) return layer.blue.data();
    // Numbers after the colours depend on the layer. With transparency and a mask they are 3 and
    // 4; on a background layer there is no transparency plane, so its mask moves down to 3. Any
    // other number gives null.
    int next = 3;
    if (!layer.background) {
        if (plane == next) return layer.transparency.data();
        ++next;
    }
    if (layer.hasMask() && plane == next) return layer.mask.data();
    return nullptr;
}

struct Request {
    kvhost::HostRect32 in, out, mask;
};

// Read afresh at each call, because the 32-bit flag starts out unset and decides which set of
// rectangles counts at that moment.
Request requestOf(const FilterRun& run) {
    const kvhost::FilterRecord& r = run.record;
    if (run.big.PluginUsing32BitCoordinates) return {run.big.inRect32, run.big.outRect32, run.big.maskRect32};
    return {widen(r.inRect), widen(r.outRect), widen(r.maskRect)};
}

bool inside(const kvhost::HostRect32& r, const Document& d) {
    return r.top >= 0 && r.left >= 0 && r.bottom <= d.height && r.right <= d.width;
}

// Concerns the buffers shared with the plug-in only. Layer planes hold uint16_t samples at either
// depth, so both copy loops convert between the two.
int bytesPerSample(const Document& d) { return d.depth == 16 ? 2 : 1; }

// Writes the last served output buffer back into the target layer, if one is still pending.
// advanceStateOf calls it before it serves a new request, and runFilter once more at the end, for
// pixels written after the last advanceState. The flag is cleared first, so a buffer without a
// target layer is dropped and not retried.
void flushOut(FilterRun& run, Document& d) {
    if (!run.outPending) return;
    run.outPending = false;
    Layer* layer = d.targetLayer();
    if (!layer) return;
    const kvhost::HostRect32 r = run.outServed;
    const int planes = run.outHi - run.outLo + 1;
    const int bps = bytesPerSample(d);
    const int width = r.right - r.left;
    for (int p = 0; p < planes; ++p) {
        const int planeIndex = run.outLo + p;
        // A locked transparency plane keeps its values even when the plug-in asked for it and
        // wrote to it. The background test is needed because there plane 3 is the mask, which may
        // be written.
        if (planeIndex == 3 && !layer->background && layer->transparencyLocked) continue;
        uint16_t* plane = planeOf(*layer, planeIndex);
        if (!plane) continue;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                // Samples of one pixel lie side by side, and rows follow without padding. With
                // width 4 and 3 planes, the second plane (p = 1) of the pixel one row down and two
                // across is at (1 * 4 + 2) * 3 + 1 = 19.
                const size_t at = (size_t(y - r.top) * width + (x - r.left)) * planes + p;
                uint16_t v;
                // The buffer is an array of bytes, so a 16-bit sample is copied out with memcpy,
                // not read through a cast pointer. The index counts samples, hence the factor 2.
                if (bps == 2) std::memcpy(&v, run.outBuffer.data() + at * 2, 2);
                else v = run.outBuffer[at];
                // Samples above the document's full value are clamped, so a plug-in cannot leave
                // out-of-range values in the layer.
                plane[size_t(y) * d.width + x] = std::min<uint16_t>(v, d.fullValue());
            }
    }
}

// Copies planes lo..hi of the rectangle into an interleaved buffer.
bool fillBuffer(Document& d, const kvhost::HostRect32& r, int lo, int hi, std::vector<uint8_t>& buffer) {
    // The rectangle must already be clipped to the document, since the loops below index the
    // planes without a bounds check. A reversed plane range is refused here, before it can give a
    // zero or negative plane count.
    Layer* layer = d.targetLayer();
    if (!layer || hi < lo) return false;
    const int planes = hi - lo + 1;
    const int bps = bytesPerSample(d);
    const int width = r.right - r.left;
    // May move the buffer's storage, so a pointer handed out for an earlier request is no longer
    // valid. advanceStateOf puts the new address into the record after each fill.
    buffer.assign(size_t(width) * (r.bottom - r.top) * planes * bps, 0);
    for (int p = 0; p < planes; ++p) {
        const uint16_t* plane = planeOf(*layer, lo + p);
        // One plane the layer does not have fails the whole request; it is not served as zeros.
        if (!plane) return false;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const size_t at = (size_t(y - r.top) * width + (x - r.left)) * planes + p;
                const uint16_t v = plane[size_t(y) * d.width + x];
                if (bps == 2) std::memcpy(buffer.data() + at * 2, &v, 2);
                else buffer[at] = uint8_t(v);
            }
    }
    return true;
}

}  // namespace

// Serves the plug-in's current request: it stores the previous output, checks and clips the new
// rectangles, then fills the buffers and points the record at them. The record must be the one
// inside a FilterRun, because the cast relies on it being the first member.
int16_t advanceStateOf(kvhost::FilterRecord* record) {
    auto* run = reinterpret_cast<FilterRun*>(record);
    if (!run || !run->host) return kvhost::filterBadParameters;
    Document& d = run->host->document_;
    // Must come before the fills below. They overwrite outBuffer, and an input area that overlaps
    // the last output has to show the pixels just written.
    flushOut(*run, d);
    const Request request = requestOf(*run);
    // With this padding setting, an input or output rectangle that leaves the document is an
    // error. With other settings it is cut down to the part inside.
    const bool strict = record->inputPadding == kvhost::plugInWantsErrorOnBoundsException;
    for (const auto* r : {&request.in, &request.out})
        if (!isEmpty(*r) && !inside(*r, d) && strict) return kvhost::filterBadParameters;
    auto clip = [&](kvhost::HostRect32 r) {
        r.top = std::max(r.top, 0);
        r.left = std::max(r.left, 0);
        r.bottom = std::min(r.bottom, d.height);
        r.right = std::min(r.right, d.width);
        return r;
    };
    const int bps = bytesPerSample(d);
    // Cleared first, so that an empty rectangle leaves a null pointer and not the address of an
    // earlier buffer.
    record->inData = nullptr;
    record->outData = nullptr;
    record->maskData = nullptr;
    const kvhost::HostRect32 in = clip(request.in);
    if (!isEmpty(in)) {
        if (!fillBuffer(d, in, record->inLoPlane, record->inHiPlane, run->inBuffer)) return kvhost::filterBadParameters;
        record->inData = run->inBuffer.data();
        // Bytes from one row to the next: 10 pixels of planes 0 to 2 at 16 bits give 10 * 3 * 2 =
        // 60. It has to match the layout fillBuffer writes.
        record->inRowBytes = (in.right - in.left) * (record->inHiPlane - record->inLoPlane + 1) * bps;
    }
    const kvhost::HostRect32 out = clip(request.out);
    if (!isEmpty(out)) {
        // The output buffer starts with the layer's present pixels, so those the plug-in leaves
        // alone are written back unchanged.
        if (!fillBuffer(d, out, record->outLoPlane, record->outHiPlane, run->outBuffer))
            return kvhost::filterBadParameters;
        record->outData = run->outBuffer.data();
        record->outRowBytes = (out.right - out.left) * (record->outHiPlane - record->outLoPlane + 1) * bps;
        run->outServed = out;
        run->outLo = record->outLoPlane;
        run->outHi = record->outHiPlane;
        run->outPending = true;
    }
    return 0;
}

kvhost::HostStatus Host::runFilter(const kvhost::ActionDescriptorData* descriptor, int32_t dialogOptions,
                                   kvhost::ActionDescriptorData* result) {
    if (!filter_.entry) return kvhost::kHostEventUnknownError;
    // A full copy taken before any selector runs; it is what a run with a nonzero status is rolled
    // back to.
    const Document before = document_;
    const Layer* layer = document_.targetLayer();

    FilterRun run;
    run.host = this;
    kvhost::FilterRecord& r = run.record;
    r.size = sizeof r;
    r.handleProcs = handleProcs();
    r.imageMode = document_.depth == 16 ? kvhost::plugInModeRGB48 : kvhost::plugInModeRGBColor;
    r.depth = int16_t(document_.depth);
    r.imageSize = {document_.height, document_.width};
    const kvhost::HostRect32 whole{0, 0, document_.height, document_.width};
    r.filterRect = narrow(whole);
    run.big.imageSize32 = r.imageSize;
    run.big.filterRect32 = whole;
    r.bigDocumentData = &run.big;
    r.advanceState = advanceStateOf;
    r.maxSpace = 1 << 30;
    r.inLayerPlanes = r.outLayerPlanes = layer ? 3 : 0;
    r.inTransparencyMask = layer && !layer->background ? 1 : 0;
    // Left at 0 for locked transparency, in line with flushOut, which skips that plane.
    r.outTransparencyMask = layer && !layer->background && !layer->transparencyLocked ? 1 : 0;
    r.inLayerMasks = r.outLayerMasks = layer && layer->hasMask() ? 1 : 0;
    r.supportsPadding = 1;
    r.samplingSupport = 1;
    r.inputRate = kvhost::kFixedOne;
    r.platformData = &platform_;
    r.sSPBasic = basicSuite();
    r.descriptorParameters = &run.descriptorParameters;
    run.descriptorParameters.version = 1;
    run.descriptorParameters.playInfo = int16_t(dialogOptions);
    run.descriptorParameters.readDescriptorProcs = readDescriptorProcs();
    // The run owns this handle. The field is read again after the last selector, and whichever
    // handle is in it then gets parsed and disposed of.
    run.descriptorParameters.descriptor = descriptor ? descriptorToHandle(*descriptor) : nullptr;

    // Runs once the record is filled and before the first selector, so a change made here is seen
    // by the whole run.
    if (tamperFilterRecord) tamperFilterRecord(r);

    // The previous run is kept and put back at the end, so a run started inside another leaves the
    // outer one current again.
    FilterRun* outer = run_;
    run_ = &run;
    int16_t status = 0;
    r.parameters = filter_.parameters;
    // The parameters outlive a run in filter_.parameters. This selector is therefore called only
    // while there are none, or when each run is told to ask.
    if (!filter_.parameters || askParametersEveryRun) status = callFilter(kvhost::filterSelectorParameters, &r);
    filter_.parameters = r.parameters;
    if (status == 0 && !skipPrepare) status = callFilter(kvhost::filterSelectorPrepare, &r);
    if (status == 0) status = callFilter(kvhost::filterSelectorStart, &r);
    // The plug-in asks for another Continue by leaving a rectangle non-empty. They all start
    // empty, so if none is set by the end of Start, Continue is not called at all.
    for (int calls = 0; status == 0 && calls < kMaxContinueCalls; ++calls) {
        const Request request = requestOf(run);
        if (isEmpty(request.in) && isEmpty(request.out) && isEmpty(request.mask)) break;
        status = callFilter(kvhost::filterSelectorContinue, &r);
    }
    if (status == 0) status = callFilter(kvhost::filterSelectorFinish, &r);
    // Needs the run's buffers and must precede the rollback below; on a failed run, whatever it
    // writes is undone there.
    flushOut(run, document_);
    filter_.parameters = r.parameters;
    run_ = outer;

    kvhost::HostHandle returned = run.descriptorParameters.descriptor;
    if (status == 0 && result && returned) {
        if (auto parsed = handleToDescriptor(returned)) *result = std::move(*parsed);
    }
    disposeHandle(returned);
    if (status != 0) {
        document_ = before;  // a failed or cancelled run leaves the layer as it was
        return kvhost::HostStatus(status);
    }
    return 0;
}

}  // namespace hostsim
