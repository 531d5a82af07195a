// The editor's side of the exchange over segment files a hostile or broken
// peer wrote: any header (count, lock word, owner), any record, data files
// of any length, files missing, and a file cut short while the window is up.
// The window walks every pixel the record describes; each must lie inside
// the files the peer wrote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ipc/kv_ipc_editor_exchange.h"
#include "ipc/kv_ipc_info_header.h"
#include "ipc/kv_ipc_params.h"
#include "ipc/kv_ipc_segment_dir.h"

namespace {

// Smaller than some plausible records need: 40 by 40 pixels of four bytes take 6400, so a
// believable record can still describe more than its file holds.
constexpr size_t kMaxPlaneBytes = 4096;

struct SegmentFiles {
    std::string name;
    size_t dataBytes = 0;  // as written, before any cut
};

// Aborts on a failed or partial write, since the caller's bounds rest on the file having exactly
// this length.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    close(fd);
}

// Mostly a plausible value, now and then anything.
uint64_t countFor(FuzzedDataProvider& in, size_t elements) {
    // Draws 3 to 7 give the true count, so a wrong one stays the exception and most runs get past
    // this field.
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: return in.ConsumeIntegral<uint64_t>();
    case 1: return elements + 1;
    case 2: return 0;
    default: return elements;
    }
}

std::vector<uint8_t> headerFor(FuzzedDataProvider& in, size_t elements) {
    KvIpcInfoHeader header{};
    header.elementCount = countFor(in, elements);
    // About one header in eight carries arbitrary lock fields; the others describe a free lock
    // with no owner.
    const bool held = in.ConsumeIntegralInRange(0, 7) == 0;
    header.lockWord = held ? in.ConsumeIntegral<uint32_t>() : 0;
    header.recursionCount = held ? in.ConsumeIntegral<uint32_t>() : 0;
    header.ownerThread = held ? in.ConsumeIntegral<uint32_t>() : kKvIpcNoOwner;
    std::vector<uint8_t> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    // A header file of another length now and then.
    if (in.ConsumeIntegralInRange(0, 15) == 0) bytes.resize(in.ConsumeIntegralInRange<size_t>(0, 40));
    return bytes;
}

// Elements, then the trailer: eights, or the peer's own bytes.
std::vector<uint8_t> dataFor(FuzzedDataProvider& in, size_t elementBytes) {
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(elementBytes);
    // ConsumeBytes returns fewer bytes once the input runs out; padding keeps the element part at
    // its full length.
    bytes.resize(elementBytes, 255);
    for (size_t i = 0; i < kKvIpcTrailerBytes; ++i) bytes.push_back(in.ConsumeIntegralInRange(0, 15) == 0 ? 7 : 8);
    // The new length may cut into the trailer or the elements, or add up to eight zero bytes at
    // the end.
    if (in.ConsumeIntegralInRange(0, 15) == 0) bytes.resize(in.ConsumeIntegralInRange<size_t>(0, bytes.size() + 8));
    return bytes;
}

KvIpcParams recordFor(FuzzedDataProvider& in) {
    KvIpcParams record{};
    record.status = KVIPC_STATUS_RUNNING;
    const bool plausible = in.ConsumeBool();
    record.width = plausible ? in.ConsumeIntegralInRange(1, 40) : in.ConsumeIntegral<int32_t>();
    record.height = plausible ? in.ConsumeIntegralInRange(1, 40) : in.ConsumeIntegral<int32_t>();
    // Up to two bytes either side of a tight row: width 10 gives 38 to 42, so steps too short for
    // the row occur as well.
    record.argbBytesPerLine =
        plausible ? record.width * 4 + in.ConsumeIntegralInRange(-2, 2) : in.ConsumeIntegral<int32_t>();
    // The width is first rounded up to a multiple of four: 10 becomes 12, then anything from 10 to
    // 14.
    record.maskBytesPerLine =
        plausible ? (record.width + 3) / 4 * 4 + in.ConsumeIntegralInRange(-2, 2) : in.ConsumeIntegral<int32_t>();
    // Any byte may occur, so the text need not contain a terminating zero.
    for (char& c : record.message) c = char(in.ConsumeIntegral<uint8_t>());
    return record;
}

// Takes the window's place in the exchange. runWindow checks the planes it is given against the
// sizes written, touches every pixel, may then shorten a file, and ends by returning or throwing.
// The sizes leave out the trailers and date from before the cut, so they hold for the walk but not
// afterwards.
class WalkingHost : public KvIpcEditorHost {
public:
    WalkingHost(FuzzedDataProvider& in, size_t maskBytes, size_t argbBytes, std::string cutPath, off_t cutLength)
        : in_(in), maskBytes_(maskBytes), argbBytes_(argbBytes), cutPath_(std::move(cutPath)), cutLength_(cutLength) {}

    void trace(const char*, const char*) override {}
    void tracePointer(const char*, const void*) override {}
    void traceNow(const char*) override {}
    void showErrorReport(int, const char*) override {}
    void releaseProgramObjects() override {}

