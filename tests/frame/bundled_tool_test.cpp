// Starting the helper programs of bin/: a tool that is there runs without
// arguments and without our descriptors; a missing one fails quietly.
#include "frame/bundled_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class BundledTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX part of the buffer in place, so the template has to live in
        // a writable string. If it returns null, the assertion stops SetUp before any folder is
        // used.
        std::string tmpl = (fs::temp_directory_path() / "lumoba-tool-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        folder_ = tmpl;
        fs::create_directories(folder_ / "bin");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // bin/`name`: a script that writes its argument count and open descriptors to `out`.
    void MakeTool(const std::string& name, const fs::path& out) {
        // Each tool is an executable file at bin/<name> under the test's own folder, so the tests
        // never touch a real installation.
        fs::path tool = folder_ / "bin" / name;
        // The script writes to out.part and then renames it to out. A complete file therefore
        // appears all at once, and WaitForFile never reads a half-written list. $# is the number
        // of arguments, and /proc/$$/fd lists the shell's open descriptors, one per line.
        std::ofstream(tool) << "#!/bin/sh\n"
                            << "{ echo \"args=$#\"; ls /proc/$$/fd; } > '" << out.string()
                            << ".part'\nmv '" << out.string() << ".part' '" << out.string()
                            << "'\n";
        // owner_all gives read, write and execute, so the kernel can run the script through its #!
        // line.
        fs::permissions(tool, fs::perms::owner_all);
    }

    static std::string WaitForFile(const fs::path& file) {
        // Polls at most 500 times, 10 ms apart, so it waits about 5 seconds. If the file never
        // appears, the stream fails and an empty string is returned, which makes the caller's
        // expectations fail and print it.
        for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

TEST_F(BundledTool, StartsTheToolWithoutArgumentsOrOurDescriptors) {
    fs::path out = folder_ / "ran";
    MakeTool("Pictor", out);
    // Descriptors 0 to 2 are the standard streams, so a new one is at least 3. Opened without
    // O_CLOEXEC, it would survive exec unless StartBundledTool shuts it off for the child.
    int leaked = ::open("/dev/null", O_RDONLY);  // without close-on-exec
    ASSERT_GE(leaked, 3);
    ASSERT_TRUE(Lumoba::Frame::StartBundledTool(folder_, "Pictor"));
    ::close(leaked);
    std::string text = WaitForFile(out);
    EXPECT_NE(text.find("args=0"), std::string::npos) << text;
    // Wrapping the number in newlines matches only a whole line of the ls output, so descriptor 5
    // is not found inside 15.
    EXPECT_EQ(text.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << text;
}

TEST_F(BundledTool, MissingOrOddlyNamedToolIsNotStarted) {
    EXPECT_FALSE(Lumoba::Frame::StartBundledTool(folder_, "Pictor"));
    MakeTool("Chorus", folder_ / "unused");
    // Chorus really exists, so only the name itself can make this call fail; the same goes for the
    // empty name that follows.
    EXPECT_FALSE(Lumoba::Frame::StartBundledTool(folder_ / "bin", "../bin/Chorus"));
    EXPECT_FALSE(Lumoba::Frame::StartBundledTool(folder_, ""));
}

}  // namespace
