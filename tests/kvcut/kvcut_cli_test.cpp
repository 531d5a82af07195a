// The kvcut program run on small files: its messages, exit codes, progress
// line and that it writes nothing when it fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KvcutCli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kvcut-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    ProgramRun run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{KVCUT_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        const fs::path outFile = dir_ / "stdout.txt", errFile = dir_ / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ProgramRun r;
        const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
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
        cv::Mat picture(height, width, CV_8UC3, cv::Scalar(200, 190, 180));
        picture(cv::Rect(0, 0, width / 2, height)).setTo(cv::Scalar(30, 40, 120));
        cv::Mat trimap(height, width, CV_8U, cv::Scalar(128));
        trimap(cv::Rect(0, 0, width / 3, height)).setTo(255);
        trimap(cv::Rect(width - width / 3, 0, width / 3, height)).setTo(0);
        writePicture(picture);
        writeTrimap(trimap);
    }
    void writePicture(const cv::Mat& picture) { ASSERT_TRUE(cv::imwrite(picturePath(), picture)); }
    void writeTrimap(const cv::Mat& trimap) { ASSERT_TRUE(cv::imwrite(trimapPath(), trimap)); }

    std::string picturePath() const { return (dir_ / "picture.png").string(); }
    std::string trimapPath() const { return (dir_ / "trimap.png").string(); }
    std::string prefix() const { return (dir_ / "out").string(); }
    std::string alphaPath() const { return prefix() + "-alpha.png"; }
    std::string cutoutPath() const { return prefix() + "-cutout.png"; }

    ProgramRun cut(std::vector<std::string> options) {
        std::vector<std::string> args{picturePath(), trimapPath(), prefix()};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }

    // Everything in the folder but the two inputs.
    std::vector<std::string> written() const {
        std::vector<std::string> names;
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

const std::vector<std::vector<std::string>> kEveryMode{{"--quick"}, {}, {"--lower"}, {"--recover"}};

TEST_F(KvcutCli, HelpSaysWhatEachOptionAndGreyLevelDoes) {
    const ProgramRun r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* text : {"--quick", "--lower", "--recover", "--verbose", "--progress", "KEEP", "grey 250",
                             "CUT", "grey 0 to 5", "COMPUTE", "scripts/run", "Exit status"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST_F(KvcutCli, UsageFaultsExitTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"a", "b"}, {"a", "b", "c", "d"}, {"a", "b", "c", "--fast"}}) {
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: kvcut"), std::string::npos) << r.err;
    }
}

struct TrimapCase {
    const char* name;
    std::function<void(cv::Mat&)> paint;  // over a trimap that is all COMPUTE
    std::vector<const char*> sentences;
};

const TrimapCase kUnusableTrimaps[] = {
    {"all compute", [](cv::Mat&) {},
     {"the trimap has no KEEP (white) pixels", "the trimap has no CUT (black) pixels"}},
    {"no keep",
     [](cv::Mat& t) { t.colRange(30, 40).setTo(0); },
     {"the trimap has no KEEP (white) pixels: KEEP is grey 250 or lighter, and its lightest grey is 128"}},
    {"keep painted light grey",
     [](cv::Mat& t) {
         t.colRange(0, 10).setTo(240);
         t.colRange(30, 40).setTo(0);
     },
     {"its lightest grey is 240"}},
    {"no cut",
     [](cv::Mat& t) { t.colRange(0, 10).setTo(255); },
     {"the trimap has no CUT (black) pixels: CUT is grey 5 or darker, and its darkest grey is 128"}},
    {"no compute",
     [](cv::Mat& t) {
         t.colRange(0, 20).setTo(255);
         t.colRange(20, 40).setTo(0);
     },
     {"the trimap has no COMPUTE (grey) pixels"}},
    {"two compute pixels",
     [](cv::Mat& t) {
         t.colRange(0, 20).setTo(255);
         t.colRange(20, 40).setTo(0);
         t.at<uint8_t>(0, 19) = 128;
         t.at<uint8_t>(0, 20) = 6;
     },
     {"the trimap has 2 COMPUTE (grey) pixels"}},
};

