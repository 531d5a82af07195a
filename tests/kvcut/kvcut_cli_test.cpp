// The kvcut program run on small files: its messages, exit codes, progress
// line and that it writes nothing when it fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// POSIX leaves this declaration to the program. It lets the child inherit the test's own
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. The status is the exit code, 128 plus the signal number
// if a signal ended the run, or still -1 if the program could not be started.
struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Reads a whole file as text. A file that cannot be opened gives an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a folder of its own for the inputs, the outputs and, during a run, the captured
// streams. A test writes a picture and a trimap, starts the program through run() or cut(), and
// then checks the status, the texts and the list from written().
class KvcutCli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kvcut-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    ProgramRun run(const std::vector<std::string>& args) { return runWith(args, environ); }

    // With the environment given as NAME=value texts.
    ProgramRun runWithEnvironment(const std::vector<std::string>& args, std::vector<std::string> environment) {
        // The child gets pointers into these strings, which is why the vector is taken by value:
        // the texts are writable and live until the run is over. The list must end with a null
        // pointer.
        std::vector<char*> raw;
        for (std::string& e : environment) raw.push_back(e.data());
        raw.push_back(nullptr);
        return runWith(args, raw.data());
    }

    // Starts the program, waits for it and collects its output. Both streams go to files in the
    // test's folder, which are read and deleted before returning, so written() does not list them.
    ProgramRun runWith(const std::vector<std::string>& args, char** environment) {
        std::vector<std::string> argv{KVCUT_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        // The pointers are taken only when argv is complete, since a growing vector may move its
        // strings.
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        const fs::path outFile = dir_ / "stdout.txt", errFile = dir_ / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 become regular files, so the program does not see a terminal.
        // Keeping them apart lets tests tell results from messages.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ProgramRun r;
        // posix_spawn does not search PATH, so the first argument must be a usable path. It
        // returns an error number, and on failure there is no child to wait for.
        const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environment);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return r;
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        r.out = readText(outFile);
        r.err = readText(errFile);
        fs::remove(outFile);
        fs::remove(errFile);
        return r;
    }

    // A dark subject on the left, a light background on the right, and a
    // trimap with KEEP, CUT and a COMPUTE band between them.
    void writeScene(int width, int height) {
        // At a width of 40 the colour edge lies at column 20. A third is 13 columns, so KEEP takes
        // 0 to 12, CUT 27 to 39, and the COMPUTE band between them contains the edge.
        cv::Mat picture(height, width, CV_8UC3, cv::Scalar(200, 190, 180));
        picture(cv::Rect(0, 0, width / 2, height)).setTo(cv::Scalar(30, 40, 120));
        cv::Mat trimap(height, width, CV_8U, cv::Scalar(128));
        trimap(cv::Rect(0, 0, width / 3, height)).setTo(255);
        trimap(cv::Rect(width - width / 3, 0, width / 3, height)).setTo(0);
        writePicture(picture);
        writeTrimap(trimap);
    }
    // PNG is lossless, so the program sees exactly these greys. A failed ASSERT leaves only this
    // helper and not the calling test.
    void writePicture(const cv::Mat& picture) { ASSERT_TRUE(cv::imwrite(picturePath(), picture)); }
    void writeTrimap(const cv::Mat& trimap) { ASSERT_TRUE(cv::imwrite(trimapPath(), trimap)); }

    std::string picturePath() const { return (dir_ / "picture.png").string(); }
    std::string trimapPath() const { return (dir_ / "trimap.png").string(); }
    // The program adds its own endings to this prefix, which gives out-alpha.png and
    // out-cutout.png in the test's folder.
    std::string prefix() const { return (dir_ / "out").string(); }
    std::string alphaPath() const { return prefix() + "-alpha.png"; }
    std::string cutoutPath() const { return prefix() + "-cutout.png"; }

    // Runs the program on the usual inputs and prefix, with the options after them.
    ProgramRun cut(std::vector<std::string> options) {
        std::vector<std::string> args{picturePath(), trimapPath(), prefix()};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }

    // Everything in the folder but the two inputs.
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        // The order of the names is unspecified, so tests compare the count or a list of at most
        // one name.
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name != "picture.png" && name != "trimap.png") names.push_back(name);
        }
        return names;
    }

    fs::path dir_;
};

