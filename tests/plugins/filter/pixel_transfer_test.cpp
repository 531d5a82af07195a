// The pixel transfer functions against a hand-made host whose rows carry
// padding after the requested samples (odd amounts, so 16-bit samples sit at
// odd addresses): every request reads the served rows by the host's row
// bytes, writes each segment byte from its own sample, and never touches a
// host's padding or a segment's bytes past the picture's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/filter/filter_globals.h"
#include "plugins/filter/pixel_transfer.h"

namespace {

constexpr uint8_t kPad = 0xEE;
constexpr int kMaskPlane = 3;

// A layer of red, green, blue and transparency, served as the planes asked
// for, interleaved, each row followed by `pad` bytes of kPad. What the
// plug-in wrote into an out request goes back into the planes at the next
// request or at flush().
class PaddedHost {
public:
    PaddedHost(int width, int height, int depth, int pad) : width_(width), height_(height), pad_(pad) {
        bps_ = depth == 16 ? 2 : 1;
        for (auto& plane : planes_) plane.assign(size_t(width) * height, 0);
        record_.size = sizeof record_;
        record_.imageMode = depth == 16 ? kvhost::plugInModeRGB48 : kvhost::plugInModeRGBColor;
        record_.depth = int16_t(depth);
        record_.inLayerPlanes = record_.outLayerPlanes = 3;
        record_.supportsPadding = 1;
        record_.bigDocumentData = &big_;
        record_.advanceState = &PaddedHost::serve;
        current_ = this;
        gFilterRecord = &record_;
    }
    ~PaddedHost() {
        gFilterRecord = nullptr;
        current_ = nullptr;
    }

    uint16_t& at(int plane, int x, int y) { return planes_[plane][size_t(y) * width_ + x]; }
    void flush() { flushOut(); }
    std::vector<kvhost::HostRect32> outRequests;
    bool paddingKept = true;

private:
    static int16_t serve(kvhost::FilterRecord* r) {
        PaddedHost& h = *current_;
        h.flushOut();
        r->inData = h.fill(h.big_.inRect32, r->inLoPlane, r->inHiPlane, h.in_, &r->inRowBytes);
        r->outData = h.fill(h.big_.outRect32, r->outLoPlane, r->outHiPlane, h.out_, &r->outRowBytes);
        if (r->outData) {
            h.outRect_ = h.big_.outRect32;
            h.outLo_ = r->outLoPlane;
            h.outHi_ = r->outHiPlane;
            h.outRequests.push_back(h.outRect_);
        }
        return 0;
    }

    int rowBytes(int planes) const { return width_ * planes * bps_ + pad_; }

    uint8_t* fill(const kvhost::HostRect32& r, int lo, int hi, std::vector<uint8_t>& buffer, int32_t* rows) {
        if (r.bottom <= r.top) return nullptr;
        const int planes = hi - lo + 1;
        *rows = rowBytes(planes);
        buffer.assign(size_t(r.bottom - r.top) * *rows, kPad);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                for (int p = 0; p < planes; ++p) {
                    uint8_t* sample =
                        buffer.data() + size_t(y - r.top) * *rows + (size_t(x - r.left) * planes + p) * bps_;
                    const uint16_t v = at(lo + p, x, y);
                    if (bps_ == 2) std::memcpy(sample, &v, 2);
                    else *sample = uint8_t(v);
                }
        return buffer.data();
    }

    void flushOut() {
        if (outRect_.bottom <= outRect_.top) return;
        const kvhost::HostRect32 r = outRect_;
        outRect_ = {};
        const int planes = outHi_ - outLo_ + 1;
        const int rows = rowBytes(planes);
        for (int y = r.top; y < r.bottom; ++y) {
            const uint8_t* row = out_.data() + size_t(y - r.top) * rows;
            for (int i = width_ * planes * bps_; i < rows; ++i) paddingKept = paddingKept && row[i] == kPad;
            for (int x = r.left; x < r.right; ++x)
                for (int p = 0; p < planes; ++p) {
                    const uint8_t* sample = row + (size_t(x - r.left) * planes + p) * bps_;
                    uint16_t v = *sample;
                    if (bps_ == 2) std::memcpy(&v, sample, 2);
                    at(outLo_ + p, x, y) = v;
                }
        }
    }

