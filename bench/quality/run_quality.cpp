// The matting quality and speed harness: synthetic composites with known
// alpha and foreground, every compute path through the exported interface,
// one Markdown table of time, peak memory and error, and the alphas as PNG.
//
//   run_quality [--sizes 0.25,1,4,12] [--scenes all|hair,...] [--paths all|region,...] [--out DIR] [--in-process]
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "quality/quality_paths.h"
#include "support/peak_memory.h"

namespace {

using kvquality::Path;
using kvsynth::Scene;

// The defaults describe a full run: five scenes at four sizes through every path. An option given
// on the command line replaces its whole list rather than adding to it.
struct Options {
    std::vector<double> megapixels{0.25, 1, 4, 12};
    std::vector<Scene> scenes{Scene::SoftEdge, Scene::Hair, Scene::TwoColour, Scene::WideBand, Scene::CloseColours};
    std::vector<Path> paths = kvquality::allPaths();
    std::string outDir = "quality-out";
    bool inProcess = false;  // no child processes: for debugging; peaks then add up
};

// "0.25,1" gives two items and an empty string gives none; "a,,b" keeps the empty item in the
// middle.
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    for (std::string item; std::getline(ss, item, ',');) out.push_back(item);
    return out;
}

// The names --paths accepts. They are separate from the names pathName prints in the table and
// puts into the file names.
const std::map<std::string, Path> kPathKeys = {{"reference", Path::Reference}, {"hires", Path::HiResWhole},
                                               {"lowres", Path::LowResWhole},  {"region", Path::Region},
                                               {"quick", Path::Quick},         {"cell", Path::RecoverCell},
                                               {"grid", Path::RecoverGrid}};

bool parseOptions(int argc, char** argv, Options& o) {
    // Options come in pairs of key and value, so the loop steps by two. A switch without a value
    // takes one step back to keep the pairs aligned.
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--in-process") {
            o.inProcess = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", key.c_str());
            return false;
        }
        const std::string value = argv[i + 1];
        if (key == "--sizes") {
            o.megapixels.clear();
            for (const auto& v : splitList(value)) o.megapixels.push_back(std::stod(v));
        } else if (key == "--scenes" && value != "all") {
            o.scenes.clear();
            for (const auto& v : splitList(value))
                for (Scene s : {Scene::SoftEdge, Scene::Hair, Scene::TwoColour, Scene::WideBand, Scene::CloseColours})
                    if (v == kvsynth::sceneName(s)) o.scenes.push_back(s);
        } else if (key == "--paths" && value != "all") {
            o.paths.clear();
            // A key that isn't in the map is passed over without a message. The paths run in the
            // order given here, which matters for the ratio to the reference.
            for (const auto& v : splitList(value))
                if (kPathKeys.count(v)) o.paths.push_back(kPathKeys.at(v));
        } else if (key == "--out") {
            o.outDir = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return false;
        }
    }
    return true;
}

// A 4:3 picture of about the given size.
void pictureSize(double megapixels, int& w, int& h) {
    // With height 3/4 of the width, pixels = h * h * 4/3. 12 megapixels give h = sqrt(9,000,000) =
    // 3000 and w = 4000; 0.25 gives 577 x 433. The width is derived from the rounded height, which
    // keeps the area close to the one asked.
    const double pixels = megapixels * 1e6;
    h = int(std::lround(std::sqrt(pixels * 3.0 / 4.0)));
    w = int(std::lround(pixels / h));
}

// When crashed is set, the other fields keep their defaults and mean nothing.
struct Measured {
    kvquality::RunOutput out;
    double seconds = 0;
    double peakMb = 0;
    bool crashed = false;
};

// Runs the path in a child process so that its peak memory is its own and a
// crash costs one row of the table, not the run.
Measured measureInProcess(Path path, const kvsynth::Composite& c) {
    // The peak is reset before the baseline is read, so the difference is what this path added to
    // the memory already resident. A crash here ends the whole harness.
    Measured m;
    resetPeakResident();
    const uint64_t before = residentBytes();
    const auto t0 = std::chrono::steady_clock::now();
    m.out = kvquality::runPath(path, c);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const uint64_t peak = peakResidentBytes();
    m.peakMb = peak > before ? double(peak - before) / (1024.0 * 1024.0) : 0.0;
    return m;
}

Measured measure(Path path, const kvsynth::Composite& c) {
    const size_t n = size_t(c.width) * c.height;
    // Only plain numbers may go in here: a pointer or vector filled by the child would refer to
    // the child's own heap, which the parent can't read.
    struct Header {
        int result;
        int hasColour;
        double seconds;
        double peakMb;
    };
    // One block holds the header, n mask bytes and n four-byte colours: for 4000 x 3000,
    // 60,000,000 bytes after the header. It has to be a shared mapping, or the child's writes
    // would stay in its private copy.
    const size_t bytes = sizeof(Header) + n + n * 4;
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    Measured m;
    if (shared == MAP_FAILED) {
        m.crashed = true;
        return m;
    }
    auto* header = static_cast<Header*>(shared);
    auto* mask = reinterpret_cast<uint8_t*>(header + 1);
    uint8_t* colour = mask + n;
    // The child inherits the composite through the fork, so the input needs no passing; just the
    // results travel back.
    const pid_t pid = fork();
    if (pid == 0) {
        resetPeakResident();
        const uint64_t before = residentBytes();
        const auto t0 = std::chrono::steady_clock::now();
        kvquality::RunOutput out = kvquality::runPath(path, c);
        // The clock stops before the peak is read and the results are copied, so neither counts as
        // the path's time.
        const auto t1 = std::chrono::steady_clock::now();
        const uint64_t peak = peakResidentBytes();
        header->result = out.result;
        header->hasColour = out.hasColour;
        header->seconds = std::chrono::duration<double>(t1 - t0).count();
        header->peakMb = peak > before ? double(peak - before) / (1024.0 * 1024.0) : 0.0;
        // An output longer than the picture is cut off, and a shorter one leaves zeros behind it,
        // as an anonymous mapping starts zeroed.
        std::memcpy(mask, out.mask.data(), std::min(n, out.mask.size()));
        if (out.hasColour) std::memcpy(colour, out.colour.data(), std::min(n * 4, out.colour.size()));
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // which could print table text twice.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal and a nonzero exit code both count as a crash. In either case the shared
    // block may be half written, so nothing is read from it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        m.crashed = true;
    } else {
        m.out.result = header->result;
        m.out.hasColour = header->hasColour;
        m.seconds = header->seconds;
        m.peakMb = header->peakMb;
        // The results are copied into vectors of their own because the mapping goes away below.
        m.out.mask.assign(mask, mask + n);
        if (m.out.hasColour) m.out.colour.assign(colour, colour + n * 4);
    }
    munmap(shared, bytes);
    return m;
}

