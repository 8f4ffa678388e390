// Start-up's decisions that need no terminal: the root check's reading of `id -u`, the
// process-wide names for a build with and without a version, and the banner.
#include "installer/window/startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/host/process.h"
#include "installer/run/globals.h"
#include "process_results.h"

namespace {

using namespace processresults;

// What is left after dropping the last byte must be a whole decimal number equal to zero. So "00"
// and "-0" count as root, while blanks, a hexadecimal prefix and a number too large to hold do
// not.
TEST(IsRootIdOutput, ReadsTheOutputOfIdU) {
    struct Case {
        std::string output;
        bool root;
    } cases[] = {
        {"0\n", true},      {"1000\n", false},
        {"65534\n", false}, {"", false},
        {"\n", false},      {"0", false},  // the last byte is always dropped
        {"00\n", true},     {"root\n", false},
        {"0x0\n", false},   {"0 \n", false},
        {" 0\n", false},    {"-0\n", true},
        {"1\n", false},     {"99999999999999999999999\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRootIdOutput(c.output), c.root) << "output \"" << c.output << "\"";
    }
}

// Replaces the process runner with one that notes the call and returns a prepared result, so
// IsRootUser never depends on who runs the tests.
class IsRootUserTest : public ::testing::Test {
  protected:
    void Answer(ProcessResult result) {
        // Destroys the previous override before the next is installed, so that two of them never
        // overlap when a test calls Answer in a loop.
        runner.reset();
        runner.emplace([this, result](const std::string& program,
                                      const std::vector<std::string>& args,
                                      const ProcessOptions& options) {
            calls.push_back(program);
            for (const auto& a : args) calls.push_back(a);
            searched = options.searchPath;
            captured = options.captureOutput;
            return result;
        });
    }

    std::optional<ScopedProcessRunner> runner;
    // The program name followed by its arguments, in one flat list. Answer does not clear it, so a
    // test that calls Answer repeatedly would see the calls of earlier rounds too.
    std::vector<std::string> calls;
    bool searched = false;
    bool captured = false;
};

TEST_F(IsRootUserTest, AsksIdThroughTheSearchPath) {
    Answer(ExitedWith(0, "0\n"));
    EXPECT_TRUE(IsRootUser());
    EXPECT_EQ(calls, (std::vector<std::string>{"id", "-u"}));
    EXPECT_TRUE(searched);
    EXPECT_TRUE(captured);
}

TEST_F(IsRootUserTest, FailuresOfIdMeanNotRoot) {
    // Two of these results carry the output "0\n", which alone would mean root. The exit status or
    // the signal must outweigh it.
    for (const ProcessResult& result :
         {NotStarted("fork/exec id: No such file or directory"), ExitedWith(1, "0\n"),
          KilledBy(9, "0\n"), WaitFailed("wait failed")}) {
        Answer(result);
        EXPECT_FALSE(IsRootUser()) << DescribeFailure(result);
    }
}

class ProcessValuesTest : public ::testing::Test {
  protected:
    // The names are shared by the whole process, so the built version is put back for the tests
    // that run later.
    void TearDown() override { InitProcessValues(BuiltVersion()); }
};

TEST_F(ProcessValuesTest, EmptyVersionShowsDev) {
    InitProcessValues("");
    EXPECT_EQ(VERSION, "<< dev >>");
    EXPECT_EQ(NAME, "Orvantis << dev >>");
    EXPECT_EQ(TITLE, " Orvantis << dev >> Setup ");
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test.
    EXPECT_EQ(Banner().rfind("Orvantis Linux Installer << dev >>", 0), 0u);
}

TEST_F(ProcessValuesTest, BannerIsOneLineWithTheVersion) {
    InitProcessValues("1.5.2");
    EXPECT_EQ(TITLE, " Orvantis 1.5.2 Setup ");
    const std::string banner = Banner();
    EXPECT_EQ(banner.rfind("Orvantis Linux Installer 1.5.2", 0), 0u);
    // The first line feed must be the last byte. An empty banner would pass this line, since both
    // sides would then be npos; the prefix check above rules that out.
    EXPECT_EQ(banner.find('\n'), banner.size() - 1);
}

}  // namespace