    static PaddedHost* current_;
    int width_, height_, pad_, bps_;
    std::vector<uint16_t> planes_[4];
    std::vector<uint8_t> in_, out_;
    kvhost::HostRect32 outRect_{};
    int outLo_ = 0, outHi_ = 0;
    kvhost::FilterRecord record_{};
    kvhost::BigDocumentData big_{};
};
PaddedHost* PaddedHost::current_ = nullptr;

struct Layout {
    int depth, width, height, pad;
};

void PrintTo(const Layout& l, std::ostream* out) {
    *out << l.depth << "-bit " << l.width << " x " << l.height << " pad " << l.pad;
}

// Samples that differ at every pixel and plane and cover each depth's range.
uint16_t layerSample(int depth, int plane, int x, int y) {
    const int v = (x * 23 + y * 11 + plane * 70) % 256;
    return uint16_t(depth == 8 ? v : (v * 129 + plane) % 32769);
}
uint8_t editedMask(int x, int y) { return uint8_t((x * 37 + y * 13) % 256); }
uint8_t editedColour(int c, int x, int y) { return uint8_t((x * 29 + y * 7 + c * 80) % 256); }

class PixelTransferTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        const Layout l = GetParam();
        host = std::make_unique<PaddedHost>(l.width, l.height, l.depth, l.pad);
        for (int p = 0; p < 4; ++p)
            for (int y = 0; y < l.height; ++y)
                for (int x = 0; x < l.width; ++x) host->at(p, x, y) = layerSample(l.depth, p, x, y);
        rect = {0, 0, l.height, l.width};
        maskRow = (l.width + 3) / 4 * 4;
        argbRow = l.width * 4 + 4;  // a spare pixel at each row's end must stay untouched
    }
    std::unique_ptr<PaddedHost> host;
    kvhost::HostRect32 rect{};
    int maskRow = 0, argbRow = 0;
};

// Mask bytes: 8-bit 255 stays, others lose bit 0; 16-bit v >> 7, 255 at or
// above 255, else with bit 0 cleared. Colours: 8-bit copied, 16-bit
// min(v >> 7, 255), stored B, G, R, then 255.
TEST_P(PixelTransferTest, LayerIntoSegmentsByteForByte) {
    const Layout l = GetParam();
    std::vector<uint8_t> mask(size_t(l.height) * maskRow, 0), argb(size_t(l.height) * argbRow, 0);
    ASSERT_TRUE(getMaskPlane(kMaskPlane, rect, mask.data(), maskRow));
    ASSERT_TRUE(getArgbPixels(rect, argb.data(), argbRow));
    auto colourByte = [&](int plane, int x, int y) {
        const unsigned v = layerSample(l.depth, plane, x, y);
        return l.depth == 8 ? uint8_t(v) : uint8_t(std::min(v >> 7, 255u));
    };
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < maskRow; ++x) {
            uint8_t expected = 0;  // a row's alignment bytes are never written
            if (x < l.width) {
                const unsigned v = layerSample(l.depth, kMaskPlane, x, y);
                const unsigned w = l.depth == 8 ? v : v >> 7;
                expected = (l.depth == 8 ? w == 255 : w >= 255) ? 255 : uint8_t(w & 0xFE);
            }
            ASSERT_EQ(mask[size_t(y) * maskRow + x], expected) << "mask " << x << "," << y;
        }
        for (int x = 0; x <= l.width; ++x) {
            const uint8_t* pixel = &argb[size_t(y) * argbRow + size_t(x) * 4];
            const bool spare = x == l.width;
            ASSERT_EQ(pixel[0], spare ? 0 : colourByte(2, x, y)) << "blue " << x << "," << y;
            ASSERT_EQ(pixel[1], spare ? 0 : colourByte(1, x, y)) << "green " << x << "," << y;
            ASSERT_EQ(pixel[2], spare ? 0 : colourByte(0, x, y)) << "red " << x << "," << y;
            ASSERT_EQ(pixel[3], spare ? 0 : 255) << "alpha " << x << "," << y;
        }
    }
}

