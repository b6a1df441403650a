/*
 * Checks the users store, which keeps remembered accounts, their passwords and the last-login and
 * auto-login pairs in users.xml under the fixture's XDG data folder. A CUsersPropertyTreeMgr loads
 * the file when built, decrypting values through CredentialCipher, and these tests show it
 * encrypts and saves everything when destroyed. Tests either build the file by hand from Protect
 * output and load it, or fill a store in a block and inspect the saved bytes. They also cover
 * escaping of account names into element names, corrupt files, competing stores, the start-up
 * rewrite done by RewriteUsersFile, and the file's mode.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "stores/credential_cipher.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Utils {
namespace {

class UsersStoreTest : public Testing::TempXdgFolder {
  protected:
    std::filesystem::path Users() const { return root_ / "data" / "Lumoba" / "users.xml"; }

    // "<absent>" separates a missing account from one saved with an empty password. std::get
    // assumes every user entry holds a string.
    static std::string Password(const CUsersPropertyTreeMgr& store, const std::string& user) {
        auto it = store.Table().find(user);
        if (it == store.Table().end()) return "<absent>";
        return std::get<std::string>(it->second);
    }
    // Produces the encrypted form the store expects for a value, so hand-written files can hold
    // valid ciphertext.
    static std::string Protect(const std::string& text) {
        std::string out;
        CredentialCipher::Encrypt(text, out);
        return out;
    }
};

TEST_F(UsersStoreTest, UsesTheDataFolder) { EXPECT_EQ(UsersFilePath(), Users()); }

// Checks that the password text never appears in the saved file, and that an empty password is
// saved as a self-closing element rather than as ciphertext.
TEST_F(UsersStoreTest, RoundTripsUsersAndLogins) {
    {
        CUsersPropertyTreeMgr store(Users());
        store.Table()["alice"] = std::string("pw-alice");
        store.Table()["bob"] = std::string("");
        store.lastLoginUserName = "alice";
        store.lastLoginPassword = "pw-alice";
        store.autoLoginUserName = "alice";
        store.autoLoginPassword = "pw-alice";
    }
    const std::string xml = ReadFile(Users());
    EXPECT_EQ(xml.find("pw-alice"), std::string::npos) << "password in clear text";
    EXPECT_NE(xml.find("<bob/>"), std::string::npos) << "empty password is an empty element";
    CUsersPropertyTreeMgr store(Users());
    EXPECT_EQ(Password(store, "alice"), "pw-alice");
    EXPECT_EQ(Password(store, "bob"), "");
    EXPECT_EQ(store.lastLoginUserName, "alice");
    EXPECT_EQ(store.lastLoginPassword, "pw-alice");
    EXPECT_EQ(store.autoLoginUserName, "alice");
    EXPECT_EQ(store.autoLoginPassword, "pw-alice");
}

// The expected layout: a user root holding names, last_login and auto_login, each value encrypted.
TEST_F(UsersStoreTest, ReadsTheExactLayout) {
    WriteFile(Users(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user><names><carol>" +
                           Protect("secret") + "</carol></names><last_login><userName>" +
                           Protect("carol") + "</userName><password>" + Protect("secret") +
                           "</password></last_login><auto_login><userName>" + Protect("carol") +
                           "</userName><password>" + Protect("secret") +
                           "</password></auto_login></user>");
    CUsersPropertyTreeMgr store(Users());
    EXPECT_EQ(Password(store, "carol"), "secret");
    EXPECT_EQ(store.lastLoginUserName, "carol");
    EXPECT_EQ(store.autoLoginPassword, "secret");
}

// Without a last_login section, the auto_login pair is ignored as well, while the names still
// load.
TEST_F(UsersStoreTest, NamesWithoutLastLoginLeaveAllLoginsEmpty) {
    WriteFile(Users(), "<user><names><a>" + Protect("1x") + "</a><b>" + Protect("2x") +
                           "</b></names><auto_login><userName>" + Protect("a") +
                           "</userName><password>" + Protect("1x") +
                           "</password></auto_login></user>");
    CUsersPropertyTreeMgr store(Users());
    EXPECT_EQ(store.Table().size(), 2u);
    EXPECT_TRUE(store.lastLoginUserName.empty());
    EXPECT_TRUE(store.lastLoginPassword.empty());
    EXPECT_TRUE(store.autoLoginUserName.empty());
    EXPECT_TRUE(store.autoLoginPassword.empty());
}

// An auto-login with no password is left out completely. The last_login entry is still written,
// and its empty password appears as an empty element.
TEST_F(UsersStoreTest, AutoLoginWithHalfMissingIsNotWritten) {
    {
        CUsersPropertyTreeMgr store(Users());
        store.autoLoginUserName = "alice";
        store.lastLoginUserName = "alice";
    }
    const std::string xml = ReadFile(Users());
    EXPECT_EQ(xml.find("auto_login"), std::string::npos);
    EXPECT_NE(xml.find("<password/>"), std::string::npos);
}

// A value that cannot be decrypted reads as empty, whether it is invalid base64 or simply not
// output of Protect. The account itself stays in the table, and a bad last-login name does not
// block reading the password next to it.
TEST_F(UsersStoreTest, UndecryptableValuesAreEmptyButUsersStayListed) {
    WriteFile(Users(),
              "<user><names><dave>@@@not base64@@@</dave><erin>QUJDREVGRw==</erin></names>"
              "<last_login><userName>%%%</userName><password>" +
                  Protect("pw") + "</password></last_login></user>");
    CUsersPropertyTreeMgr store(Users());
    EXPECT_EQ(Password(store, "dave"), "");
    EXPECT_EQ(Password(store, "erin"), "");
    EXPECT_EQ(store.lastLoginUserName, "");
    EXPECT_EQ(store.lastLoginPassword, "pw");
}

struct UserNameCase {
    const char* name;
    std::string userName;
    bool plain;  // stored under its own name
};

class UserNameTest : public UsersStoreTest, public ::testing::WithParamInterface<UserNameCase> {};

// Names that are not element names (or contain the path separator) are escaped,
// never refused: every account the user typed stays remembered.
TEST_P(UserNameTest, SurvivesTheFile) {
    // Each case saves its name alongside a plain one, then checks that the raw name appears as an
    // element only when plain is set, and that both accounts come back intact.
    const std::string& user = GetParam().userName;
    {
        CUsersPropertyTreeMgr store(Users());
        store.Table()[user] = std::string("pw");
        store.Table()["plain_user"] = std::string("other");
    }
    const std::string xml = ReadFile(Users());
    EXPECT_EQ(xml.find("<" + user + ">") != std::string::npos, GetParam().plain) << xml;
    CUsersPropertyTreeMgr store(Users());
    EXPECT_EQ(store.Table().size(), 2u);
    EXPECT_EQ(Password(store, user), "pw");
    EXPECT_EQ(Password(store, "plain_user"), "other");
}

INSTANTIATE_TEST_SUITE_P(Cases, UserNameTest,
                         ::testing::Values(UserNameCase{"Plain", "player_01", true},
                                           UserNameCase{"Dot", "first.last", false},
                                           UserNameCase{"Email", "me@example.com", false},
                                           UserNameCase{"LeadingDigit", "9lives", false},
                                           UserNameCase{"Space", "two words", false},
                                           UserNameCase{"Markup", "<a&b>", false},
                                           UserNameCase{"Chinese", "玩家", false},
                                           UserNameCase{"XmlPrefix", "xmlfan", false},
                                           UserNameCase{"LooksEncoded", "_x61", false},
                                           UserNameCase{"Underscore", "_x", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An encoded name is "_x" followed by the hex of each byte, so "a.b" (bytes 61, 2e, 62) becomes
// _x612e62. A real name that starts with _x is encoded too, so decoding cannot mistake it for an
// encoded one. _xZZ is not valid hex, so it decodes to itself.
TEST_F(UsersStoreTest, ElementNameEncodingIsReversible) {
    EXPECT_EQ(EncodeUserElementName("a.b"), "_x612e62");
    EXPECT_EQ(DecodeUserElementName("_x612e62"), "a.b");
    EXPECT_EQ(EncodeUserElementName("_x61"), "_x5f783631");
    EXPECT_EQ(DecodeUserElementName("_xZZ"), "_xZZ");  // not ours: taken as it is
    EXPECT_EQ(EncodeUserElementName(""), "");
}

// Two inputs: 2048 bytes of a fixed non-XML pattern, and a file cut off inside its first encrypted
// value. Both must give an empty table and empty logins rather than partial data.
TEST_F(UsersStoreTest, RandomBytesAndCutFileGiveAnEmptyStore) {
    std::string junk(2048, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 131 + 7);
    for (const std::string& content :
         {junk, std::string("<user><names><alice>") + Protect("pw").substr(0, 5)}) {
        WriteFile(Users(), content);
        CUsersPropertyTreeMgr store(Users());
        EXPECT_TRUE(store.Table().empty());
        EXPECT_TRUE(store.lastLoginUserName.empty());
    }
}

// reg saves newuser first, but login, still holding the table it loaded before that, saves last
// and overwrites the file completely, so newuser is lost.
TEST_F(UsersStoreTest, TwoStoresOnOneFileLastDestroyedWins) {
    auto login = std::make_unique<CUsersPropertyTreeMgr>(Users());
    {
        CUsersPropertyTreeMgr reg(Users());
        reg.Table()["newuser"] = std::string("pw");
    }
    login->lastLoginUserName = "old";
    login.reset();  // destroyed last: its view of the file wins, whole and readable
    CUsersPropertyTreeMgr store(Users());
    EXPECT_EQ(store.lastLoginUserName, "old");
    EXPECT_EQ(store.Table().count("newuser"), 0u);
}

// The start-up pass: a readable file comes back in canonical form; a missing one
// stays missing and a damaged one is left byte for byte.
TEST_F(UsersStoreTest, StartUpRewriteKeepsWhatItCannotRead) {
    // RewriteUsersFile returns true only when it loaded the file and saved it again. A half-empty
    // auto_login is dropped by the rewrite, a complete one is kept, and a damaged or missing file
    // is neither changed nor created.
    const std::string names = "<names><dave>" + Protect("pw-dave") + "</dave></names>" +
                              "<last_login><userName>" + Protect("dave") +
                              "</userName><password>" + Protect("pw-dave") +
                              "</password></last_login>";
    const std::string halfAuto = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user>" + names +
                                 "<auto_login><userName>" + Protect("dave") +
                                 "</userName><password></password>" + "</auto_login></user>";
    const std::string fullAuto = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user>" + names +
                                 "<auto_login><userName>" + Protect("dave") +
                                 "</userName><password>" + Protect("pw-dave") +
                                 "</password></auto_login></user>";
    const std::string damaged = "<user><names><dave>" + Protect("pw-dave");
    struct Case {
        const char* what;
        std::optional<std::string> before;
        bool rewritten;
        bool hasAutoLogin;
    };
    const Case cases[] = {
        {"half-empty auto_login dropped", halfAuto, true, false},
        {"whole auto_login kept", fullAuto, true, true},
        {"damaged file untouched", damaged, false, false},
        {"missing file not made", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from no file, and the missing-file case leaves it that way.
        std::filesystem::remove(Users());
        if (c.before) WriteFile(Users(), *c.before);
        EXPECT_EQ(RewriteUsersFile(Users()), c.rewritten) << c.what;
        if (!c.before) {
            EXPECT_FALSE(std::filesystem::exists(Users())) << c.what;
            continue;
        }
        const std::string after = ReadFile(Users());
        if (!c.rewritten) {
            EXPECT_EQ(after, *c.before) << c.what;
            continue;
        }
        EXPECT_EQ(after.find("<auto_login>") != std::string::npos, c.hasAutoLogin) << c.what;
        CUsersPropertyTreeMgr store(Users());
        EXPECT_EQ(Password(store, "dave"), "pw-dave") << c.what;
    }
}

// The users file holds credentials and must be readable and writable by its owner only (0600).
TEST_F(UsersStoreTest, FileIsPrivate) {
    {
        CUsersPropertyTreeMgr store(Users());
        store.Table()["a"] = std::string("b");
    }
    struct stat st {};
    ASSERT_EQ(::stat(Users().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace Lumoba::Utils
