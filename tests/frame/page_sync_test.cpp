// Page synchronisation of split screen on the frame's side: the hint without
// split screen, the on and off messages with the two titles, and message 1263 to
// both pages of a pair.
#include "frame/page_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ui/markup.h"

namespace Lumoba::Frame {
namespace {

using Platform::HWND;
using Sent = std::tuple<HWND, HWND, bool>;  // to, partner, on

class PageSyncTest : public ::testing::Test {
  protected:
    PageSync sync_{[this](const std::string& text) { shown_.push_back(text); },
                   [this](HWND to, HWND partner, bool on) { sent_.emplace_back(to, partner, on); }};
    std::vector<std::string> shown_;
    std::vector<Sent> sent_;
};

TEST_F(PageSyncTest, WithoutSplitScreenOnlyTheHint) {
    sync_.SwitchOn(false, {11, "A"}, {22, "B"});
    EXPECT_EQ(shown_, std::vector<std::string>{"<c #666666>请先开启分屏， 再点击同步</c>"});
    EXPECT_TRUE(sent_.empty());
    EXPECT_FALSE(sync_.IsOn());
}

TEST_F(PageSyncTest, OnPairsTheTwoPagesAndAgainEndsThePairFirstWithOneNotice) {
    sync_.SwitchOn(true, {11, "Left game"}, {22, "Right game"});
    EXPECT_EQ(shown_,
              std::vector<std::string>{
                  "<c #666666>\"<b>Left game</b>\"与\"<b>Right game</b>\", 开启分屏同步模式</c>"});
    EXPECT_EQ(sent_, (std::vector<Sent>{{11, 22, true}, {22, 11, true}}));
    EXPECT_TRUE(sync_.IsOn());

    shown_.clear();
    sent_.clear();
    sync_.SwitchOn(true, {33, "C"}, {22, "Right game"});
    // One notice, of the pair that holds now.
    EXPECT_EQ(shown_, (std::vector<std::string>{
                          "<c #666666>\"<b>C</b>\"与\"<b>Right game</b>\", 开启分屏同步模式</c>"}));
    EXPECT_EQ(sent_, (std::vector<Sent>{
                         {11, 22, false}, {22, 11, false}, {33, 22, true}, {22, 33, true}}));

    // Split screen closes: off, once.
    shown_.clear();
    sent_.clear();
    sync_.SwitchOff();
    sync_.SwitchOff();
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(sent_, (std::vector<Sent>{{33, 22, false}, {22, 33, false}}));
    EXPECT_FALSE(sync_.IsOn());
}

TEST_F(PageSyncTest, APageWithoutWindowIsNotPairedOrSent) {
    sync_.SwitchOn(true, {11, "A"}, {0, ""});
    EXPECT_EQ(sent_, (std::vector<Sent>{{11, 0, true}}));
    EXPECT_FALSE(sync_.IsOn());
    sent_.clear();
    shown_.clear();
    sync_.SwitchOff();
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageSyncTest, TitlesAreShownAsTextNeverAsMarkup) {
    const std::string hostile = "<c #FF0000>red</c><b>x</b><n>";
    const std::string text = PageSync::OnText(hostile, "B");
    const std::string pango = UI::MarkupToPango(text);
    EXPECT_EQ(pango.find("foreground=\"#FF0000\""), std::string::npos) << pango;
    EXPECT_EQ(pango.find('\n'), std::string::npos) << pango;
    // What is seen is the title's own characters (the joiner after "<" has no width).
    std::string seen = UI::MarkupToPlainText(text);
    for (std::size_t at; (at = seen.find("\u2060")) != std::string::npos;) seen.erase(at, 3);
    EXPECT_NE(seen.find(hostile), std::string::npos) << seen;
}

}  // namespace
}  // namespace Lumoba::Frame
