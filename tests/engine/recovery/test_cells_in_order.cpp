// The parallel cell walk gives what a walk of one cell after another gives,
// whatever the number of workers, also when the colour buffer is the
// picture itself (each cell then reads what the ones before it wrote).
#include <gtest/gtest.h>

#include <omp.h>

#include "cfmatting/partial_pixels.h"
#include "cfmatting/recover_cells_in_order.h"
#include "cfmatting/recover_foreground_rect.h"
#include "cfmatting/recovery_cells.h"
#include "core/progress_stack.h"
#include "kvivarnel.h"
#include "recovery_fixture.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

class RestoreThreads {
public:
    RestoreThreads() : saved_(omp_get_max_threads()) {}
    ~RestoreThreads() { omp_set_num_threads(saved_); }

private:
    int saved_;
};

TEST(CellsInOrder, SameColoursAndReportsForAnyWorkerCount) {
    RestoreThreads restore;
    // 240 x 200 with 100-pixel cells: 3 x 2 cells, all holding band.
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::TwoColour, 240, 200, 3, 21);
    rectest::Planes start = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(start, c);

    rectest::Planes ref = start;
    RecordingProgress want;
    ASSERT_EQ(rectest::referenceGridRecovery(ref, &RecordingProgress::callback, &want), 1);

    for (int workers : {1, 2, 5}) {
        omp_set_num_threads(workers);
        rectest::Planes mine = start;
        RecordingProgress got;
        KVPSStructMsk2 r = rectest::recordOver(mine);
        r.progress = &RecordingProgress::callback;
        r.progressUser = &got;
        ASSERT_EQ(kvRecoverDuringComputeOnly(&r), 1);
        EXPECT_TRUE(mine.colour == ref.colour) << workers << " workers";
        EXPECT_EQ(got.doneValues(), want.doneValues()) << workers << " workers";
    }
}

// Batches end at a byte budget: from one cell a batch to all at once.
TEST(CellsInOrder, SameColoursForAnyBatchSize) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::Hair, 250, 230, 3, 17);
    rectest::Planes start = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(start, c);
    std::vector<RecoveryCell> cells;
    for (const cv::Rect& r : cellGrid(c.width, c.height, 100))
        cells.push_back({r, numCompPixelsRecoverComputeOnly(start.trimapMat()(r)) != 0});

    rectest::Planes ref = start;
    progressStackReset(nullptr, nullptr);
    cv::Mat refColour = ref.colourMat();
    for (const RecoveryCell& cell : cells)
        if (cell.partial) recoverForegroundRect(cell.rect, ref.imageMat(), ref.trimapMat(), refColour);

    for (size_t budget : {size_t(0), size_t(150000), kCellBatchBytes}) {
        rectest::Planes mine = start;
        cv::Mat colour = mine.colourMat();
        recoverCellsInOrder(cells, mine.imageMat(), mine.trimapMat(), colour, CellProgress{}, budget);
        EXPECT_TRUE(mine.colour == ref.colour) << "budget " << budget;
    }
}

TEST(CellsInOrder, ColourBufferSharedWithThePicture) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 240, 200, 3, 13);
    rectest::Planes mine = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(mine, c);
    rectest::Planes ref = mine;

    KVPSStructMsk2 r = rectest::recordOver(mine);
    r.colour = r.image;
    ASSERT_EQ(kvRecoverDuringComputeOnly(&r), 1);

    rectest::referenceGridRecovery(ref.imageMat(), ref.trimapMat(), ref.imageMat(), nullptr, nullptr);
    EXPECT_TRUE(mine.image == ref.image);
    EXPECT_NE(mine.image, rectest::planesOf(c).image);
}

}  // namespace