    KvIpcWindowOutcome runWindow(const KvPlanes& p) override {
        // Every byte the window may touch lies inside what the peer wrote.
        const int64_t maskEnd = int64_t(p.height - 1) * p.maskBytesPerLine + p.width;
        // The last row needs only its pixels, not a whole step: height 3, step 42 and width 10 end
        // at 2 * 42 + 40 = 124. The products are 64-bit so that large sizes do not wrap in int.
        const int64_t argbEnd = int64_t(p.height - 1) * p.argbBytesPerLine + int64_t(p.width) * 4;
        if (p.width <= 0 || p.height <= 0 || maskEnd > int64_t(maskBytes_) || argbEnd > int64_t(argbBytes_))
            std::abort();
        unsigned sum = 0;
        for (int y = 0; y < p.height; ++y) {
            unsigned char* mask = p.mask + int64_t(y) * p.maskBytesPerLine;
            const unsigned char* argb = p.argb + int64_t(y) * p.argbBytesPerLine;
            for (int x = 0; x < p.width; ++x) {
                // The sum feeds the outcome below, so the reads are not without effect. The write
                // on the next line also needs the mask to be writable.
                sum += argb[4 * x] + argb[4 * x + 3];
                mask[x] = uint8_t(mask[x] ^ 1);
            }
        }
        // The peer cuts a file short (a segment it never made stays missing).
        if (!cutPath_.empty()) (void)truncate(cutPath_.c_str(), cutLength_);
        // The exchange has to absorb both a standard exception with a long message and a thrown
        // int; nothing in the fuzz target catches them, so an escape ends the run as a crash.
        switch (in_.ConsumeIntegralInRange(0, 5)) {
        case 0: throw std::runtime_error(std::string(300, 'x'));
        case 1: throw 42;
        default: return KvIpcWindowOutcome{in_.ConsumeIntegralInRange(-1, 2), sum % 2 == 0};
        }
    }

private:
    // Held by reference so that the window goes on drawing where the caller stopped; the provider
    // must outlive the host.
    FuzzedDataProvider& in_;
    size_t maskBytes_;
    size_t argbBytes_;
    std::string cutPath_;
    off_t cutLength_;
};

}  // namespace

std::string gFolder;

// The error_code form reports a failed removal without throwing, as an exception leaving an atexit
// handler would terminate the process.
void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

// libFuzzer calls this once before the first input, so the folder and the environment are in place
// before any run asks for the segment directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/kv_fuzz_ipc_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    gFolder = folder;
    std::atexit(removeFolder);
    setenv("TMP", folder, 1);
    setenv("USERNAME", "fuzzer", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string folder = createSegmentDir() + "/";

    const KvIpcParams record = recordFor(in);
    std::vector<uint8_t> recordBytes(sizeof record);
    std::memcpy(recordBytes.data(), &record, sizeof record);
    const size_t maskElements = in.ConsumeIntegralInRange<size_t>(0, kMaxPlaneBytes);
    const size_t argbElements = in.ConsumeIntegralInRange<size_t>(0, kMaxPlaneBytes);

    const std::string names[] = {kKvIpcParamSegment, kKvIpcMaskSegment, kKvIpcArgbSegment};
    const size_t elements[] = {1, maskElements, argbElements};
    size_t written[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // Runs share one folder, so the previous run's files must go first, or a segment skipped
        // below would still be there.
        unlink((folder + names[i]).c_str());
        unlink((folder + names[i] + kKvIpcInfoSuffix).c_str());
        if (in.ConsumeIntegralInRange(0, 31) == 0) continue;  // a segment the peer never made
        writeFile(folder + names[i] + kKvIpcInfoSuffix, headerFor(in, elements[i]));
        std::vector<uint8_t> bytes;
        if (i == 0) {
            bytes = recordBytes;
            // Unlike the plane trailers, this one begins with kKvIpcFilterParamsSpill zero bytes
            // before the eights.
            for (size_t k = 0; k < kKvIpcTrailerBytes; ++k) bytes.push_back(k < kKvIpcFilterParamsSpill ? 0 : 8);
            if (in.ConsumeIntegralInRange(0, 15) == 0) bytes.resize(in.ConsumeIntegralInRange<size_t>(0, 400));
        } else {
            bytes = dataFor(in, elements[i]);
        }
        // Taken after any resize, because the bounds depend on the length on disk and not on the
        // announced count.
        written[i] = bytes.size();
        writeFile(folder + names[i], bytes);
    }

    std::string cutPath;
    off_t cutLength = 0;
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
        const int which = in.ConsumeIntegralInRange(0, 5);
        // 0 to 2 choose a data file and 3 to 5 an info file: 4 is the mask's, since 4 % 3 is 1.
        cutPath = folder + names[which % 3] + (which >= 3 ? kKvIpcInfoSuffix : "");
        cutLength = in.ConsumeIntegralInRange<off_t>(0, 64);
    }
    // What lies before each trailer: the window may use no more than that.
    const size_t maskUsable = written[1] >= kKvIpcTrailerBytes ? written[1] - kKvIpcTrailerBytes : 0;
    // A file shorter than its trailer has nothing usable; the plain subtraction would wrap to a
    // huge size.
    const size_t argbUsable = written[2] >= kKvIpcTrailerBytes ? written[2] - kKvIpcTrailerBytes : 0;
    WalkingHost host(in, maskUsable, argbUsable, cutPath, cutLength);
    KvIpcExchangeOptions options;
    // No live peer will release a lock written as held, so waiting would only slow the run.
    options.lockWaitBound = std::chrono::milliseconds(0);
    kvIpcRunEditorExchange(host, options);
    return 0;
}
