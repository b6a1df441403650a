// The account folder's model: the operations of the change requests, what each
// sends to the service, the service's tree merged with what it has not
// confirmed, replies matched by request id, and the local copy (groups by
// position, read back whole up to its limit, pending changes kept).
#include "accounts/account_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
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
    std::int32_t request;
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
        model_ = MakeModel();
    }
    // A model on the local copy whose changes reach sent_ while signedIn_.
    std::unique_ptr<AccountModel> MakeModel() {
        return std::make_unique<AccountModel>(
            File("accounts.xml"), &view_,
            [this](int index, std::int32_t request, const Json::Value& record) {
                if (!signedIn_) return false;
                sent_.push_back({index, request, record});
                return true;
            });
    }
    // Signs in with the service's tree `reply`.
    void SignIn(const char* reply = kDefaultTree) {
        signedIn_ = true;
        model_->OnAccountTreeReply(J(reply));
    }
    // The service answers every request in flight as the reference service
    // does: a save with the record and a new id, the rest with the record.
    void AnswerAll() {
        for (std::size_t i = 0; i < sent_.size(); ++i) {
            const Sent s = sent_[i];
            if (answered_.count(s.request)) continue;
            answered_.insert(s.request);
            Json::Value reply = s.record;
            if (s.index == Service::kAccountGroupSave) reply["accountGroupId"] = ++lastId_;
            if (s.index == Service::kAccountSave) reply["accountChildId"] = ++lastId_;
            model_->OnReply(s.request, reply);
        }
    }
    // The requests sent as "method:title" in order.
    std::string SentText() const {
        std::string text;
        for (const Sent& s : sent_)
            text += (text.empty() ? "" : " ") + std::to_string(s.index) + ":" +
                    s.record["title"].asString();
        return text;
    }
    static constexpr const char* kDefaultTree =
        R"({"accountGroups":[{"title":"最近添加帐号","accountGroupId":1},)"
        R"({"title":"未分组帐号","accountGroupId":2}]})";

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
    bool signedIn_ = false;
    std::vector<Sent> sent_;
    std::set<std::int32_t> answered_;
    int lastId_ = 100;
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
    SignIn();  // the service's default groups are the local ones
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(model_->Entries()[1].tag, 1);
    // Add a group; the same title again changes and sends nothing.
    EXPECT_TRUE(Apply(Operation::AddGroup, 0, R"({"title":"战士"})"));
    EXPECT_FALSE(Apply(Operation::AddGroup, 0, R"({"title":"战士"})"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].index, Service::kAccountGroupSave);
    EXPECT_EQ(sent_[0].record["title"], "战士");
    EXPECT_EQ(model_->Entries()[2].tag, 2);
    // The service answers the save with the group's id.
    model_->OnReply(sent_[0].request, J(R"({"title":"战士","accountGroupId":55})"));

    // Add accounts: they belong to the ungrouped accounts.
    EXPECT_TRUE(Apply(Operation::AddAccount, 0,
                      R"({"url":"http://g/","title":"a1","userName":"u","password":"p'\\",)"
                      R"("pageUserId":"name","pagePasswordId":"pw"})"));
    EXPECT_TRUE(Apply(Operation::AddAccount, 0, R"({"title":"a2","userName":"v"})"));
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a1 a2 | 战士:");
    EXPECT_EQ(sent_.back().index, Service::kAccountSave);
    EXPECT_EQ(sent_.back().record["title"], "a2");
    EXPECT_EQ(sent_.back().record["accountGroupId"], 2);  // the ungrouped group's id
    EXPECT_EQ(model_->Entries()[3].tag, 4);

    // The service confirms them.
    AnswerAll();
    // Edit, then move a1 into 战士: it takes the group's id and goes behind it.
    EXPECT_TRUE(Apply(Operation::EditAccount, 3, R"({"title":"a1x","password":"q"})"));
    EXPECT_EQ(sent_.back().index, Service::kAccountUpdate);
    AnswerAll();
    EXPECT_EQ(model_->Find(3)->record["userName"], "u");
    EXPECT_TRUE(Apply(Operation::MoveAccount, 3, R"({"title":"战士"})"));
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a2 | 战士: a1x");
    EXPECT_EQ(sent_.back().record["accountGroupId"], 55);
    AnswerAll();

    // Rename: its accounts stay with it; a title another group has is refused.
    EXPECT_FALSE(Apply(Operation::RenameGroup, 2, R"({"title":"未分组帐号"})"));
    EXPECT_TRUE(Apply(Operation::RenameGroup, 2, R"({"title":"法师"})"));
    EXPECT_EQ(sent_.back().index, Service::kAccountGroupUpdate);
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a2 | 法师: a1x");
    AnswerAll();

    // Delete the group: its account is kept among the ungrouped ones (the
    // service moves it there itself).
    EXPECT_TRUE(Apply(Operation::DeleteGroup, 0, R"({"title":"法师"})"));
    EXPECT_EQ(sent_.back().index, Service::kAccountGroupDelete);
    EXPECT_EQ(sent_.back().record["accountGroupId"], 55);
    EXPECT_EQ(Shape(), "最近添加帐号: | 未分组帐号: a2 a1x");
    EXPECT_EQ(model_->Find(3)->record["accountGroupId"], 2);
    EXPECT_EQ(model_->PendingDeletes(), 1u);
    AnswerAll();
    EXPECT_EQ(model_->PendingDeletes(), 0u);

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
    std::set<int> earlierTags;
    for (const AccountEntry& e : model_->Entries()) earlierTags.insert(e.tag);
    view_.calls.clear();
    SignIn(R"({"accountGroups":[
        {"title":"G1","accountGroupId":1,"children":[{"title":"x","accountChildId":10},
                                                       {"title":"y","accountChildId":11}]},
        {"title":"G2","accountGroupId":2},
        "not an object",
        {"title":"G3","accountGroupId":3,"children":"not an array"}]})");
    // The service's groups, then what it has not got yet: the local default
    // groups (it has none) and the group made here.
    EXPECT_EQ(Shape(), "G1: x y | G2: | G3: | 最近添加帐号: | 未分组帐号: | local only:");
    EXPECT_EQ(SentText(), "20:最近添加帐号 20:未分组帐号 20:local only");
    // The service's entries take new tags, never one used before; the local
    // entries keep theirs. The group records lose "children".
    const std::size_t count = model_->Entries().size();
    std::set<int> tags;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(earlierTags.count(model_->Entries()[i].tag), i < count - 3 ? 0u : 1u) << i;
        tags.insert(model_->Entries()[i].tag);
    }
    EXPECT_EQ(tags.size(), count);
    EXPECT_FALSE(model_->Entries()[0].record.isMember("children"));
    EXPECT_EQ(view_.calls.front(), "clear");
    EXPECT_EQ(FileTree()["accountGroups"][0]["children"][1]["accountChildId"], 11);
    AnswerAll();

    // Replies that are not a tree leave the list as it is.
    const std::string shape = Shape();
    for (const char* reply : {R"({"code":"500","message":"busy"})", R"({"accountGroups":3})", "[]"})
        model_->OnAccountTreeReply(J(reply));
    EXPECT_EQ(Shape(), shape);

    // An edit's reply: an error ends it; a reply of another request changes nothing.
    const int x = model_->Entries()[1].tag;
    Apply(Operation::EditAccount, x, R"({"userName":"ux"})");
    const std::int32_t edit = sent_.back().request;
    model_->OnReply(edit + 1000, J(R"({"title":"z","accountChildId":99})"));
    EXPECT_TRUE(model_->Find(x)->changed);
    model_->OnReply(edit, J(R"({"code":"9","message":"no"})"));
    EXPECT_FALSE(model_->Find(x)->changed);
    EXPECT_EQ(model_->Find(x)->record["accountChildId"], 10);
    EXPECT_EQ(model_->Find(x)->record["userName"], "ux");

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

