// Pictures are checked before they are decoded: a picture whose header gives a size
// over the limits is refused without its pixels ever being allocated, and outside
// pictures are decoded at the size they are shown.
#include "ui/image_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/blank_png.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
namespace {

namespace fs = std::filesystem;

class ImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lumoba-image-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Png(std::uint32_t width, std::uint32_t height) {
        const fs::path path =
            dir_ / (std::to_string(width) + "x" + std::to_string(height) + ".png");
        Testing::WriteBlankPng(path, width, height);
        return path;
    }
    fs::path dir_;
};

// The peak resident size of this process, in kilobytes.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct SizeCase {
    std::uint32_t width, height;
    ImageFit fit;
    bool loaded;
    int shownWidth, shownHeight;
};

TEST_F(ImageFileTest, PicturesOverTheLimitsAreRefusedOthersDecodeAtTheSizeAsked) {
    const SizeCase cases[] = {
        {16, 16, {}, true, 16, 16},
        {400, 200, {24, 24}, true, 24, 12},  // an avatar shown at 24 x 24
        {10, 10, {24, 24}, true, 10, 10},    // never enlarged
        {2048, 2048, {}, true, 2048, 2048},  // the largest picture in pixels
        {4096, 1, {}, true, 4096, 1},        // the longest side
        {4097, 1, {}, false, 0, 0},
        {1, 4097, {16, 16}, false, 0, 0},
        {2049, 2048, {}, false, 0, 0},  // over the pixel count
        {20000, 20000, {24, 24}, false, 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string why;
        const auto pixbuf = LoadImageFile(Png(c.width, c.height), c.fit, &why);
        ASSERT_EQ(pixbuf != nullptr, c.loaded) << why;
        if (!c.loaded) {
            EXPECT_NE(why.find("refused"), std::string::npos) << why;
            continue;
        }
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), c.shownWidth);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), c.shownHeight);
    }
}

TEST_F(ImageFileTest, AHugePictureInATinyFileIsRefusedWithoutDecodingIt) {
    const fs::path huge = Png(20000, 20000);
    EXPECT_LT(fs::file_size(huge), 200u * 1024);
    const long before = PeakKilobytes();
    std::string why;
    EXPECT_EQ(LoadImageFile(huge, {}, &why), nullptr);
    EXPECT_EQ(why, "picture of 20000x20000 pixels refused");
    // Decoding it would take 1.2 GB; the refusal takes next to nothing.
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

TEST_F(ImageFileTest, FilesThatAreNoPictureOrTooLongAreRefused) {
    const fs::path text = dir_ / "text.png";
    std::ofstream(text) << "not a picture";
    const fs::path empty = dir_ / "empty.png";
    std::ofstream{empty};
    const fs::path longFile = dir_ / "long.png";
    fs::copy_file(Png(16, 16), longFile);
    fs::resize_file(longFile, kMaxImageFileBytes + 1);
    for (const fs::path& path : {text, empty, longFile, dir_ / "missing.png"}) {
        std::string why;
        EXPECT_EQ(LoadImageFile(path, {}, &why), nullptr) << path;
        EXPECT_FALSE(why.empty()) << path;
    }
}

class PictureWindow : public WindowImplBase {
  public:
    std::string GetWindowClassName() const override { return "PictureWindow"; }
    std::string GetSkinFile() const override { return "p.xml"; }
};

TEST_F(ImageFileTest, WindowImagesAreBoundedAndFittedOnFirstUse) {
    gtk_init(nullptr, nullptr);
    WindowImplBase::SetSkinRoot(dir_);
    std::ofstream(dir_ / "p.xml") << "<Window><Control/></Window>";
    PictureWindow window;
    window.Create(nullptr, "t");
    const fs::path huge = Png(20000, 20000);
    const long before = PeakKilobytes();
    EXPECT_EQ(window.GetImage(huge.string(), {24, 24}), nullptr);
    EXPECT_EQ(window.GetImage(huge.string()), nullptr);
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);

    const fs::path avatar = Png(300, 600);
    GdkPixbuf* shown = window.GetImage(avatar.string(), {24, 24});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(shown), 12);
    EXPECT_EQ(gdk_pixbuf_get_height(shown), 24);
    EXPECT_EQ(window.GetImage(avatar.string()), shown);  // the copy decoded at first use
}

}  // namespace
}  // namespace Lumoba::UI