// The engine's own trace and result codes never reach a user.
void expectPlainWords(const std::string& err) {
    EXPECT_EQ(err.find("engine returned"), std::string::npos) << err;
    EXPECT_EQ(err.find(" start"), std::string::npos) << err;
    EXPECT_EQ(err.find("location"), std::string::npos) << err;
}

// Each entry is an option list to pass on. The empty one runs the program without a mode option,
// so code that reads mode[0] must check for it first.
const std::vector<std::vector<std::string>> kEveryMode{{"--quick"}, {}, {"--lower"}, {"--recover"}};

TEST_F(KvcutCli, HelpSaysWhatEachOptionAndGreyLevelDoes) {
    const ProgramRun r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* text : {"--quick", "--lower", "--recover", "--verbose", "--progress", "KEEP", "grey 250", "CUT",
                             "grey 0 to 5", "COMPUTE", "scripts/run", "Exit status"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST_F(KvcutCli, UsageFaultsExitTwo) {
    // No arguments, one too few, one too many, and an unknown option after the right number.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"a", "b"}, {"a", "b", "c", "d"}, {"a", "b", "c", "--fast"}}) {
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: kvcut"), std::string::npos) << r.err;
    }
}

// A trimap that must be refused, with the fragments that must all occur in the error text.
struct TrimapCase {
    const char* name;
    std::function<void(cv::Mat&)> paint;  // over a trimap that is all COMPUTE
    std::vector<const char*> sentences;
};

// The cases lie around the limits of the greys: 250 and lighter is KEEP, 5 and darker is CUT, and
// all between is COMPUTE. The first case lacks both ends and must name both faults in one run.
const TrimapCase kUnusableTrimaps[] = {
    {"all compute", [](cv::Mat&) {}, {"the trimap has no KEEP (white) pixels", "the trimap has no CUT (black) pixels"}},
    {"no keep",
     [](cv::Mat& t) { t.colRange(30, 40).setTo(0); },
     {"the trimap has no KEEP (white) pixels: KEEP is grey 250 or lighter, and its lightest grey is 128"}},
    {"keep painted light grey",
     [](cv::Mat& t) {
         // 240 looks white but is below 250, so these columns count as COMPUTE. The message must
         // name the grey that was found.
         t.colRange(0, 10).setTo(240);
         t.colRange(30, 40).setTo(0);
     },
     {"its lightest grey is 240"}},
    {"no cut",
     [](cv::Mat& t) { t.colRange(0, 10).setTo(255); },
     {"the trimap has no CUT (black) pixels: CUT is grey 5 or darker, and its darkest grey is 128"}},
    {"no compute",
     [](cv::Mat& t) {
         // The two halves cover all 40 columns, so no grey pixel is left.
         t.colRange(0, 20).setTo(255);
         t.colRange(20, 40).setTo(0);
     },
     {"the trimap has no COMPUTE (grey) pixels"}},
    {"two compute pixels",
     [](cv::Mat& t) {
         t.colRange(0, 20).setTo(255);
         t.colRange(20, 40).setTo(0);
         // Just two pixels of the border row become COMPUTE. The second is 6, one above the CUT
         // limit, so the expected count of 2 also checks that limit.
         t.at<uint8_t>(0, 19) = 128;
         t.at<uint8_t>(0, 20) = 6;
     },
     {"the trimap has 2 COMPUTE (grey) pixels"}},
};

// The trimap is checked before any mode's compute starts: every unusable
// trimap in one mode, and one of them in every mode.
TEST_F(KvcutCli, UnusableTrimapIsRefusedInPlainWordsInEveryModeAndNothingIsWritten) {
    // The picture stays the same for all cases; only the trimap is replaced before each run.
    writeScene(40, 30);
    for (const TrimapCase& c : kUnusableTrimaps) {
        cv::Mat trimap(30, 40, CV_8U, cv::Scalar(128));
        c.paint(trimap);
        writeTrimap(trimap);
        // The second case is the one that goes through every mode. The others run only with the
        // empty option list, which makes 5 + 4 = 9 runs in place of 24.
        const bool everyMode = &c == &kUnusableTrimaps[1];
        for (const auto& mode : kEveryMode) {
            if (!everyMode && !mode.empty()) continue;
            SCOPED_TRACE(std::string(c.name) + (mode.empty() ? "" : " " + mode[0]));
            const ProgramRun r = cut(mode);
            EXPECT_EQ(r.status, 1);
            for (const char* sentence : c.sentences) EXPECT_NE(r.err.find(sentence), std::string::npos) << r.err;
            expectPlainWords(r.err);
            // The folder is shared by all runs of this test, so a file written by any of them
            // would show up here.
            EXPECT_TRUE(written().empty());
        }
    }
}

TEST_F(KvcutCli, TinyPicturesAreRefused) {
    // Sizes are width by height. In the last two only one side is too short, so both sides must be
    // checked.
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(2, 2), cv::Size(2, 40), cv::Size(40, 1)}) {
        SCOPED_TRACE(size);
        cv::Mat trimap(size, CV_8U, cv::Scalar(128));
        // One KEEP and one CUT pixel go into opposite corners. In the 1x1 picture they are the
        // same pixel and KEEP is overwritten, yet the message about the size is still the one
        // expected.
        trimap.at<uint8_t>(0, 0) = 255;
        trimap.at<uint8_t>(size.height - 1, size.width - 1) = 0;
        writePicture(cv::Mat(size, CV_8UC3, cv::Scalar(10, 20, 30)));
        writeTrimap(trimap);
        const ProgramRun r = cut({});
        EXPECT_EQ(r.status, 1);
        const std::string dims = std::to_string(size.width) + "x" + std::to_string(size.height);
        EXPECT_NE(r.err.find("the picture is " + dims + " pixels: it must be at least 3x3"), std::string::npos)
            << r.err;
        expectPlainWords(r.err);
        EXPECT_TRUE(written().empty());
    }
}

