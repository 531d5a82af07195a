// kvcut: computes the soft matte of a picture from a painted trimap through
// the engine library, and writes the matte and the cut-out. `kvcut --help`
// says how to use it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine_messages.h"
#include "kvivarnel.h"
#include "options.h"
#include "output_files.h"
#include "png_writer.h"
#include "progress_line.h"
#include "quiet_stderr.h"
#include "trimap_marks.h"
#include "wait_policy.h"

namespace {

using namespace kvcut;

enum ExitCode { kExitWritten = 0, kExitBadInput = 1, kExitUsage = 2, kExitComputeFailed = 3, kExitNotWritten = 4 };

// Smaller pictures hold too few pixels for a KEEP, a CUT and a band to compute.
constexpr int kSmallestSide = 3;
// Share of the progress line the compute fills when the recovery follows.
constexpr double kComputeShare = 0.8;

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "kvcut: %s\n", message.c_str());
    return code;
}

struct Inputs {
    cv::Mat picture, trimap;
};

// The image reader refuses a header that declares more pixels than it reads
// before it decodes anything, by throwing; that and a decode that runs out of
// memory are the file's fault, said in plain words.
cv::Mat readImage(const std::string& path, int flags, std::string& reason) {
    try {
        return cv::imread(path, flags);
    } catch (const cv::Exception&) {
        reason = "its header declares a picture larger than kvcut reads, or the file is damaged";
    } catch (const std::bad_alloc&) {
        reason = "there is not enough memory to decode it";
    }
    return cv::Mat();
}

int readInputs(const Options& o, Inputs& in) {
    std::string pictureReason, trimapReason;
    {
        QuietStderr quiet(!o.verbose);
        in.picture = readImage(o.picture, cv::IMREAD_COLOR, pictureReason);
        if (!in.picture.empty()) in.trimap = readImage(o.trimap, cv::IMREAD_GRAYSCALE, trimapReason);
    }
    auto because = [](const std::string& reason) { return reason.empty() ? std::string() : ": " + reason; };
    if (in.picture.empty()) return fail(kExitBadInput, "cannot read the picture " + o.picture + because(pictureReason));
    if (in.trimap.empty()) return fail(kExitBadInput, "cannot read the trimap " + o.trimap + because(trimapReason));
    const std::string pictureSize = std::to_string(in.picture.cols) + "x" + std::to_string(in.picture.rows);
    if (in.picture.cols < kSmallestSide || in.picture.rows < kSmallestSide)
        return fail(kExitBadInput, "the picture is " + pictureSize + " pixels: it must be at least " +
                                       std::to_string(kSmallestSide) + "x" + std::to_string(kSmallestSide));
    if (in.picture.size() != in.trimap.size())
        return fail(kExitBadInput, "the trimap is " + std::to_string(in.trimap.cols) + "x" +
                                       std::to_string(in.trimap.rows) + " pixels but the picture is " + pictureSize +
                                       ": they must be the same size");
    const std::vector<std::string> missing = missingMarks(in.trimap);
    for (const std::string& sentence : missing) std::fprintf(stderr, "kvcut: %s\n", sentence.c_str());
    return missing.empty() ? kExitWritten : kExitBadInput;
}

struct Planes {
    cv::Mat bgra, mask, colour, backup;
};

KVPSStructMsk2 wholePictureRecord(Planes& p, ProgressLine& line) {
    KVPSStructMsk2 rec{};
    rec.image = p.bgra.data;
    rec.imageStep = int(p.bgra.step);
    rec.trimap = p.mask.data;
    rec.trimapStep = int(p.mask.step);
    rec.colour = p.colour.data;
    rec.colourStep = int(p.colour.step);
    rec.marksBackup = p.backup.data;
    rec.marksBackupStep = int(p.backup.step);
    rec.width = p.bgra.cols;
    rec.height = p.bgra.rows;
    rec.roiWidth = p.bgra.cols;
    rec.roiHeight = p.bgra.rows;
    rec.progress = &ProgressLine::report;
    rec.progressUser = &line;
    rec.mergeMode = 2;
    return rec;
}

int runEngine(const Options& o, KVPSStructMsk2& rec, ProgressLine& line) {
    kvSetQuickMode(o.quick ? 1 : 0);
    line.beginStage(0, o.recover ? kComputeShare : 1.0);
    int result = kvKeepCutToAlpha(&rec, o.lower ? 0 : 1);
    if (result == KV_OK && o.recover) {
        line.beginStage(kComputeShare, 1.0 - kComputeShare);
        result = kvRecoverDuringComputeOnly(&rec);
    }
    return result;
}

