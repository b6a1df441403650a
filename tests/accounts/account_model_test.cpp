// The account folder's model: the operations of the change requests, what each
// sends to the service, the rebuild from a tree, save replies, and the local copy.
#include "accounts/account_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json_text.h"
#include "service/router_method.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Accounts {
namespace {

namespace fs = std::filesystem;

struct Sent {
    int index;
    int tag;
    Json::Value record;
};

// Records the view's calls as text ("+0 g 最近添加帐号", "-3", "m3@5", "r3").
class RecordingView : public IAccountListView {
  public:
    void Cleared() override { calls.push_back("clear"); }
    void Inserted(std::size_t position, const AccountEntry& e) override {
        calls.push_back("+" + std::to_string(position) + " " + std::to_string(e.tag));
    }
    void Removed(int tag) override { calls.push_back("-" + std::to_string(tag)); }
    void Moved(int tag, std::size_t position) override {
        calls.push_back("m" + std::to_string(tag) + "@" + std::to_string(position));
    }
    void Refreshed(const AccountEntry& e) override { calls.push_back("r" + std::to_string(e.tag)); }
    std::vector<std::string> calls;
};

Json::Value J(const char* text) { return *Platform::ParseJson(text); }

class AccountModelTest : public Testing::TempXdgFolder {
  protected:
    void SetUp() override {
        TempXdgFolder::SetUp();
        model_ = std::make_unique<AccountModel>(
            File("accounts.xml"), &view_, [this](int index, int tag, const Json::Value& record) {
                sent_.push_back({index, tag, record});
            });
    }

    // "group: account, account | group: ..." in display order.
    std::string Shape() const {
        std::string out;
        for (const AccountEntry& e : model_->Entries()) {
            if (e.kind == EntryKind::Group) {
                out += (out.empty() ? "" : " | ") + e.title + ":";
            } else {
                out += " " + e.record["title"].asString();
            }
        }
        return out;
    }
    bool Apply(Operation op, int tag, const char* json) {
        return model_->Apply((static_cast<std::uint64_t>(tag) << 8) | static_cast<int>(op), json);
    }
    Json::Value FileTree() const { return *Platform::ParseJson(ReadFile(File("accounts.xml"))); }

