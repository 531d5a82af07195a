/*
 * Walks a KD tree and runs the cell recovery on a widened window around each leaf of the requested
 * pass. The window's colours and trimap bytes are packed into a temporary picture, while the
 * record's trimap and colour pointers lead straight into the tiler's buffers. Any result other
 * than 1 ends the walk and is handed up through the recursion.
 */
#include <algorithm>
#include <vector>

#include "cfmatting/recover_cell.h"
#include "core/progress_stack.h"
#include "kv_recover.h"
#include "legacy/kdrecovery/kd_recovery.h"

namespace {

constexpr int kColourBytes = 4;
constexpr int kCellSuccess = 1;

// A leaf with a corner outside the region is passed over, as is one of the other pass; the walk
// counts both as success.
bool isProcessedLeaf(const KDNode& n, int width, int height, int pass) {
    if (n.x0 < 0 || n.x1 < 0 || n.y0 < 0 || n.y1 < 0) return false;
    if (n.x0 >= width || n.x1 >= width || n.y0 >= height || n.y1 >= height) return false;
    return n.pass == pass;
}

// B, G, R of the window with the trimap byte as the fourth byte.
std::vector<uchar> windowPicture(const KDRecoveryTiler& t, const LeafWindow& w) {
    std::vector<uchar> work(size_t(w.width()) * w.height() * kColourBytes);
    for (int y = 0; y < w.height(); ++y) {
        uchar* out = work.data() + size_t(y) * w.width() * kColourBytes;
        const ptrdiff_t planeRow = ptrdiff_t(w.y0 + y) * t.planeStep + w.x0;
        const uchar* trimap = t.alpha + ptrdiff_t(w.y0 + y) * t.alphaStep + w.x0;
        for (int x = 0; x < w.width(); ++x) {
            for (int c = 0; c < 3; ++c) out[kColourBytes * x + c] = t.planes[c][planeRow + x];
            out[kColourBytes * x + 3] = trimap[x];
        }
    }
    return work;
}

int recoverLeaf(KDRecoveryTiler& t, const KDNode& leaf) {
    const LeafWindow w = leafWindow(leaf, t.width, t.height);
    std::vector<uchar> work = windowPicture(t, w);
    KVPSStructMsk2 rec{};
    rec.image = work.data();
    rec.imageStep = w.width() * kColourBytes;
    // Pointers move to the window's top-left corner but keep the full buffers' steps, so the
    // window's rows still line up.
    rec.trimap = t.alpha + ptrdiff_t(w.y0) * t.alphaStep + w.x0;
    rec.trimapStep = t.alphaStep;
    rec.colour = t.colour + ptrdiff_t(w.y0) * t.colourStep + ptrdiff_t(w.x0) * kColourBytes;
    rec.colourStep = t.colourStep;
    rec.width = rec.roiWidth = w.width();
    rec.height = rec.roiHeight = w.height();
    // Each leaf is one step of this walk's own progress: the export would
    // report through the leaf's record instead.
    const int result = recoverForegroundCellInCall(&rec);
    progressStackTick();
    return result;
}

}  // namespace

LeafWindow leafWindow(const KDNode& n, int width, int height) {
    // Half the leaf's size, truncated, goes on each side: a leaf from x 10 to 14 is 5 wide, so bx
    // is 2 and the window runs from 8 to 16 unless the region's edge cuts it.
    const int bx = int(0.5 * double(n.x1 - n.x0 + 1));
    const int by = int(0.5 * double(n.y1 - n.y0 + 1));
    return {std::max(0, n.x0 - bx), std::min(width - 1, n.x1 + bx), std::max(0, n.y0 - by),
            std::min(height - 1, n.y1 + by)};
}

int recoverForegroundKDLeaf(KDRecoveryTiler* tiler, KDNode* node, int pass) {
    if (!node) return kCellSuccess;
    // A left child alone marks an inner node; a null right child simply returns success.
    if (node->left) {
        const int left = recoverForegroundKDLeaf(tiler, node->left, pass);
        if (left != kCellSuccess) return left;
        return recoverForegroundKDLeaf(tiler, node->right, pass);
    }
    if (!isProcessedLeaf(*node, tiler->width, tiler->height, pass)) return kCellSuccess;
    // A failed cell stops the walk and its code travels on.
    return recoverLeaf(*tiler, *node);
}
