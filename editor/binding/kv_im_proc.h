// The engine binding: loads the engine library by file name, resolves the
// exports the editor calls, holds the editor's engine state bytes and wraps
// the two long-running calls (compute and colour recovery).
#pragma once
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <stdexcept>

#include "binding/kv_engine_exports.h"
#include "binding/kv_progress_sink.h"

class QLibrary;

// A failure the editor reports by its text.
class KvTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Result codes of the two wrappers.
enum KvProcResult {
    KVPROC_OK = 0,
    KVPROC_OTHER = 1,
    KVPROC_FEW_MARKS = 3,
    KVPROC_TOO_LARGE = 6,
    KVPROC_ENGINE_FAILURE = 7,
    KVPROC_RECOVERY_ZERO = 8,
};

class KvImProc : public KvEngineExports {
public:
    // Loads "kvivarnel40" from the program's folder first, then by the
    // platform's search rules. Throws KvTextError when the library or an
    // export is missing.
    KvImProc();
    // Loads the engine from this file only.
    explicit KvImProc(const QString& libraryPath);
    // Binds a table of resolved exports (tests, other hosts); the same
    // checks as above.
    explicit KvImProc(const KvEngineExports& exports);
    ~KvImProc();
    KvImProc(const KvImProc&) = delete;
    KvImProc& operator=(const KvImProc&) = delete;

    // The compute. rect is in, and on success the region the engine
    // computed (it may have grown it). picture and colour are 32-bit ARGB
    // images of one size, trimap and marks 8-bit images of that size.
    // colour may be null where the compute writes no colours: the high
    // quality compute without colour recovery.
    int keepCutToAlpha(QRect& rect, QImage& picture, QImage& trimap, QImage* colour, QImage& marks,
                       KvProgressSink* window, bool region, unsigned char recoverColours, int mergeMode);
    // The colour recovery into colour. rect is in only.
    int recoverForeground(QRect& rect, QImage& picture, QImage& trimap, QImage& colour, KvProgressSink* window,
                          bool region, bool duringCompute);

    // State read and written by the main window.
    unsigned char computed = 0;
    unsigned char highQuality = 1;
    unsigned char levelHi = 255;
    unsigned char levelLo = 0;

private:
    explicit KvImProc(std::unique_ptr<QLibrary> library);
    void bind(const KvEngineExports& exports);
    std::unique_ptr<QLibrary> library_;
};

// The editor's progress callback: user is a KvProgressSink.
int progressCallback(int done, int total, void* user);

// The program-wide binding that main creates; null before and after.
KvImProc* kvImProc();
void setKvImProc(KvImProc* proc);
