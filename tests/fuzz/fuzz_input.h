// Hostile arguments for the engine's exports, drawn from the fuzzer's bytes:
// sizes small enough for many runs a second, buffers always as large as the
// sizes a call declares, every other value from the whole range.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kvivarnel.h"

namespace kvfuzz {

constexpr int kMaxSide = 40;

class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data, size) {}

    bool empty() { return p_.remaining_bytes() == 0; }
    bool flag() { return p_.ConsumeBool(); }
    int pick(int count) { return p_.ConsumeIntegralInRange(0, count - 1); }
    int side() { return p_.ConsumeIntegralInRange(0, kMaxSide); }

    // Mostly near the plane, sometimes anywhere in the int range.
    int coordinate(int extent) {
        if (flag()) return p_.ConsumeIntegral<int>();
        return p_.ConsumeIntegralInRange(-8, extent + 8);
    }
    int anyInt() { return p_.ConsumeIntegral<int>(); }
    unsigned anyUnsigned() { return p_.ConsumeIntegral<unsigned>(); }
    uint8_t byte() { return p_.ConsumeIntegral<uint8_t>(); }
    char anyChar() { return char(p_.ConsumeIntegral<uint8_t>()); }

    // Ordinary values, zero, the extremes, NaN and infinities.
    float anyFloat() {
        switch (pick(6)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return flag() ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case 2: return flag() ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
        case 3: return p_.ConsumeFloatingPoint<float>();
        default: return p_.ConsumeFloatingPointInRange<float>(-4.0f, 4.0f);
        }
    }
    double anyDouble() { return double(anyFloat()) * (flag() ? 90.0 : 1.0); }

    // A row step for rows of rowBytes: usually a little longer, sometimes
    // shorter, zero or negative, which the exports must refuse.
    int step(int rowBytes) {
        if (pick(8) == 0) return p_.ConsumeIntegralInRange(-rowBytes - 4, rowBytes);
        return rowBytes + p_.ConsumeIntegralInRange(0, 9);
    }

    // Bytes enough for `rows` rows a `step` apart of `rowBytes` each (at
    // least the larger of the step and the row), filled from the input.
    std::vector<uint8_t> plane(int step, int rowBytes, int rows) {
        const size_t stride = size_t(std::max(std::max(step, rowBytes), 0));
        std::vector<uint8_t> buffer(stride * size_t(std::max(rows, 0)) + 1);
        fill(buffer);
        return buffer;
    }
    void fill(std::vector<uint8_t>& buffer) {
        const std::vector<uint8_t> bytes = p_.ConsumeBytes<uint8_t>(buffer.size());
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = bytes.empty() ? uint8_t(i * 37) : bytes[i % bytes.size()];
    }
    // Mask bytes: marks, COMPUTE and alpha in proportions a trimap has.
    void fillMask(std::vector<uint8_t>& mask) {
        static const uint8_t kTypical[] = {255, 1, 126, 0, 254, 128, 7, 200};
        const bool random = flag();
        for (uint8_t& m : mask) m = random ? byte() : kTypical[pick(8)];
    }
    std::vector<uint8_t> bytes(size_t maxCount) {
        return p_.ConsumeBytes<uint8_t>(p_.ConsumeIntegralInRange<size_t>(0, maxCount));
    }

    // Null now and then where a pointer is expected.
    template <typename T>
    T* orNull(T* p) {
        return pick(16) == 0 ? nullptr : p;
    }

private:
    FuzzedDataProvider p_;
};

// A progress callback that goes on, asks to stop, or throws.
struct ProgressPlan {
    int mode = 0;  // 0 counts, 1 returns 0, 2 throws after a few calls
    int calls = 0;
};

inline int planProgress(int, int, void* user) {
    auto* plan = static_cast<ProgressPlan*>(user);
    ++plan->calls;
    if (plan->mode == 2 && plan->calls > 3) throw 7;
    return plan->mode == 1 ? 0 : 1;
}

// A mask record over fresh planes of w x h pixels, steps chosen by the input.
struct RecordPlanes {
    int width = 0, height = 0;
    std::vector<uint8_t> image, trimap, colour, backup;
    std::vector<uint8_t> fgRef{0, 0, 0}, bgRef{0, 0, 0};
    ProgressPlan plan;
    KVPSStructMsk2 rec{};

    explicit RecordPlanes(Input& in) {
        width = in.side();
        height = in.side();
        const bool backupIsCopy = in.flag();
        const int imageStep = in.step(width * 4), trimapStep = in.step(width), colourStep = in.step(width * 4),
                  backupStep = backupIsCopy ? trimapStep : in.step(width);
        image = in.plane(imageStep, width * 4, height);
        trimap = in.plane(trimapStep, width, height);
        in.fillMask(trimap);
        colour = in.plane(colourStep, width * 4, height);
        backup = backupIsCopy ? trimap : in.plane(backupStep, width, height);
        in.fill(fgRef);
        in.fill(bgRef);
        rec.image = in.orNull(image.data());
        rec.imageStep = imageStep;
        rec.trimap = in.orNull(trimap.data());
        rec.trimapStep = trimapStep;
        rec.colour = in.orNull(colour.data());
        rec.colourStep = colourStep;
        rec.marksBackup = in.orNull(backup.data());
        rec.marksBackupStep = backupStep;
        rec.width = width;
        rec.height = height;
        const bool whole = in.flag();
        rec.roiX = whole ? 0 : in.coordinate(width);
        rec.roiY = whole ? 0 : in.coordinate(height);
        rec.roiWidth = whole ? width : in.coordinate(width);
        rec.roiHeight = whole ? height : in.coordinate(height);
        rec.regionMode = in.pick(3) == 0 ? in.anyInt() : (in.flag() ? 4 : 0);
        rec.recoverFg = in.byte();
        plan.mode = in.pick(3);
        if (in.flag()) {
            rec.progress = &planProgress;
            rec.progressUser = &plan;
        }
        rec.fgRefColour = in.orNull(fgRef.data());
        rec.bgRefColour = in.orNull(bgRef.data());
        const bool band = in.flag();
        rec.bandX = band ? in.coordinate(width) : 0;
        rec.bandY = band ? in.coordinate(height) : 0;
        rec.bandWidth = band ? in.coordinate(width) : width;
        rec.bandHeight = band ? in.coordinate(height) : height;
        rec.mergeMode = in.pick(4) - 1;
    }
};

}  // namespace kvfuzz
