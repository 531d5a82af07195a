// The filter plug-in's round trip through the shared segments at 12 and 48
// megapixels: the layer copied into fresh segments (mask and picture), the
// mask and the colours written back, each beside the cost of first touching
// the same number of fresh bytes. The host is a minimal record whose
// requests point into planes it made beforehand, so only the plug-in's own
// work is timed; the segments are fresh shared mappings each time, as a run's
// segments are.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "plugins/filter/filter_globals.h"
#include "plugins/filter/pixel_transfer.h"

namespace {

constexpr int kMaskPlane = 3;

// 4000 x 3000 or 8000 x 6000.
struct Size {
    int width, height;
};
Size sizeOf(int64_t megapixels) { return megapixels == 48 ? Size{8000, 6000} : Size{4000, 3000}; }

int maskRowBytes(int width) { return (width + 3) / 4 * 4; }

// Fresh shared memory, unmapped at the end of the scope.
class FreshMapping {
public:
    explicit FreshMapping(size_t bytes) : bytes_(bytes) {
        data_ = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (data_ == MAP_FAILED) throw std::runtime_error("mmap");
    }
    ~FreshMapping() { munmap(data_, bytes_); }
    FreshMapping(const FreshMapping&) = delete;
    FreshMapping& operator=(const FreshMapping&) = delete;
    uint8_t* data() { return static_cast<uint8_t*>(data_); }

private:
    void* data_;
    size_t bytes_;
};

// A layer of four planes (red, green, blue, transparency) kept as the host
// serves them: one plane alone, or the three colours interleaved.
class MinimalHost {
public:
    MinimalHost(Size size, bool sixteenBit) : size_(size), bps_(sixteenBit ? 2 : 1) {
        const size_t samples = size_t(size.width) * size.height;
        for (int p = 0; p < 4; ++p) {
            planes_[p].resize(samples * bps_);
            for (size_t i = 0; i < planes_[p].size(); ++i) planes_[p][i] = uint8_t(i * 7 + p * 31);
        }
        colours_.resize(samples * 3 * bps_);
        for (size_t i = 0; i < colours_.size(); ++i) colours_[i] = uint8_t(i * 5);
        out_.assign(samples * 3 * bps_, 1);
        record_.size = sizeof record_;
        record_.imageMode = sixteenBit ? kvhost::plugInModeRGB48 : kvhost::plugInModeRGBColor;
        record_.depth = int16_t(sixteenBit ? 16 : 8);
        record_.imageSize = big_.imageSize32 = {size.height, size.width};
        big_.filterRect32 = rect();
        record_.bigDocumentData = &big_;
        record_.inLayerPlanes = record_.outLayerPlanes = 3;
        record_.inTransparencyMask = record_.outTransparencyMask = 1;
        record_.advanceState = &MinimalHost::serve;
        host_ = this;
        gFilterRecord = &record_;
    }
    kvhost::HostRect32 rect() const { return {0, 0, size_.height, size_.width}; }

private:
    static int16_t serve(kvhost::FilterRecord* r) {
        MinimalHost& h = *host_;
        r->inData = h.rows(h.big_.inRect32, r->inLoPlane, r->inHiPlane, &r->inRowBytes, false);
        r->outData = h.rows(h.big_.outRect32, r->outLoPlane, r->outHiPlane, &r->outRowBytes, true);
        return 0;
    }
    uint8_t* rows(const kvhost::HostRect32& rect, int lo, int hi, int32_t* rowBytes, bool out) {
        if (rect.bottom <= rect.top) return nullptr;
        const int planes = hi - lo + 1;
        *rowBytes = size_.width * planes * bps_;
        uint8_t* base = out ? out_.data() : planes == 3 ? colours_.data() : planes_[lo].data();
        return base + size_t(rect.top) * *rowBytes;
    }

