#include "ipc/kv_ipc_editor_exchange.h"

#include "ipc/kv_ipc_codes.h"
#include "ipc/kv_ipc_params.h"
#include "ipc/kv_ipc_verify.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {
constexpr int kExitDone = 0;
constexpr int kExitFailed = -1;
constexpr auto kLockRetryPause = std::chrono::milliseconds(1);

constexpr const char* kBegin = "begin";
constexpr const char* kTitleVerifyFailed = "IPC Memory Verify Failed";
constexpr const char* kTitleVerifyFailedAfter = "IPC Memory Verify Failed after processing";
constexpr const char* kTitleUnknownException = "Unknown Exception from GUI";
constexpr const char* kTitleNoParameters = "IPC Parameters Not Available";
constexpr const char* kMessageVerifyFailed = "IPC memory verify fail";
constexpr const char* kMessageVerifyFailedAfter = "IPC memory verify fail after processing";
constexpr const char* kMessageRecordMismatch = "IPC record does not fit its segments";
constexpr const char* kMessageSegmentShrunk = "IPC segment file cut short by another process";
constexpr const char* kMessageUnknownResult = "unknown error from GUI";
constexpr const char* kMessageUnknownThrow = "unknown throw from GUI";

constexpr int kWindowOk = 0;
constexpr int kWindowCancel = 1;

// The host's calls on the way out must not keep the outcome from being written.
template <class F>
void quietly(F&& call) noexcept {
    try {
        call();
    } catch (...) {}
}

// A failed release is traced and the run goes on: the plug-in reads the
// segments through its own mappings once the status is written, and it
// tries their locks with a bound of its own.
template <class T>
void unlockTraced(KvIpcEditorHost& host, CKVIPC<T>& segment, const char* name) noexcept {
    if (segment.unlock() != 0) quietly([&] { host.trace("KQ-Main(), unlock failed", name); });
}

// A lock held by another process (say a second editor) is waited for, with a
// pause between tries and an end: a holder that died never lets go.
template <class T>
void lockWithin(CKVIPC<T>& segment, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const int result = segment.tryLock();
        if (result == 0) return;
        if (result < 0) throw result;
        if (std::chrono::steady_clock::now() >= deadline) throw static_cast<int>(CKVIPC_LOCK_TIMEOUT);
        std::this_thread::sleep_for(kLockRetryPause);
    }
}

template <class T>
std::unique_ptr<CKVIPC<T>> openLocked(KvIpcEditorHost& host, const char* name, const char* what,
                                      std::chrono::milliseconds bound) {
    const std::string label = std::string("KQ-Main(), get ") + what + " from IPC";
    host.trace(label.c_str(), kBegin);
    auto segment = std::make_unique<CKVIPC<T>>(name, 0);
    lockWithin(*segment, bound);
    host.tracePointer((label + " - end").c_str(), segment->getData());
    return segment;
}

void writeError(KvIpcParams& record, const char* message) {
    kvIpcWriteMessage(record, message);
    kvIpcWriteStatus(record, KVIPC_STATUS_ERROR);
}

// Report first: the plug-in ends this process as soon as it sees the status.
int failVerified(KvIpcEditorHost& host, KvIpcParams& record, const char* title, const char* message) {
    quietly([&] { host.showErrorReport(kKvIpcReportVerifyFailed, title); });
    writeError(record, message);
    quietly([&] { host.releaseProgramObjects(); });
    return kExitFailed;
}

// A record whose file was cut short is not written (a bus error otherwise).
int failWithText(KvIpcEditorHost& host, KvIpcParamSegment& param, KvIpcParams& record, const char* text) {
    quietly([&] { host.releaseProgramObjects(); });
    if (param.mappingsWhole()) writeError(record, text);
    return kExitFailed;
}

int failUnknown(KvIpcEditorHost& host, KvIpcParamSegment& param, KvIpcParams& record) {
    quietly([&] { host.showErrorReport(kKvIpcReportUnknownException, kTitleUnknownException); });
    quietly([&] { host.releaseProgramObjects(); });
    if (param.mappingsWhole()) writeError(record, kMessageUnknownThrow);
    return kExitFailed;
}

void writeOutcome(KvIpcParams& record, const KvIpcWindowOutcome& outcome) {
    if (outcome.result == kWindowOk) {
        record.colorChanged = outcome.colorsAdjusted ? 1 : 0;
        kvIpcWriteStatus(record, KVIPC_STATUS_OK);
    } else if (outcome.result == kWindowCancel) {
        kvIpcWriteStatus(record, KVIPC_STATUS_CANCELLED);
    } else {
        writeError(record, kMessageUnknownResult);
    }
}