// Groups of one title, or of none, each keep their own accounts, over starts
// (the local copy written and read back) and a tree from the service.
TEST_F(AccountModelTest, SameTitleAndUntitledGroupsKeepTheirOwnAccounts) {
    WriteFile(File("accounts.xml"), R"({"accountGroups":[
        {"title":"同名","children":[{"title":"a"}]},
        {"title":"同名","children":[{"title":"b"}]},
        {"title":"同名","children":[{"title":"c"}]},
        {"children":[{"title":"d"}]},
        {"title":"","children":[{"title":"e"}]}]})");
    const std::string local = "同名: a | 同名: b | 同名: c | : d | : e";
    for (int start = 1; start <= 3; ++start) {
        model_ = MakeModel();
        model_->LoadAccountList();
        EXPECT_EQ(Shape(), local) << "start " << start;
    }
    SignIn(R"({"accountGroups":[
        {"title":"同名","accountGroupId":1,"children":[{"title":"s1","accountChildId":11}]},
        {"title":"同名","accountGroupId":2,"children":[{"title":"s2","accountChildId":12}]},
        {"accountGroupId":3,"children":[{"title":"s3","accountChildId":13}]}]})");
    const std::string merged = "同名: s1 | 同名: s2 | : s3 | " + local;
    EXPECT_EQ(Shape(), merged);
    AnswerAll();
    // Each account was saved into its own group.
    std::map<std::string, Json::Value> groupOf;
    for (const Sent& sent : sent_)
        if (sent.index == Service::kAccountSave)
            groupOf[sent.record["title"].asString()] = sent.record["accountGroupId"];
    ASSERT_EQ(groupOf.size(), 5u);
    EXPECT_EQ(std::set<Json::Value>(
                  {groupOf["a"], groupOf["b"], groupOf["c"], groupOf["d"], groupOf["e"]})
                  .size(),
              5u);
    for (int start = 1; start <= 2; ++start) {
        model_ = MakeModel();
        model_->LoadAccountList();
        EXPECT_EQ(Shape(), merged) << "start after sign-in " << start;
    }
}