    static MinimalHost* host_;
    Size size_;
    int bps_;
    std::vector<uint8_t> planes_[4];
    std::vector<uint8_t> colours_;
    std::vector<uint8_t> out_;
    kvhost::FilterRecord record_{};
    kvhost::BigDocumentData big_{};
};
MinimalHost* MinimalHost::host_ = nullptr;

// What the run does before it starts the editor: the mask plane into the
// mask segment, the colours into the picture segment as B, G, R, 255.
bool copyIntoSegments(const kvhost::HostRect32& rect, uint8_t* mask, int maskBytes, uint8_t* argb, int argbBytes) {
    return getMaskPlane(kMaskPlane, rect, mask, maskBytes) && getArgbPixels(rect, argb, argbBytes);
}

void setLabel(benchmark::State& state) {
    state.SetLabel(std::to_string(state.range(0)) + " MP, " + std::to_string(state.range(1)) + "-bit");
}

void CopyIntoSegments(benchmark::State& state) {
    const Size size = sizeOf(state.range(0));
    MinimalHost host(size, state.range(1) == 16);
    const int maskBytes = maskRowBytes(size.width), argbBytes = size.width * 4;
    for (auto _ : state) {
        FreshMapping mask(size_t(size.height) * maskBytes), argb(size_t(size.height) * argbBytes);
        if (!copyIntoSegments(host.rect(), mask.data(), maskBytes, argb.data(), argbBytes))
            state.SkipWithError("copy refused");
        benchmark::DoNotOptimize(argb.data());
    }
    setLabel(state);
}

// The same bytes as the two segments, written once into fresh memory.
void FirstTouchSegments(benchmark::State& state) {
    const Size size = sizeOf(state.range(0));
    const int maskBytes = maskRowBytes(size.width), argbBytes = size.width * 4;
    for (auto _ : state) {
        FreshMapping mask(size_t(size.height) * maskBytes), argb(size_t(size.height) * argbBytes);
        std::memset(mask.data(), 1, size_t(size.height) * maskBytes);
        std::memset(argb.data(), 1, size_t(size.height) * argbBytes);
        benchmark::DoNotOptimize(argb.data());
    }
    setLabel(state);
}

// Segments as the editor leaves them: a mask with every class of byte.
struct EditedSegments {
    EditedSegments(Size size) : maskBytes(maskRowBytes(size.width)), argbBytes(size.width * 4) {
        mask.resize(size_t(size.height) * maskBytes);
        argb.resize(size_t(size.height) * argbBytes);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < maskBytes; ++x) mask[size_t(y) * maskBytes + x] = uint8_t(x * 37 + y * 13);
        for (size_t i = 0; i < argb.size(); ++i) argb[i] = uint8_t(i * 3);
    }
    int maskBytes, argbBytes;
    std::vector<uint8_t> mask, argb;
};

void MaskBack(benchmark::State& state) {
    const Size size = sizeOf(state.range(0));
    MinimalHost host(size, state.range(1) == 16);
    EditedSegments segments(size);
    for (auto _ : state)
        if (!putMaskPlane(kMaskPlane, host.rect(), segments.mask.data(), segments.maskBytes))
            state.SkipWithError("write refused");
    setLabel(state);
}

void ColoursBack(benchmark::State& state) {
    const Size size = sizeOf(state.range(0));
    MinimalHost host(size, state.range(1) == 16);
    EditedSegments segments(size);
    for (auto _ : state)
        if (!saveAOutPlane(host.rect(), segments.argb.data(), segments.argbBytes, 4, segments.mask.data(),
                           segments.maskBytes))
            state.SkipWithError("write refused");
    setLabel(state);
}

// The bytes of the mask plane the write-back fills, written once into fresh memory.
void FirstTouchMaskPlane(benchmark::State& state) {
    const Size size = sizeOf(state.range(0));
    const size_t bytes = size_t(size.width) * size.height * (state.range(1) == 16 ? 2 : 1);
    for (auto _ : state) {
        FreshMapping plane(bytes);
        std::memset(plane.data(), 1, bytes);
        benchmark::DoNotOptimize(plane.data());
    }
    setLabel(state);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t mp : {12, 48})
        for (int64_t depth : {8, 16}) b->Args({mp, depth});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(CopyIntoSegments)->Apply(sizes);
BENCHMARK(FirstTouchSegments)->Apply(sizes);
BENCHMARK(MaskBack)->Apply(sizes);
BENCHMARK(FirstTouchMaskPlane)->Apply(sizes);
BENCHMARK(ColoursBack)->Apply(sizes);
