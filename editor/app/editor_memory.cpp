/*
 * Estimates the bytes an open picture needs from its size alone and compares them with what the
 * machine and the process limits allow. The estimate adds up colour planes of four bytes a pixel
 * and padded byte planes; the bound is the smaller of two system figures, each of which counts as
 * unbounded when it cannot be read. The check throws before the caller allocates.
 */
#include "app/editor_memory.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

#include "binding/kv_im_proc.h"

namespace {

constexpr qint64 kArgbBytesPerPixel = 4;
constexpr int kPlaneRowAlignment = 4;
// The window splits into at most four views, each with its display image.
constexpr qint64 kMostViews = 4;
// The undo ring at its most: its copy of the shown state and steps that
// each changed the whole mask, one of them being recorded.
constexpr qint64 kUndoSlots = 8;
constexpr qint64 kMiB = 1024 * 1024;

qint64 argbPlane(QSize size) { return kArgbBytesPerPixel * size.width() * qint64(size.height()); }

// Rounds the width up to a multiple of 4: a width of 5 gives (5 + 3) / 4 * 4 = 8 bytes a row.
qint64 bytePlane(QSize size) {
    const qint64 row = (qint64(size.width()) + kPlaneRowAlignment - 1) / kPlaneRowAlignment * kPlaneRowAlignment;
    return row * size.height();
}

qint64 physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : std::numeric_limits<qint64>::max();
}

// The first field of statm is the total program size in pages. On failure the result is 0, so the
// whole cap counts as free.
qint64 addressSpaceInUse() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// What the soft address-space limit leaves, or no bound without one.
qint64 addressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<qint64>::max();
    // rlim_t is unsigned: a cap above the qint64 range is clamped first, or the cast could turn it
    // negative.
    const qint64 cap = limit.rlim_cur > rlim_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                   : qint64(limit.rlim_cur);
    return std::max<qint64>(0, cap - addressSpaceInUse());
}

}  // namespace

// For 4000 x 3000 a colour plane is 48,000,000 bytes and a byte plane 12,000,000, so the need is
// 48 + 192 + 12 + 96 = 348 million; an editor that owns the picture and mask adds 60 million.
qint64 editorMemoryNeed(QSize size, KvPlaneOwner owner) {
    if (size.width() <= 0 || size.height() <= 0) return 0;
    const qint64 argb = argbPlane(size);
    const qint64 plane = bytePlane(size);
    qint64 need = argb + kMostViews * argb + plane + kUndoSlots * plane;
    if (owner == KvPlaneOwner::Editor) need += argb + plane;
    return need;
}

qint64 editorMemoryLimit() { return std::min(physicalMemory() / 2, addressSpaceLeft()); }

void requireEditorMemory(QSize size, KvPlaneOwner owner, qint64 limit) {
    const qint64 need = editorMemoryNeed(size, owner);
    if (need <= limit) return;
    // The need is rounded up and the limit down, so the message always shows a need larger than
    // the limit, even when they differ by one byte.
    const QString text = QStringLiteral(
                             "Error: editing a picture of %1 x %2 pixels needs %3 MB of memory; "
                             "this computer allows the editor %4 MB.")
                             .arg(size.width())
                             .arg(size.height())
                             .arg((need + kMiB - 1) / kMiB)
                             .arg(std::max<qint64>(0, limit) / kMiB);
    throw KvTextError(text.toStdString());
}