// Marks read as full or no alpha; computed bytes are the alpha itself. The
// mask has no use after the compute, so it becomes the matte in place rather
// than in a fresh full-size buffer.
const cv::Mat& maskToAlpha(cv::Mat& mask) {
    uint8_t* v = mask.data;
    const size_t count = mask.total();
    for (size_t i = 0; i < count; ++i) v[i] = v[i] == 255 ? 255 : (v[i] & 1) ? 0 : v[i];
    return mask;
}

// The cut-out is the picture itself with the matte as its fourth channel:
// put in place, it needs no full-size copy.
const cv::Mat& cutoutWithAlpha(cv::Mat& bgra, const cv::Mat& alpha) {
    const int alphaIntoFourth[] = {0, 3};
    cv::mixChannels(&alpha, 1, &bgra, 1, alphaIntoFourth, 1);
    return bgra;
}

// The image library's PNG settings were already its fastest (zlib's level 1
// with run-length matching and the Sub filter): no other level or strategy
// wrote both files clearly faster, and level 0 was slower for its four times
// larger files. So each picture is deflated in strips on every processor,
// with those same settings.
bool encodeBothPng(const cv::Mat& alpha, const cv::Mat& cutout, std::vector<OutputFile>& outputs) {
    for (size_t i = 0; i < 2; ++i) {
        const cv::Mat& picture = i == 0 ? alpha : cutout;
        if (!encodePng(picture, pngStripCount(picture.rows, picture.total() * picture.elemSize()), outputs[i].bytes))
            return false;
    }
    return true;
}

int cutOut(int argc, char** argv) {
    Options o;
    std::string usageError;
    if (!parseOptions(argc, argv, o, usageError)) {
        std::fprintf(stderr,
                     "kvcut: %s\nusage: kvcut PICTURE TRIMAP OUT_PREFIX [--quick] [--lower] [--recover] "
                     "[--verbose] [--progress]; kvcut --help says more\n",
                     usageError.c_str());
        return kExitUsage;
    }
    if (o.help) {
        std::fputs(helpText(), stdout);
        return kExitWritten;
    }
    if (!o.verbose) cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);

    Inputs in;
    if (const int status = readInputs(o, in); status != kExitWritten) return status;

    Planes p;
    cv::cvtColor(in.picture, p.bgra, cv::COLOR_BGR2BGRA);
    p.mask = maskFromTrimap(in.trimap);
    p.colour = p.bgra.clone();
    p.backup = p.mask.clone();

    // Progress only where a person watches, unless asked: a log gets the result line alone.
    const bool terminal = isatty(STDERR_FILENO);
    ProgressLine line(o.progress || terminal, terminal);
    KVPSStructMsk2 rec = wholePictureRecord(p, line);
    const auto t0 = std::chrono::steady_clock::now();
    const int result = runEngine(o, rec, line);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (result != KV_OK) {
        line.abandon();
        if (o.verbose) std::fprintf(stderr, "%s\n", getErrMsg());
        return fail(kExitComputeFailed, engineResultMessage(result));
    }
    line.finish();

    const cv::Mat& alpha = maskToAlpha(p.mask);
    const cv::Mat& cutout = cutoutWithAlpha(o.recover ? p.colour : p.bgra, alpha);
    std::vector<OutputFile> outputs{{o.outPrefix + "-alpha.png", {}}, {o.outPrefix + "-cutout.png", {}}};
    if (!encodeBothPng(alpha, cutout, outputs)) return fail(kExitNotWritten, "cannot encode the outputs as PNG");
    std::string writeError;
    if (!writeAllOrNothing(outputs, writeError)) return fail(kExitNotWritten, writeError);
    std::printf("%dx%d computed in %.3f s: %s, %s\n", p.bgra.cols, p.bgra.rows, seconds, outputs[0].path.c_str(),
                outputs[1].path.c_str());
    return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    rerunWithSleepingWorkers(argv);
    // A picture the reader accepts can still be too large for the working
    // copies this run makes.
    try {
        return cutOut(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail(kExitComputeFailed, "there is not enough memory for this picture");
    } catch (const cv::Exception& e) {
        return fail(kExitComputeFailed, "the image library failed: " + std::string(e.what()));
    }
}
