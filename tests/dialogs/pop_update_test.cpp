// The update notice: the reply it keeps, its texts and feature list, when okBtn
// is offered, and what its buttons do.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <json/reader.h>

#include "dialogs/c_pop_update.h"
#include "tests/dialogs/dialog_driving.h"
#include "tests/support/main_loop_wait.h"
#include "ui/control.h"
#include "ui/markup.h"
#include "ui/shown_text.h"

using namespace Lumoba;
using Dialog::CPopUpdate;

namespace {

class PopUpdateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }
};

Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

TEST(PopUpdateTexts, FeatureListIsNumberedFromOneWithSemicolonAndBreak) {
    EXPECT_EQ(CPopUpdate::FeatureListText({}), "");
    EXPECT_EQ(CPopUpdate::FeatureListText({"a", "b", "c"}), "1.a;<n>2.b;<n>3.c;<n>");
}

// What the label shows of a markup text: its characters without the tags, and
// without the word joiners, which have no width.
std::string Seen(const std::string& markup) {
    std::string seen = UI::MarkupToPlainText(markup);
    for (std::size_t at; (at = seen.find("\u2060")) != std::string::npos;) seen.erase(at, 3);
    return seen;
}

// The service's texts are shown as they read: brackets and tags as characters,
// never as bold or colour; "<n>" stays a line break.
TEST(PopUpdateTexts, ServiceTextIsShownAsItReads) {
    struct Case {
        std::string description, feature;
        std::string seenDescription, seenFeature;
    };
    const Case cases[] = {
        {"<b>稳定性</b>", "新增<b>加速</b>", "<b>稳定性</b>", "1.新增<b>加速</b>;\n"},
        {"第一行<n>第二行", "a<n>b", "第一行\n第二行", "1.a\nb;\n"},
        {"<c #FF0000>红</c> & <f 1>x</f> <i>", "<u>下</u>", "<c #FF0000>红</c> & <f 1>x</f> <i>",
         "1.<u>下</u>;\n"},
        {"a < b > c", "<<n>>", "a < b > c", "1.<\n>;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        CPopUpdate::Release r;
        r.version = "2.0";
        r.description = c.description;
        r.features = {c.feature};
        const std::string bottom = CPopUpdate::BottomText(r);
        EXPECT_EQ(Seen(bottom),
                  "版本说明：\n" + c.seenDescription + "\n新功能：\n" + c.seenFeature);
        // Only the notice's own two colours and fonts are applied.
        const std::string pango = UI::MarkupToPango(bottom);
        EXPECT_EQ(pango.find("<b>"), std::string::npos) << pango;
        EXPECT_EQ(pango.find("foreground=\"#FF0000\""), std::string::npos) << pango;
        EXPECT_EQ(pango.find("<i>"), std::string::npos) << pango;
        EXPECT_EQ(pango.find("<u>"), std::string::npos) << pango;
    }
    CPopUpdate::Release r;
    r.version = "<b>3</b>";
    r.date = "<n>";
    r.size = "<i>1MB";
    EXPECT_EQ(Seen(CPopUpdate::HeadText(r)), "最新版本：<b>3</b>\n发布时间：\n\n文件大小：<i>1MB");
}

TEST(PopUpdateTexts, OkIsOfferedOnlyForAnotherVersion) {
    struct Case {
        const char* installed;
        const char* offered;
        bool offers;
    };
    const Case cases[] = {
        {"1.2.3", "1.2.3", false}, {"1.2.3", "1.2.4", true}, {"", "1.0", true},
        {"1.0", "", false},        {"", "", false},          {"1.2.3", "1.2.3 ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + c.offered);
        EXPECT_EQ(CPopUpdate::OffersUpdate(c.installed, c.offered), c.offers);
    }
}

TEST(PopUpdateTexts, HeadAndBottomTextsCarryTheRelease) {
    CPopUpdate::Release r;
    r.version = "2.0";
    r.date = "2026-12-01";
    r.size = "18.6MB";
    r.description = "更稳定";
    r.features = {"a", "b"};
    EXPECT_EQ(CPopUpdate::HeadText(r),
              "<c #666666>最新版本：</c><c #c4140a>2.0</c><n><c #666666>发布时间：2026-12-01<n>"
              "文件大小：18.6MB</c>");
    EXPECT_EQ(CPopUpdate::BottomText(r),
              "<c #333333><f 0>版本说明：</f></c><n><c #666666><f 2>更稳定</f></c><n>"
              "<c #333333><f 0>新功能：</f></c><n><c #666666><f 2>1.a;<n>2.b;<n></f></c>");
}

// A reply with a description of 2 MB and 10,000 features: the notice keeps what
// fits in one label text, with its markup whole.
TEST(PopUpdateTexts, AHugeReplyIsCutToWhatTheNoticeShows) {
    Json::Value reply;
    reply["version"] = std::string(1000, 'v');
    reply["description"] = std::string(2u << 20, 'd');
    for (int i = 0; i < 10000; ++i)
        reply["upfunctions"][i]["content"] = std::string(1000, 'f') + std::to_string(i);
    CPopUpdate notice;
    notice.StoreReply(reply);
    const CPopUpdate::Release release = notice.StoredRelease();
    EXPECT_LE(release.version.size(), 64u);
    EXPECT_LE(release.description.size(), 2048u);
    EXPECT_EQ(release.features.size(), 30u);
    for (const std::string& feature : release.features) EXPECT_LE(feature.size(), 160u);
    const std::string bottom = CPopUpdate::BottomText(release);
    EXPECT_LE(bottom.size(), UI::kMaxShownTextBytes);
    EXPECT_TRUE(bottom.ends_with("</f></c>"));
}

TEST_F(PopUpdateTest, ShowsTheStoredReplyAndStartsTheUpdaterFromOk) {
    auto& notice = CPopUpdate::GetOrCreate();
    EXPECT_EQ(&CPopUpdate::GetOrCreate(), &notice);
    notice.StoreReply(Parse(R"({"version":"2.0","date":"d","size":"1MB","description":"x",
        "upfunctions":[{"content":"a"},{"content":7},"b",{"content":"c"}],
        "md5":"0123","url":"http://h/p.zip"})"));
    const auto stored = notice.StoredRelease();
    EXPECT_EQ(stored.features, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(stored.md5, "0123");
    EXPECT_EQ(stored.url, "http://h/p.zip");

    int starts = 0;
    notice.SetStartUpdater([&] { ++starts; });
    notice.ShowNotice("2.0");
    EXPECT_TRUE(notice.IsWindowVisible());
    EXPECT_FALSE(notice.FindControl("okBtn")->IsVisible());
    EXPECT_NE(notice.FindControl("bottomText")->GetText().find("1.a;<n>2.c;<n>"),
              std::string::npos);
    Testing::Click(notice, "cancelBtn");
    EXPECT_FALSE(notice.IsWindowVisible());

    notice.ShowNotice("1.0");
    ASSERT_TRUE(notice.FindControl("okBtn")->IsVisible());
    Testing::Click(notice, "okBtn");
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(notice.IsWindowVisible());

    // A reply that is not an object leaves empty texts and nothing to install.
    notice.StoreReply(Json::Value("oops"));
    notice.ShowNotice("1.0");
    EXPECT_FALSE(notice.FindControl("okBtn")->IsVisible());
    EXPECT_NE(notice.FindControl("headText")->GetText().find("最新版本：</c><c #c4140a></c>"),
              std::string::npos);
    Testing::Click(notice, "closeBtn");
    EXPECT_FALSE(notice.IsWindowVisible());
    notice.SetStartUpdater(nullptr);
}

}  // namespace