// What the program writes it reads back: a tree of 20,000 accounts from the
// service makes a local copy longer than a reply may be, read whole at the next
// start; a tree longer than the local copy may be is not written at all.
TEST_F(AccountModelTest, TwentyThousandAccountsRoundTrip) {
    Json::Value tree(Json::objectValue);
    Json::Value& groups = tree["accountGroups"] = Json::Value(Json::arrayValue);
    int id = 1;
    for (int g = 0; g < 20; ++g) {
        Json::Value& group = groups.append(Json::Value(Json::objectValue));
        group["title"] = "分组 " + std::to_string(g);
        group["accountGroupId"] = id++;
        Json::Value& children = group["children"] = Json::Value(Json::arrayValue);
        for (int a = 0; a < 1000; ++a) {
            Json::Value& account = children.append(Json::Value(Json::objectValue));
            account["title"] = "三国群英传 第" + std::to_string(a) + "服";
            account["url"] = "http://games.example.com/site/" + std::to_string(a) + "/login";
            account["userName"] = "player" + std::to_string(id);
            account["password"] = "secret" + std::to_string(id);
            account["pageUserId"] = "account";
            account["pagePasswordId"] = "password";
            account["accountGroupId"] = group["accountGroupId"];
            account["accountChildId"] = id++;
            account["timestamp"] = 1700000000 + id;
        }
    }
    signedIn_ = true;
    model_->LoadAccountList();
    model_->OnAccountTreeReply(tree);
    const auto size = fs::file_size(File("accounts.xml"));
    EXPECT_GT(size, Platform::kMaxJsonBytes);
    EXPECT_LT(size, kMaxAccountsFileBytes);

    model_ = MakeModel();
    model_->LoadAccountList();
    std::size_t accounts = 0;
    for (const AccountEntry& e : model_->Entries()) accounts += e.kind == EntryKind::Account;
    EXPECT_EQ(accounts, 20000u);
    for (const auto& e : fs::directory_iterator(root_))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();

    // A record that would make the copy longer than it may be: not written.
    const std::string before = ReadFile(File("accounts.xml"));
    Json::Value big(Json::objectValue);
    big["title"] = "big";
    big["userName"] = std::string(kMaxAccountsFileBytes, 'x');
    EXPECT_TRUE(model_->Apply(Operation::AddAccount, 0, big));
    EXPECT_EQ(ReadFile(File("accounts.xml")), before);
}