TEST_F(KvcutCli, InputsThatCannotBeUsedAreNamed) {
    writeScene(40, 30);
    ProgramRun r = run({(dir_ / "missing.png").string(), trimapPath(), prefix()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the picture " + (dir_ / "missing.png").string()), std::string::npos);
    // The picture is good this time, so the message has to name the other input.
    r = run({picturePath(), (dir_ / "missing.png").string(), prefix()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the trimap"), std::string::npos);
    // cv::Mat takes rows before columns, so this trimap is 40 wide and 20 high, while the message
    // gives the width first.
    writeTrimap(cv::Mat(20, 40, CV_8U, cv::Scalar(128)));
    r = cut({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the trimap is 40x20 pixels but the picture is 40x30"), std::string::npos) << r.err;
    EXPECT_TRUE(written().empty());
}

// Wide enough that every mode computes at the picture's own scale quickly.
constexpr int kSceneWidth = 520, kSceneHeight = 24;

TEST_F(KvcutCli, EveryModeWritesBothFilesAndProgressLinesEndingAtHundred) {
    writeScene(kSceneWidth, kSceneHeight);
    for (const auto& mode : kEveryMode) {
        SCOPED_TRACE(mode.empty() ? "hi-res" : mode[0]);
        std::vector<std::string> options = mode;
        options.push_back("--progress");
        const ProgramRun r = cut(options);
        ASSERT_EQ(r.status, 0) << r.err;
        // The result line goes to standard output, apart from the progress on standard error.
        EXPECT_NE(r.out.find("computed in"), std::string::npos);
        // Percentages only grow, and the last one is 100.
        const std::regex percent(R"((\d+)%)");
        std::vector<int> shown;
        // Collects the number in front of each percent sign, in the order of printing.
        for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), percent); it != std::sregex_iterator(); ++it)
            shown.push_back(std::stoi((*it)[1]));
        ASSERT_FALSE(shown.empty()) << r.err;
        // Repeated values pass this check; only a falling one fails.
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << r.err;
        EXPECT_EQ(shown.back(), 100);
        // A file gets each step as a whole line of its own.
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
        std::istringstream lines(r.err);
        size_t lineCount = 0;
        for (std::string line; std::getline(lines, line); ++lineCount)
            EXPECT_TRUE(std::regex_match(line, std::regex(R"( *\d+%)"))) << line;
        // Every line matched a single percentage, and there are as many lines as percentages, so
        // nothing else was printed.
        EXPECT_EQ(lineCount, shown.size());
        EXPECT_EQ(r.err.back(), '\n');

        const cv::Mat alpha = cv::imread(alphaPath(), cv::IMREAD_UNCHANGED);
        const cv::Mat cutout = cv::imread(cutoutPath(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(alpha.size(), cv::Size(kSceneWidth, kSceneHeight));
        EXPECT_EQ(cutout.channels(), 4);
        // The first and the last column lie in the KEEP and the CUT third, where the matte is
        // fixed whatever the mode computes.
        EXPECT_EQ(alpha.at<uint8_t>(0, 0), 255);
        EXPECT_EQ(alpha.at<uint8_t>(0, kSceneWidth - 1), 0);
        EXPECT_EQ(written().size(), 2u);
        // Both files are removed, so the next mode cannot pass on the results of this one.
        fs::remove(alphaPath());
        fs::remove(cutoutPath());
    }
}

// Tall enough that each file is deflated in several strips; textured so that
// every row differs. The cut-out is the picture with the matte as its alpha
// (without --recover, its colours are the picture's own), KEEP is opaque and
// CUT clear.
TEST_F(KvcutCli, TheFilesDecodeToExactlyTheMatteAndThePictureWithIt) {
    constexpr int kWidth = 301, kHeight = 200;
    cv::Mat picture(kHeight, kWidth, CV_8UC3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool subject = x < kWidth / 2;
            // The grain is 0 to 22, so the colours stay between 30 + 0 and 40 + 22 = 62 on the
            // left and do not fall below 180 - 22 = 158 on the right; no byte wraps. One row down
            // adds 101, which is 9 modulo 23, so a row differs from the one above it.
            const int grain = (x * 37 + y * 101) % 23;
            picture.at<cv::Vec3b>(y, x) = subject ? cv::Vec3b(uint8_t(30 + grain), uint8_t(40 + grain), 120)
                                                  : cv::Vec3b(200, uint8_t(190 - grain), uint8_t(180 - grain));
        }
    cv::Mat trimap(kHeight, kWidth, CV_8U, cv::Scalar(128));
    // A third of 301 is 100: KEEP takes columns 0 to 99, CUT 201 to 300, and the 101 columns
    // between are COMPUTE, with the colour edge at 150.
    trimap(cv::Rect(0, 0, kWidth / 3, kHeight)).setTo(255);
    trimap(cv::Rect(kWidth - kWidth / 3, 0, kWidth / 3, kHeight)).setTo(0);
    writePicture(picture);
    writeTrimap(trimap);
    for (const auto& mode : kEveryMode) {
        // With this option the cut-out's colours may differ from the picture, so the colour
        // comparison is skipped for it.
        const bool recover = !mode.empty() && mode[0] == "--recover";
        SCOPED_TRACE(mode.empty() ? "hi-res" : mode[0]);
        const ProgramRun r = cut(mode);
        ASSERT_EQ(r.status, 0) << r.err;
        const cv::Mat alpha = cv::imread(alphaPath(), cv::IMREAD_UNCHANGED);
        const cv::Mat cutout = cv::imread(cutoutPath(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(alpha.size(), picture.size());
        ASSERT_EQ(alpha.type(), CV_8UC1);
        ASSERT_EQ(cutout.size(), picture.size());
        ASSERT_EQ(cutout.type(), CV_8UC4);
        cv::Mat cutoutAlpha, cutoutColour;
        cv::extractChannel(cutout, cutoutAlpha, 3);
        // Drops the fourth channel without multiplying by it, so the stored colours are compared
        // even where the cut-out is clear.
        cv::cvtColor(cutout, cutoutColour, cv::COLOR_BGRA2BGR);
        // The infinity norm is the largest difference at any pixel, so 0 means that the two are
        // identical.
        EXPECT_EQ(cv::norm(cutoutAlpha, alpha, cv::NORM_INF), 0.0);
        if (!recover) {
            EXPECT_EQ(cv::norm(cutoutColour, picture, cv::NORM_INF), 0.0);
        }
        // Comparing a matrix gives a mask of 255 and 0. Joined with a mask of wrong alphas it
        // leaves just the offending pixels, which are then counted.
        const cv::Mat keep = trimap == 255, cut = trimap == 0;
        EXPECT_EQ(cv::countNonZero((alpha != 255) & keep), 0);
        EXPECT_EQ(cv::countNonZero((alpha != 0) & cut), 0);
        fs::remove(alphaPath());
        fs::remove(cutoutPath());
    }
}

TEST_F(KvcutCli, ALogGetsTheResultLineAlone) {
    writeScene(kSceneWidth, kSceneHeight);
    const ProgramRun r = cut({"--quick"});
    EXPECT_EQ(r.status, 0);
    // Standard error is a file here and --progress is not given, so a successful run must print
    // nothing to it.
    EXPECT_EQ(r.err, "");
}

TEST_F(KvcutCli, AnOutputThatCannotBeWrittenIsNamedAndNothingIsLeft) {
    writeScene(kSceneWidth, kSceneHeight);
    // A folder in the cut-out's place: the matte can be written, the cut-out not.
    fs::create_directory(cutoutPath());
    ProgramRun r = cut({"--quick"});
    // Status 4 stands for an output that could not be written; unusable inputs give 1 and usage
    // faults 2.
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("cannot write " + cutoutPath()), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot write " + alphaPath()), std::string::npos) << r.err;
    // Only the folder made above is left. The matte, though it could be written, must not stay
    // behind without its cut-out.
    EXPECT_EQ(written(), std::vector<std::string>{"out-cutout.png"});

    // The folder has to go first, or the last check of this test would still list it.
    fs::remove(cutoutPath());
    r = run({picturePath(), trimapPath(), (dir_ / "no-such-folder" / "out").string(), "--quick"});
    EXPECT_EQ(r.status, 4);
    // Neither file can be written here, and the matte is the one that must be named.
    EXPECT_NE(r.err.find("cannot write " + (dir_ / "no-such-folder" / "out-alpha.png").string()), std::string::npos)
        << r.err;
    EXPECT_TRUE(written().empty());
}

// Files whose header declares 100000 x 100000 pixels and little else.
void appendBigEndian(std::string& out, uint32_t v) {
    // PNG stores numbers with the highest byte first: 100000 is 0x000186A0 and becomes 00 01 86
    // A0.
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// The CRC-32 that PNG requires for each chunk, computed bit by bit. With a right checksum a reader
// cannot reject the file as damaged and has to deal with the declared size.
uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        // The bracket is all ones when the lowest bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendPngChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum covers the type and the data.
    appendBigEndian(out, uint32_t(data.size()));
    const std::string typed = std::string(type) + data;
    out += typed;
    appendBigEndian(out, crc32Of(typed));
}

std::string hugePng() {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBigEndian(header, 100000);
    appendBigEndian(header, 100000);
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first one.
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, deflate, no interlace
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    appendPngChunk(png, "IEND", "");
    return png;
}

// Builds a little-endian TIFF with one directory directly after the 8-byte header. With nine
// entries of 12 bytes the whole file is 8 + 2 + 108 + 4 = 122 bytes long.
std::string hugeTiff() {
    std::string tiff("II*\0\x08\0\0\0", 8);
    // The low byte goes first, and u32 writes its low half first, to match the byte order
    // announced by the header.
    auto u16 = [&](uint16_t v) { tiff += char(v & 0xFF), tiff += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
    // Each row is tag, field type and value. Type 3 is a 16-bit number and type 4 a 32-bit one;
    // tags 256 and 257 are the width and the height. The tags must stay in ascending order, as the
    // format demands.
    const uint32_t tags[][3] = {{256, 4, 100000}, {257, 4, 100000}, {258, 3, 8},      {259, 3, 1}, {262, 3, 1},
                                {273, 4, 8},      {277, 3, 1},      {278, 4, 100000}, {279, 4, 1}};
    u16(uint16_t(std::size(tags)));
    for (const auto& t : tags) {
        u16(uint16_t(t[0]));
        u16(uint16_t(t[1]));
        u32(1);
        // The value field is always four bytes wide, so a 16-bit value takes the first two and is
        // padded with zeros.
        if (t[1] == 3) u16(uint16_t(t[2])), u16(0);
        else u32(t[2]);
    }
    // A zero offset to the next directory ends the list.
    u32(0);
    return tiff;
}

struct HugeInput {
    const char* name;
    bool asTrimap;
    // A function and not the finished bytes, so the file's content is built only when the test
    // runs.
    std::string (*bytes)();
    const char* fileName;
};

// GoogleTest finds this by argument type and prints the name; without it a failing case would be
// shown as raw bytes.
void PrintTo(const HugeInput& input, std::ostream* out) { *out << input.name; }

class KvcutHugeInput : public KvcutCli, public ::testing::WithParamInterface<HugeInput> {};

TEST_P(KvcutHugeInput, AHeaderDeclaringAHugePictureIsRefusedNamingTheFile) {
    // Supplies the good partner input, so the huge file is the only reason for a refusal.
    writeScene(40, 30);
    const std::string huge = (dir_ / GetParam().fileName).string();
    std::ofstream(huge, std::ios::binary) << GetParam().bytes();
    const ProgramRun r =
        GetParam().asTrimap ? run({picturePath(), huge, prefix()}) : run({huge, trimapPath(), prefix()});
    EXPECT_EQ(r.status, 1) << r.err;
    // The text ends with a colon and a space, so the message must go on after the file name; what
    // it says there is left open.
    const std::string expected =
        std::string("cannot read the ") + (GetParam().asTrimap ? "trimap " : "picture ") + huge + ": ";
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    expectPlainWords(r.err);
    // The huge file itself is in the list, because written() leaves out only the two usual input
    // names.
    EXPECT_EQ(written(), std::vector<std::string>{GetParam().fileName});
}

// The last argument makes the case name part of the test name, which GoogleTest allows only with
// letters, digits and underscores, and without duplicates.
INSTANTIATE_TEST_SUITE_P(Headers, KvcutHugeInput,
                         ::testing::Values(HugeInput{"PngPicture", false, hugePng, "huge.png"},
                                           HugeInput{"TiffPicture", false, hugeTiff, "huge.tif"},
                                           HugeInput{"PngTrimap", true, hugePng, "huge.png"},
                                           HugeInput{"TiffTrimap", true, hugeTiff, "huge.tif"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlockedOutput {
    const char* name;
    bool alphaIsAFolder;  // else the cut-out's place is the folder
};

void PrintTo(const BlockedOutput& blocked, std::ostream* out) { *out << blocked.name; }

class KvcutEarlierResult : public KvcutCli, public ::testing::WithParamInterface<BlockedOutput> {};

TEST_P(KvcutEarlierResult, StaysAsItWasWhenThisRunWritesNothing) {
    writeScene(kSceneWidth, kSceneHeight);
    // One output's place is taken by a folder, which makes the run fail, and the other holds a
    // file from before. Both ways round are needed: whichever output the program handles first,
    // the other one's failure must not cost the earlier file.
    const std::string folder = GetParam().alphaIsAFolder ? alphaPath() : cutoutPath();
    const std::string earlier = GetParam().alphaIsAFolder ? cutoutPath() : alphaPath();
    fs::create_directory(folder);
    std::ofstream(earlier, std::ios::binary) << "an earlier result";
    const ProgramRun r = cut({"--quick"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("cannot write " + folder), std::string::npos) << r.err;
    EXPECT_EQ(readText(earlier), "an earlier result");
    EXPECT_TRUE(fs::is_directory(folder));
    // The folder and the earlier file, and nothing besides.
    EXPECT_EQ(written().size(), 2u) << "no temporary or kept copy is left";
}

INSTANTIATE_TEST_SUITE_P(Places, KvcutEarlierResult,
                         ::testing::Values(BlockedOutput{"CutoutIsAFolder", false},
                                           BlockedOutput{"AlphaIsAFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvcutCli, ASecondRunReplacesBothEarlierFilesAndLeavesNoCopies) {
    writeScene(kSceneWidth, kSceneHeight);
    std::ofstream(alphaPath(), std::ios::binary) << "an earlier alpha";
    std::ofstream(cutoutPath(), std::ios::binary) << "an earlier cut-out";
    const ProgramRun r = cut({"--quick"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The earlier content was plain text that does not decode as an image, so a readable file of
    // the right size must come from this run.
    EXPECT_EQ(cv::imread(alphaPath(), cv::IMREAD_UNCHANGED).size(), cv::Size(kSceneWidth, kSceneHeight));
    EXPECT_EQ(cv::imread(cutoutPath(), cv::IMREAD_UNCHANGED).channels(), 4);
    EXPECT_EQ(written().size(), 2u);
}

// The runtime prints the wait policy and spin count it took at its load
// (OMP_DISPLAY_ENV); the last print is the one of the run that computed.
struct Policy {
    const char* name;
    const char* userSetting;  // null: unset
    const char* shownPolicy;
    // False means that a spin count of 0 is expected.
    bool workersSpin;
};

void PrintTo(const Policy& policy, std::ostream* out) { *out << policy.name; }

class KvcutWaitPolicy : public KvcutCli, public ::testing::WithParamInterface<Policy> {};

TEST_P(KvcutWaitPolicy, WorkersSleepUnlessTheUserChoseOtherwise) {
    writeScene(kSceneWidth, kSceneHeight);
    std::vector<std::string> environment;
    // Copies the environment without the OpenMP settings, so that values set by whoever runs the
    // tests do not decide the result. The case then adds its own choice, if it has one.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("OMP_", 0) != 0 && std::string(*e).rfind("GOMP_", 0) != 0) environment.push_back(*e);
    // The verbose form is needed because the spin count is an extension of the GNU runtime, which
    // the plain form leaves out.
    environment.push_back("OMP_DISPLAY_ENV=verbose");
    if (GetParam().userSetting) environment.push_back(std::string("OMP_WAIT_POLICY=") + GetParam().userSetting);
    const ProgramRun r = runWithEnvironment({picturePath(), trimapPath(), prefix(), "--quick"}, environment);
    ASSERT_EQ(r.status, 0) << r.err;
    // Searches from the end, because the settings may be printed more than once and only the last
    // print counts.
    const size_t last = r.err.rfind("OMP_WAIT_POLICY = '");
    ASSERT_NE(last, std::string::npos) << r.err;
    // 19 is the length of the text up to and including the opening quote, so the part compared
    // ends with the policy's name.
    EXPECT_EQ(r.err.substr(last, 19 + strlen(GetParam().shownPolicy)),
              std::string("OMP_WAIT_POLICY = '") + GetParam().shownPolicy)
        << r.err;
    const size_t spin = r.err.rfind("GOMP_SPINCOUNT = '");
    ASSERT_NE(spin, std::string::npos) << r.err;
    // The closing quote belongs to the 20 characters compared, so only a count of exactly 0 is
    // equal. Any difference means that the workers spin.
    EXPECT_EQ(r.err.compare(spin, 20, "GOMP_SPINCOUNT = '0'") != 0, GetParam().workersSpin) << r.err;
}

// The first two cases expect the same result, so an unset policy must behave like a chosen passive
// one, while the third shows that the user's own active setting is kept.
INSTANTIATE_TEST_SUITE_P(Settings, KvcutWaitPolicy,
                         ::testing::Values(Policy{"Unset", nullptr, "PASSIVE", false},
                                           Policy{"UserPassive", "passive", "PASSIVE", false},
                                           Policy{"UserActive", "active", "ACTIVE", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