void writeAlphaPng(const std::string& dir, const std::string& name, const kvquality::RunOutput& out,
                   const kvsynth::Composite& c) {
    cv::Mat alpha(c.height, c.width, CV_8U);
    for (size_t i = 0; i < out.mask.size(); ++i) {
        const uint8_t v = out.mask[i];
        // A mask value of 1 is written as 0 and the others unchanged: 1 becomes 0, 128 stays 128.
        // The flat index works because a newly allocated cv::Mat has no gaps between rows.
        alpha.data[i] = v == 255 ? 255 : (v == 1 ? 0 : v);
    }
    cv::imwrite(dir + "/" + name + ".png", alpha);
}

// Makes a name fit for a file: letters and digits stay, the rest turn into dashes. Names that
// differ just in punctuation end up the same. The cast is needed because isalnum is undefined for
// negative char values.
std::string slug(std::string s) {
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '-';
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) return 2;
    std::filesystem::create_directories(o.outDir);
    std::printf(
        "| case | size | path | result | time (s) | peak (MB) | SAD/1000 | MSE | MSE / reference | gradient | fg error "
        "(picture) | marks |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (Scene scene : o.scenes) {
        for (double mp : o.megapixels) {
            int w = 0, h = 0;
            pictureSize(mp, w, h);
            // The band follows the shorter side: 36 for 4000 x 3000, 5 for 577 x 433, and never
            // below 3.
            const int band = std::max(3, int(std::lround(std::min(w, h) * 0.012)));
            const auto c = kvsynth::makeComposite(scene, w, h, band, 1234);
            const std::string base =
                slug(std::string(kvsynth::sceneName(scene)) + "-" + std::to_string(w) + "x" + std::to_string(h));
            // Wraps the composite's alpha without copying it; the const_cast is there for the
            // constructor, and imwrite only reads.
            cv::Mat truth(h, w, CV_8U, const_cast<uint8_t*>(c.alpha.data()));
            cv::imwrite(o.outDir + "/" + base + "-truth.png", truth);
            // Starts again for each composite, so a ratio never compares against another scene or
            // size.
            double referenceMse = 0;
            // The error of the untouched picture's own colours, shown in brackets as the yardstick
            // for a path that returns colours.
            const double pictureFgError = kvsynth::meanForegroundError(c, c.bgra.data(), 4, w * 4);
            for (Path path : o.paths) {
                const Measured m = o.inProcess ? measureInProcess(path, c) : measure(path, c);
                char sizeText[32];
                std::snprintf(sizeText, sizeof sizeText, "%.2f MP", mp);
                if (m.crashed) {
                    std::printf("| %s | %s | %s | crashed | | | | | | | | |\n", kvsynth::sceneName(scene), sizeText,
                                kvquality::pathName(path));
                    std::fflush(stdout);
                    continue;
                }
                const auto score = kvsynth::scoreAlpha(c, m.out.mask.data(), w);
                // The reference must run before the paths compared with it: with
                // "region,reference" the region row shows "-". The same happens when its result
                // isn't 1 or its error is zero, which also avoids dividing by zero.
                if (path == Path::Reference && m.out.result == 1) referenceMse = score.mse;
                // Cuts to five characters without rounding: 1.234567 becomes 1.234.
                std::string ratio = referenceMse > 0 ? std::to_string(score.mse / referenceMse).substr(0, 5) : "-";
                std::string fg = "-";
                if (m.out.hasColour) {
                    char t[64];
                    std::snprintf(t, sizeof t, "%.2f (%.2f)",
                                  kvsynth::meanForegroundError(c, m.out.colour.data(), 4, w * 4), pictureFgError);
                    fg = t;
                }
                // The reference isn't checked for marks and is listed as kept.
                const bool kept = path == Path::Reference || kvsynth::marksKept(c, m.out.mask.data(), w);
                std::printf("| %s | %s | %s | %d | %.3f | %.0f | %.3f | %.5f | %s | %.3f | %s | %s |\n",
                            kvsynth::sceneName(scene), sizeText, kvquality::pathName(path), m.out.result, m.seconds,
                            m.peakMb, score.sad, score.mse, ratio.c_str(), score.grad, fg.c_str(),
                            kept ? "kept" : "LOST");
                // Finished rows reach the output at once, so they survive a later crash when the
                // paths run in this process.
                std::fflush(stdout);
                writeAlphaPng(o.outDir, base + "-" + slug(kvquality::pathName(path)), m.out, c);
            }
        }
    }
    return 0;
}