// Each mask byte m becomes trunc(clamp((m - 1) k + 0.45, 0, full)) in single
// precision, k = 255 / 253 (1.007905) or 32768 / 253 (129.51779).
TEST_P(PixelTransferTest, MaskBackIntoThePlaneWithinTheServedRows) {
    const Layout l = GetParam();
    std::vector<uint8_t> mask(size_t(l.height) * maskRow, 0xAB);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) mask[size_t(y) * maskRow + x] = editedMask(x, y);
    ASSERT_TRUE(putMaskPlane(kMaskPlane, rect, mask.data(), maskRow));
    host->flush();
    EXPECT_TRUE(host->paddingKept);
    const float k = l.depth == 8 ? 1.007905f : 129.51779f;
    const float full = l.depth == 8 ? 255.0f : 32768.0f;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const float v = float(int(editedMask(x, y)) - 1) * k + 0.45f;
            const auto expected = uint16_t(v < 0.0f ? 0.0f : v > full ? full : v);
            ASSERT_EQ(host->at(kMaskPlane, x, y), expected) << x << "," << y << " m " << int(editedMask(x, y));
            ASSERT_EQ(host->at(0, x, y), layerSample(l.depth, 0, x, y));
        }
}

// Bands of max(1, height / 16) rows; with t the mask byte, t below 5 or above
// 250 keeps the layer's sample, else w = t / 32 below 32, (255 - t) / 32
// above 223, 1 between, and the sample becomes trunc(seg w + in (1 - w)),
// seg the segment's byte (times 128 on 16-bit layers).
TEST_P(PixelTransferTest, ColoursBackInBandsWithinTheServedRows) {
    const Layout l = GetParam();
    std::vector<uint8_t> mask(size_t(l.height) * maskRow, 0), argb(size_t(l.height) * argbRow, 0);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            mask[size_t(y) * maskRow + x] = editedMask(x, y);
            for (int c = 0; c < 3; ++c) argb[size_t(y) * argbRow + size_t(x) * 4 + 2 - c] = editedColour(c, x, y);
        }
    ASSERT_TRUE(saveAOutPlane(rect, argb.data(), argbRow, 4, mask.data(), maskRow));
    host->flush();
    EXPECT_TRUE(host->paddingKept);
    const int band = std::max(1, l.height / 16);
    ASSERT_EQ(host->outRequests.size(), size_t((l.height + band - 1) / band));
    for (size_t i = 0; i < host->outRequests.size(); ++i) {
        EXPECT_EQ(host->outRequests[i].top, int(i) * band);
        EXPECT_EQ(host->outRequests[i].bottom, std::min(int(i + 1) * band, l.height));
    }
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const int t = editedMask(x, y);
            for (int c = 0; c < 3; ++c) {
                const uint16_t in = layerSample(l.depth, c, x, y);
                uint16_t expected = in;
                if (t >= 5 && t <= 250) {
                    const float w = t < 32 ? float(t) / 32.0f : t > 223 ? float(255 - t) / 32.0f : 1.0f;
                    const float seg = float(editedColour(c, x, y)) * (l.depth == 16 ? 128.0f : 1.0f);
                    expected = uint16_t(seg * w + float(in) * (1.0f - w));
                }
                ASSERT_EQ(host->at(c, x, y), expected) << x << "," << y << " channel " << c << " mask " << t;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PixelTransferTest,
                         ::testing::Values(Layout{8, 5, 3, 0}, Layout{8, 7, 40, 3}, Layout{8, 13, 100, 1},
                                           Layout{16, 5, 3, 0}, Layout{16, 7, 40, 3}, Layout{16, 13, 100, 5}),
                         [](const auto& info) {
                             const Layout& l = info.param;
                             return std::to_string(l.depth) + "bit_" + std::to_string(l.width) + "x" +
                                    std::to_string(l.height) + "_pad" + std::to_string(l.pad);
                         });

}  // namespace