// Accounts remembered, added, edited, moved and deleted while signed out stay
// on disk over a restart, are shown after sign-in beside the service's tree,
// and reach the service as the operations they were; each stays pending until
// the service confirmed it.
TEST_F(AccountModelTest, ChangesMadeSignedOutReachTheServiceAfterSignIn) {
    const char* service = R"({"accountGroups":[
        {"title":"最近添加帐号","accountGroupId":1},
        {"title":"未分组帐号","accountGroupId":2,"children":[
            {"title":"Farm","accountGroupId":2,"accountChildId":31}]},
        {"title":"三国","accountGroupId":3,"children":[
            {"title":"赵云","accountGroupId":3,"accountChildId":30,"password":"p"}]}]})";
    model_->LoadAccountList();
    SignIn(service);
    EXPECT_EQ(SentText(), "");
    const auto tagOf = [this](const std::string& title) {
        for (const AccountEntry& e : model_->Entries())
            if (e.record["title"] == title) return e.tag;
        return -1;
    };

    signedIn_ = false;
    model_->SignedOut();
    EXPECT_TRUE(Apply(Operation::AddAccount, 0, R"({"title":"小号","userName":"xiao"})"));
    EXPECT_TRUE(Apply(Operation::AddGroup, 0, R"({"title":"Raid"})"));
    EXPECT_TRUE(Apply(Operation::EditAccount, tagOf("赵云"), R"({"password":"new"})"));
    EXPECT_TRUE(Apply(Operation::MoveAccount, tagOf("小号"), R"({"title":"Raid"})"));
    EXPECT_TRUE(Apply(Operation::DeleteAccount, tagOf("Farm"), "{}"));
    EXPECT_TRUE(sent_.empty());

    const std::string shape = "最近添加帐号: | 未分组帐号: | 三国: 赵云 | Raid: 小号";
    model_ = MakeModel();  // a restart, still signed out
    model_->LoadAccountList();
    EXPECT_EQ(Shape(), shape);
    EXPECT_EQ(model_->PendingDeletes(), 1u);

    // The service still has its old tree: the local changes stay and go out.
    SignIn(service);
    EXPECT_EQ(Shape(), shape);
    EXPECT_EQ(SentText(), "16:Farm 17:赵云 20:Raid");  // 小号 waits for Raid's id
    EXPECT_EQ(sent_[1].record["password"], "new");
    EXPECT_FALSE(sent_[1].record.isMember("localChange"));
    AnswerAll();
    ASSERT_EQ(sent_.size(), 4u);
    EXPECT_EQ(sent_[3].index, Service::kAccountSave);
    EXPECT_EQ(sent_[3].record["title"], "小号");
    EXPECT_EQ(sent_[3].record["accountGroupId"], model_->Entries()[4].record["accountGroupId"]);

    // Confirmed: nothing is pending, on disk either.
    for (const AccountEntry& e : model_->Entries()) {
        EXPECT_TRUE(OnService(e)) << e.title;
        EXPECT_FALSE(e.changed) << e.title;
    }
    EXPECT_EQ(model_->PendingDeletes(), 0u);
    EXPECT_EQ(ReadFile(File("accounts.xml")).find("local"), std::string::npos);
    // A further tree changes nothing and sends nothing.
    sent_.clear();
    model_->OnAccountTreeReply(model_->Tree());
    EXPECT_EQ(Shape(), shape);
    EXPECT_EQ(SentText(), "");
}

// A reply reaches only the record whose request it answers, even when it comes
// after the list was rebuilt from the service's tree.
TEST_F(AccountModelTest, LateSaveReplyReachesTheRecordThatAsked) {
    model_->LoadAccountList();
    SignIn();
    EXPECT_TRUE(Apply(Operation::AddAccount, 0, R"({"title":"A"})"));
    const std::int32_t a = sent_.back().request;
    SignIn();  // the tree again, before the save's reply: A is not saved twice
    EXPECT_EQ(SentText(), "15:A");
    EXPECT_TRUE(Apply(Operation::AddAccount, 0, R"({"title":"B"})"));
    const std::int32_t b = sent_.back().request;
    EXPECT_NE(a, b);

    model_->OnReply(a, J(R"({"title":"A","accountChildId":7})"));
    model_->OnReply(a, J(R"({"title":"A","accountChildId":8})"));  // finished: ignored
    std::map<std::string, Json::Value> ids;
    for (const AccountEntry& e : model_->Entries())
        if (e.kind == EntryKind::Account)
            ids[e.record["title"].asString()] = e.record["accountChildId"];
    EXPECT_EQ(ids["A"], 7);
    EXPECT_TRUE(ids["B"].isNull());

    // B deleted while its save was under way: the service's record goes too.
    const int tagB = model_->Entries().back().tag;
    EXPECT_TRUE(Apply(Operation::DeleteAccount, tagB, "{}"));
    model_->OnReply(b, J(R"({"title":"B","accountChildId":9})"));
    EXPECT_EQ(sent_.back().index, Service::kAccountDelete);
    EXPECT_EQ(sent_.back().record["accountChildId"], 9);
    std::set<std::int32_t> requests;
    for (const Sent& sent : sent_) requests.insert(sent.request);
    EXPECT_EQ(requests.size(), sent_.size());
}

}  // namespace
}  // namespace Lumoba::Accounts