TEST_F(KvcutCli, UnusableTrimapIsRefusedInPlainWordsInEveryModeAndNothingIsWritten) {
    writeScene(40, 30);
    for (const TrimapCase& c : kUnusableTrimaps) {
        cv::Mat trimap(30, 40, CV_8U, cv::Scalar(128));
        c.paint(trimap);
        writeTrimap(trimap);
        for (const auto& mode : kEveryMode) {
            SCOPED_TRACE(std::string(c.name) + (mode.empty() ? "" : " " + mode[0]));
            const ProgramRun r = cut(mode);
            EXPECT_EQ(r.status, 1);
            for (const char* sentence : c.sentences) EXPECT_NE(r.err.find(sentence), std::string::npos) << r.err;
            expectPlainWords(r.err);
            EXPECT_TRUE(written().empty());
        }
    }
}

TEST_F(KvcutCli, TinyPicturesAreRefused) {
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(2, 2), cv::Size(2, 40), cv::Size(40, 1)}) {
        SCOPED_TRACE(size);
        cv::Mat trimap(size, CV_8U, cv::Scalar(128));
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
    r = run({picturePath(), (dir_ / "missing.png").string(), prefix()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the trimap"), std::string::npos);
    writeTrimap(cv::Mat(20, 40, CV_8U, cv::Scalar(128)));
    r = cut({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the trimap is 40x20 pixels but the picture is 40x30"), std::string::npos) << r.err;
    EXPECT_TRUE(written().empty());
}

// Wide enough that every mode computes at the picture's own scale quickly.
constexpr int kSceneWidth = 520, kSceneHeight = 24;

TEST_F(KvcutCli, EveryModeWritesBothFilesAndOneProgressLineEndingAtHundred) {
    writeScene(kSceneWidth, kSceneHeight);
    for (const auto& mode : kEveryMode) {
        SCOPED_TRACE(mode.empty() ? "hi-res" : mode[0]);
        std::vector<std::string> options = mode;
        options.push_back("--progress");
        const ProgramRun r = cut(options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("computed in"), std::string::npos);
        // Percentages only grow, and the last one is 100.
        const std::regex percent(R"((\d+)%)");
        std::vector<int> shown;
        for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), percent); it != std::sregex_iterator(); ++it)
            shown.push_back(std::stoi((*it)[1]));
        ASSERT_FALSE(shown.empty()) << r.err;
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << r.err;
        EXPECT_EQ(shown.back(), 100);
        EXPECT_EQ(r.err.find("\n"), r.err.size() - 1) << "one line: " << r.err;

        const cv::Mat alpha = cv::imread(alphaPath(), cv::IMREAD_UNCHANGED);
        const cv::Mat cutout = cv::imread(cutoutPath(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(alpha.size(), cv::Size(kSceneWidth, kSceneHeight));
        EXPECT_EQ(cutout.channels(), 4);
        EXPECT_EQ(alpha.at<uint8_t>(0, 0), 255);
        EXPECT_EQ(alpha.at<uint8_t>(0, kSceneWidth - 1), 0);
        EXPECT_EQ(written().size(), 2u);
        fs::remove(alphaPath());
        fs::remove(cutoutPath());
    }
}

TEST_F(KvcutCli, ALogGetsTheResultLineAlone) {
    writeScene(kSceneWidth, kSceneHeight);
    const ProgramRun r = cut({"--quick"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(KvcutCli, AnOutputThatCannotBeWrittenIsNamedAndNothingIsLeft) {
    writeScene(kSceneWidth, kSceneHeight);
    // A folder in the cut-out's place: the matte can be written, the cut-out not.
    fs::create_directory(cutoutPath());
    ProgramRun r = cut({"--quick"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("cannot write " + cutoutPath()), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot write " + alphaPath()), std::string::npos) << r.err;
    EXPECT_EQ(written(), std::vector<std::string>{"out-cutout.png"});

    fs::remove(cutoutPath());
    r = run({picturePath(), trimapPath(), (dir_ / "no-such-folder" / "out").string(), "--quick"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("cannot write " + (dir_ / "no-such-folder" / "out-alpha.png").string()),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(written().empty());
}

}  // namespace
