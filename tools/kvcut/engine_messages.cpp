/*
 * Maps the compute's integer result to advice for the user. Codes come from two places: the
 * engine's header, and the solver's own numbers, which are repeated here as constants and must
 * stay equal to what the solver throws. cutOut calls this only for results other than KV_OK;
 * success has no sentence of its own and would fall to the default.
 */
#include "engine_messages.h"

#include "kvivarnel.h"

namespace kvcut {
namespace {

// Thrown inside the engine and returned unchanged by the compute.
constexpr int kSolverAnalysisFailed = 121, kSolverFactorFailed = 122, kSolverSolveFailed = 123,
              kSolverOutOfMemory = 125;

}  // namespace

std::string engineResultMessage(int result) {
    switch (result) {
    case KV_ERR_NOT_ENOUGH_MARKS:
        return "the compute found too few marks at its working resolution: it needs KEEP (white) and CUT "
               "(black) pixels and at least 3 COMPUTE (grey) pixels; on a small picture paint larger marks or "
               "leave out --lower";
    case KV_ERR_OUT_OF_MEMORY:
        return "the picture is too large to compute on this machine; try a smaller picture or a narrower "
               "COMPUTE band";
    case KV_ERR_FAILURE:
        return "the compute ran out of memory or failed; close other programs or try a smaller picture "
               "(--verbose shows the engine's trace)";
    case KV_ERR_RECOVERY_FAILED: return "the colour recovery failed; run without --recover for the matte alone";
    case ENGINE_THROW_IMAGE_ALLOC: return "not enough memory for the compute's working images; try a smaller picture";
    case ENGINE_THROW_GUARD_ROW:
        return "the compute stopped on an internal fault (its working memory was overwritten); please "
               "report it with the --verbose output";
    case kSolverOutOfMemory:
        return "the equation solver ran out of memory; try a smaller picture or a narrower COMPUTE band";
    // Analysis, factoring and solving share one sentence, since the user's remedy is the same; the
    // code in it (121, 122 or 123) still tells which step failed.
    case kSolverAnalysisFailed:
    case kSolverFactorFailed:
    case kSolverSolveFailed:
        return "the equation solver could not solve this picture (code " + std::to_string(result) +
               "); try --lower or a different COMPUTE band";
    // Keeps the number visible for codes without a sentence.
    default: return "the compute failed with code " + std::to_string(result);
    }
}

}  // namespace kvcut