    RecordingView view_;
    std::vector<Sent> sent_;
    std::unique_ptr<AccountModel> model_;
};

TEST_F(AccountModelTest, FreshStartShowsTheTwoDefaultGroups) {
    model_->LoadAccountList();
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号:");
    EXPECT_EQ(model_->Entries()[0].tag, 0);
    EXPECT_EQ(model_->Entries()[1].tag, 1);
    EXPECT_TRUE(sent_.empty());
}

TEST_F(AccountModelTest, OperationsChangeTheListSendAndWriteTheLocalCopy) {
    model_->LoadAccountList();
    // Add a group; the same title again changes and sends nothing.
    EXPECT_TRUE(Apply(Operation::AddGroup, 0, R"({"title":"战士"})"));
    EXPECT_FALSE(Apply(Operation::AddGroup, 0, R"({"title":"战士"})"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].index, Service::kAccountGroupSave);
    EXPECT_EQ(sent_[0].tag, 2);
    // The service answers the save with the group's id.
    model_->OnSaveReply(2, J(R"({"title":"战士","accountGroupId":55})"));

    // Add accounts: they belong to the ungrouped accounts.
    EXPECT_TRUE(Apply(Operation::AddAccount, 0,
                      R"({"url":"http://g/","title":"a1","userName":"u","password":"p'\\",)"
                      R"("pageUserId":"name","pagePasswordId":"pw"})"));
    EXPECT_TRUE(Apply(Operation::AddAccount, 0, R"({"title":"a2","userName":"v"})"));
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a1 a2 | 战士:");
    EXPECT_EQ(sent_.back().index, Service::kAccountSave);
    EXPECT_EQ(sent_.back().tag, 4);

    // Edit, then move a1 into 战士: it takes the group's id and goes behind it.
    EXPECT_TRUE(Apply(Operation::EditAccount, 3, R"({"title":"a1x","password":"q"})"));
    EXPECT_EQ(sent_.back().index, Service::kAccountUpdate);
    EXPECT_EQ(model_->Find(3)->record["userName"], "u");
    EXPECT_TRUE(Apply(Operation::MoveAccount, 3, R"({"title":"战士"})"));
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a2 | 战士: a1x");
    EXPECT_EQ(sent_.back().record["accountGroupId"], 55);

    // Rename: its accounts stay with it; a title another group has is refused.
    EXPECT_FALSE(Apply(Operation::RenameGroup, 2, R"({"title":"未分组帐号"})"));
    EXPECT_TRUE(Apply(Operation::RenameGroup, 2, R"({"title":"法师"})"));
    EXPECT_EQ(sent_.back().index, Service::kAccountGroupUpdate);
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a2 | 法师: a1x");

    // Delete the group: its account is kept among the ungrouped ones.
    EXPECT_TRUE(Apply(Operation::DeleteGroup, 0, R"({"title":"法师"})"));
    EXPECT_EQ(sent_.back().index, Service::kAccountGroupDelete);
    EXPECT_EQ(sent_.back().record["accountGroupId"], 55);
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a2 a1x");
    EXPECT_FALSE(model_->Find(3)->record.isMember("accountGroupId"));

    // Delete an account: sent with its record, then gone.
    EXPECT_TRUE(Apply(Operation::DeleteAccount, 4, "{}"));
    EXPECT_EQ(sent_.back().index, Service::kAccountDelete);
    EXPECT_EQ(sent_.back().record["title"], "a2");
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a1x");

    // The local copy holds the list after every change, tab-indented and private.
    const Json::Value tree = FileTree();
    ASSERT_EQ(tree["accountGroups"].size(), 2u);
    EXPECT_EQ(tree["accountGroups"][1]["children"][0]["password"], "q");
    EXPECT_NE(ReadFile(File("accounts.xml")).find("\n\t\"accountGroups\""), std::string::npos);
    EXPECT_EQ(fs::status(File("accounts.xml")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AccountModelTest, RequestsThatNameNothingChangeNothing) {
    model_->LoadAccountList();
    Apply(Operation::AddAccount, 0, R"({"title":"a"})");
    const std::size_t sends = sent_.size();
    const std::string shape = Shape();
    struct Case {
        Operation op;
        int tag;
        const char* json;
    };
    const Case cases[] = {
        {Operation::DeleteAccount, 99, "{}"},                   // unknown tag
        {Operation::DeleteAccount, 0, "{}"},                    // a group's tag
        {Operation::EditAccount, 2, R"({"title":7})"},          // wrong type
        {Operation::EditAccount, 99, R"({"title":"x"})"},       // unknown tag
        {Operation::RenameGroup, 2, R"({"title":"x"})"},        // an account's tag
        {Operation::RenameGroup, 0, R"({"title":""})"},         // empty title
        {Operation::MoveAccount, 2, R"({"title":"nowhere"})"},  // no such group
        {Operation::DeleteGroup, 0, R"({"title":"nowhere"})"},
        {Operation::AddGroup, 0, R"({"title":["x"]})"},
        {Operation::AddAccount, 0, R"({"title":1})"},
        {static_cast<Operation>(12), 0, R"({"title":"x"})"},  // unknown operation
    };
    for (const Case& c : cases) EXPECT_FALSE(Apply(c.op, c.tag, c.json)) << c.json;
    for (const char* text : {"", "not json", "[1]", "{\"title\":"})
        EXPECT_FALSE(model_->Apply(static_cast<int>(Operation::AddGroup), text)) << text;
    EXPECT_EQ(sent_.size(), sends);
    EXPECT_EQ(Shape(), shape);
}

TEST_F(AccountModelTest, DeletingTheUngroupedGroupKeepsItsAccounts) {
    model_->LoadAccountList();
    Apply(Operation::AddAccount, 0, R"({"title":"a"})");
    EXPECT_TRUE(Apply(Operation::DeleteGroup, 0, R"({"title":"未分组帐号"})"));
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a");
}

TEST_F(AccountModelTest, RebuildFromTheServiceTree) {
    model_->LoadAccountList();
    Apply(Operation::AddGroup, 0, R"({"title":"local only"})");
    view_.calls.clear();
    model_->OnAccountTreeReply(J(R"({"accountGroups":[
        {"title":"G1","accountGroupId":1,"children":[{"title":"x","accountChildId":10},
                                                       {"title":"y","accountChildId":11}]},
        {"title":"G2","accountGroupId":2},
        "not an object",
        {"title":"G3","children":"not an array"}]})"));
    EXPECT_EQ(Shape(), "G1: x y | G2: | G3:");
    // Tags start again at 0 in list order; the group records lose "children".
    for (std::size_t i = 0; i < model_->Entries().size(); ++i)
        EXPECT_EQ(model_->Entries()[i].tag, static_cast<int>(i));
    EXPECT_FALSE(model_->Entries()[0].record.isMember("children"));
    EXPECT_EQ(view_.calls.front(), "clear");
    EXPECT_EQ(FileTree()["accountGroups"][0]["children"][1]["accountChildId"], 11);

    // Replies that are not a tree leave the list as it is.
    for (const char* reply : {R"({"code":"500","message":"busy"})", R"({"accountGroups":3})", "[]"})
        model_->OnAccountTreeReply(J(reply));
    EXPECT_EQ(Shape(), "G1: x y | G2: | G3:");

    // A save reply fills in the record of its tag; errors and gone tags are ignored.
    model_->OnSaveReply(1, J(R"({"code":"9","message":"no"})"));
    EXPECT_EQ(model_->Find(1)->record["accountChildId"], 10);
    model_->OnSaveReply(77, J(R"({"title":"z"})"));
    model_->OnSaveReply(1, J(R"({"title":"x","accountChildId":12})"));
    EXPECT_EQ(model_->Find(1)->record["accountChildId"], 12);

    // The local copy loads back into the same list.
    AccountModel again(File("accounts.xml"));
    again.LoadAccountList();
    EXPECT_EQ(again.Tree(), model_->Tree());
}

TEST_F(AccountModelTest, DamagedLocalCopyIsKeptAsideAndDefaultsShown) {
    for (const char* content : {"{broken", "[1,2]", "{\"accountGroups\":5}"}) {
        WriteFile(File("accounts.xml"), content);
        model_->LoadAccountList();
        EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号:") << content;
        EXPECT_FALSE(fs::exists(File("accounts.xml"))) << content;
        bool kept = false;
        for (const auto& e : fs::directory_iterator(root_))
            if (e.path().filename().string().rfind("accounts.xml.damaged-", 0) == 0 &&
                ReadFile(e.path()) == content)
                kept = true;
        EXPECT_TRUE(kept) << content;
    }
}

}  // namespace
}  // namespace Lumoba::Accounts