// A segment file cut short under its mapping would end this process with a
// bus error at the next touch: nothing of it is read or written then. When
// the record's own file is whole the error still reaches the plug-in.
int failShrunk(KvIpcEditorHost& host, KvIpcParamSegment& param, KvIpcParams& record, const char* title) {
    quietly([&] { host.showErrorReport(kKvIpcReportVerifyFailed, title); });
    if (param.mappingsWhole()) writeError(record, kMessageSegmentShrunk);
    quietly([&] { host.releaseProgramObjects(); });
    return kExitFailed;
}

bool allWhole(const KvIpcParamSegment& param, const KvIpcByteSegment& mask, const KvIpcByteSegment& argb) {
    return param.mappingsWhole() && mask.mappingsWhole() && argb.mappingsWhole();
}

KvPlanes planesOver(const KvIpcParams& sizes, KvIpcByteSegment& mask, KvIpcByteSegment& argb) {
    KvPlanes planes;
    planes.width = sizes.width;
    planes.height = sizes.height;
    planes.argb = argb.getData();
    planes.argbBytesPerLine = sizes.argbBytesPerLine;
    planes.mask = mask.getData();
    planes.maskBytesPerLine = sizes.maskBytesPerLine;
    return planes;
}

// Opening and locking the mask and the picture, the checks, the window and the
// outcome; returns the exit code with the status written. Exceptions leave.
int runWindowOverSegments(KvIpcEditorHost& host, const KvIpcExchangeOptions& options, KvIpcParamSegment& param,
                          KvIpcParams& record) {
    auto mask = openLocked<unsigned char>(host, kKvIpcMaskSegment, "Mask", options.lockWaitBound);
    auto argb = openLocked<unsigned char>(host, kKvIpcArgbSegment, "image", options.lockWaitBound);

    if (!allWhole(param, *mask, *argb)) return failShrunk(host, param, record, kTitleVerifyFailed);
    if (!memVerify(param, *mask, *argb)) {
        host.tracePointer("KQ-Main(), memVerify(), argb_p", argb->getData());
        return failVerified(host, record, kTitleVerifyFailed, kMessageVerifyFailed);
    }
    // One copy of the sizes: the window is built over what was checked.
    const KvIpcParams sizes = record;
    if (!kvIpcRecordFits(sizes, mask->elementCount(), argb->elementCount()))
        return failVerified(host, record, kTitleVerifyFailed, kMessageRecordMismatch);

    const KvIpcWindowOutcome outcome = host.runWindow(planesOver(sizes, *mask, *argb));

    if (!allWhole(param, *mask, *argb)) return failShrunk(host, param, record, kTitleVerifyFailedAfter);
    if (!memVerify(param, *mask, *argb))
        return failVerified(host, record, kTitleVerifyFailedAfter, kMessageVerifyFailedAfter);
    unlockTraced(host, *mask, "mask");
    unlockTraced(host, *argb, "image");
    writeOutcome(record, outcome);
    return kExitDone;
}

int runAndWriteOutcome(KvIpcEditorHost& host, const KvIpcExchangeOptions& options, KvIpcParamSegment& param) noexcept {
    KvIpcParams& record = *param.getData();
    try {
        return runWindowOverSegments(host, options, param, record);
    } catch (const std::runtime_error& failure) {
        return failWithText(host, param, record, failure.what());
    } catch (const std::string& text) {
        return failWithText(host, param, record, text.c_str());
    } catch (const char* text) {
        return failWithText(host, param, record, text ? text : "");
    } catch (...) {
        return failUnknown(host, param, record);
    }
}

// Without the parameter record there is nowhere to write an outcome: the
// editor was started without the plug-in, or another editor holds the record.
std::unique_ptr<KvIpcParamSegment> openParameters(KvIpcEditorHost& host, const KvIpcExchangeOptions& options) {
    try {
        return openLocked<KvIpcParams>(host, kKvIpcParamSegment, "param", options.lockWaitBound);
    } catch (...) {
        quietly([&] { host.showErrorReport(kKvIpcReportUnknownException, kTitleNoParameters); });
        quietly([&] { host.releaseProgramObjects(); });
        return nullptr;
    }
}
}  // namespace

int kvIpcRunEditorExchange(KvIpcEditorHost& host, const KvIpcExchangeOptions& options) {
    std::unique_ptr<KvIpcParamSegment> param = openParameters(host, options);
    if (!param) return kExitFailed;
    const int exitCode = runAndWriteOutcome(host, options, *param);
    if (exitCode == kExitDone) {
        unlockTraced(host, *param, "param");
        quietly([&] { host.traceNow("KQ-Main() Varnel 3 - end"); });
        quietly([&] { host.releaseProgramObjects(); });
    }
    return exitCode;
}
