/*
 * Exercises a file-backed store of registry-style keys, reached through RegistryKey::Create,
 * RegistryKey::Open, DeleteRegistryKey and RegistryFilePath. Each test runs in a fresh temporary
 * directory, and both XDG variables are pointed at it before any key is touched. Most tests write
 * through one key object and read through another, so they check the shared store rather than one
 * object's own state. They cover case-insensitive matching, the separation of roots, parents
 * created and children deleted with a key, input the store refuses, the file's mode, recovery from
 * a damaged file, and writers running on several threads.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"

namespace fs = std::filesystem;
using namespace Lumoba::Platform;

namespace {

// Gives every test its own directory, so values left behind by one test cannot show up in the
// next.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/lumoba_registry_XXXXXX";
        // A failed ASSERT in SetUp ends the test before any key is created, so no test runs
        // against the caller's real XDG directories.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    // remove_all takes the store file and anything written beside it. The environment variables
    // are left set, and the next SetUp overwrites them because the overwrite flag is 1.
    void TearDown() override { fs::remove_all(dir_); }

    // Set once per test in SetUp; TearDown relies on it to know what to remove.
    fs::path dir_;
};

// The second key is opened by path, so the values must come back from the store and not from the
// object that wrote them.
TEST_F(RegistryTest, StringAndDwordValuesSurviveAReopen) {
    auto key = RegistryKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->WriteString("Version", "1.2.3"));
    EXPECT_TRUE(key->WriteDword("IsFirst", 1));

    auto again = RegistryKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ReadString("Version"), "1.2.3");
    EXPECT_EQ(again->ReadDword("IsFirst"), 1u);
    // A value of the other type does not read as this one.
    EXPECT_FALSE(again->ReadDword("Version"));
    EXPECT_FALSE(again->ReadString("IsFirst"));
    // A name never written reads as empty, just like a value of the wrong type.
    EXPECT_FALSE(again->ReadString("Missing"));
}

// Key paths and value names match without regard to case, in both directions.
TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreCase) {
    auto key = RegistryKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->WriteString("Version", "2.0"));

    auto other = RegistryKey::Open(HKEY_CURRENT_USER, "Software\\lumoba");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->ReadString("VERSION"), "2.0");
    // Writing through another spelling replaces the value instead of adding one.
    ASSERT_TRUE(other->WriteString("version", "3.0"));
    // key was opened before the write made through other, yet it sees the new text, so reads are
    // not served from a copy taken when the key was opened.
    EXPECT_EQ(key->ReadString("Version"), "3.0");
    // A delete made under a third spelling removes the value for every key object.
    ASSERT_TRUE(other->DeleteValue("VeRsIoN"));
    EXPECT_FALSE(key->ReadString("Version"));
}

// Each case stresses one part of the stored form: a dot, the empty (default) name, blanks at the
// edges, the characters = [ ] # ; %, control characters, a backslash, non-ASCII UTF-8 and an empty
// value.
TEST_F(RegistryTest, UnusualValueNamesAndTextsRoundTrip) {
    auto key = RegistryKey::Create(
        HKEY_CURRENT_USER,
        "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");
    ASSERT_TRUE(key);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LumobaBox.exe", "dotted name"},
        {"", "the default value"},
        {"name with blanks", "  leading and trailing blanks  "},
        {"a=b[c]#;%", "line\nbreak\tand\\backslash"},
        {"名字", "你已经运行一个Lumoba客户端了"},
        {"empty", ""},
    };
    // Everything is written before anything is read, so a later write must leave every earlier
    // value intact.
    for (const auto& [name, value] : cases) ASSERT_TRUE(key->WriteString(name, value)) << name;
    for (const auto& [name, value] : cases) EXPECT_EQ(key->ReadString(name), value) << name;
    // This name already holds a string, and writing a dword over it replaces it. The all-ones
    // value checks that the full 32-bit range round-trips.
    ASSERT_TRUE(key->WriteDword("LumobaBox.exe", 0xFFFFFFFFu));
    EXPECT_EQ(key->ReadDword("LumobaBox.exe"), 0xFFFFFFFFu);
}

// The same path under two roots names two separate keys, and a value written under one is not
// visible under the other.
TEST_F(RegistryTest, RootsAreSeparate) {
    auto user =
        RegistryKey::Create(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    auto machine = RegistryKey::Create(HKEY_LOCAL_MACHINE,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    ASSERT_TRUE(user && machine);
    ASSERT_TRUE(machine->WriteString("Lumoba", "/opt/lumoba/LumobaBox"));
    EXPECT_FALSE(user->ReadString("Lumoba"));
    EXPECT_EQ(machine->ReadString("Lumoba"), "/opt/lumoba/LumobaBox");
}

TEST_F(RegistryTest, KeysAreCreatedWithParentsAndDeletedWithChildren) {
    EXPECT_FALSE(RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Lumoba"));
    // Leading, doubled and trailing separators are dropped, and the parent Software\Lumoba is
    // created along with Sub.
    auto deep = RegistryKey::Create(HKEY_CURRENT_USER, "\\Software\\\\Lumoba\\Sub\\");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->path(), "Software\\Lumoba\\Sub");
    // An empty key exists although it holds no values.
    EXPECT_TRUE(RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Lumoba"));
    EXPECT_TRUE(RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Lumoba\\Sub"));
    ASSERT_TRUE(deep->WriteDword("x", 7));

    auto sibling = RegistryKey::Create(HKEY_CURRENT_USER, "Software\\LumobaOther");
    ASSERT_TRUE(sibling && sibling->WriteDword("y", 1));

    // Deleting in a different case removes the key together with everything below it.
    EXPECT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, "SOFTWARE\\LUMOBA"));
    EXPECT_FALSE(RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Lumoba"));
    EXPECT_FALSE(RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Lumoba\\Sub"));
    // The deep object stays usable after its key is deleted and simply reads nothing.
    EXPECT_FALSE(deep->ReadDword("x"));
    // A key whose name merely begins the same way is untouched.
    EXPECT_EQ(sibling->ReadDword("y"), 1u);
    // A second delete of a key that is already gone reports false.
    EXPECT_FALSE(DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Lumoba"));
    EXPECT_FALSE(deep->DeleteValue("x"));
}

// Each call checks one refusal: a 256-character key name, bytes that are not valid UTF-8, an
// embedded NUL, and a 16384-character value name.
TEST_F(RegistryTest, RefusesWhatTheStoreCannotHold) {
    EXPECT_FALSE(RegistryKey::Create(HKEY_CURRENT_USER, std::string(256, 'k')));
    auto key = RegistryKey::Create(HKEY_CURRENT_USER, "Software\\Lumoba");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->WriteString("bad", std::string("\xff\xfe", 2)));
    EXPECT_FALSE(key->WriteString("nul", std::string("a\0b", 3)));
    EXPECT_FALSE(key->WriteString(std::string(16384, 'n'), "x"));
}

TEST_F(RegistryTest, FileIsPrivateAndADamagedFileReadsAsEmpty) {
    auto key = RegistryKey::Create(HKEY_CURRENT_USER, "Software\\Lumoba");
    ASSERT_TRUE(key && key->WriteString("Version", "1.0"));
    struct stat st {};
    ASSERT_EQ(::stat(RegistryFilePath().c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits, so this checks that only the owner may read and
    // write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The three damages are an unterminated section header, raw binary bytes, and a dword whose
    // digits end in a non-hex character.
    for (const std::string& damage :
         {std::string("[unterminated\nx"), std::string("\xff\xfe\x00\x01", 4),
          std::string("[HKEY_CURRENT_USER\\Software\\Lumoba]\nVersion=dword:12x\n")}) {
        // The damaged bytes replace the whole file, so nothing that was written before can still
        // be read.
        ASSERT_TRUE(WriteFileAtomically(RegistryFilePath(), damage));
        // Damage reads as an empty store: no value comes back, and nothing throws.
        EXPECT_FALSE(key->ReadString("Version"));
        EXPECT_FALSE(key->ReadDword("Version"));
    }
    // Writing again repairs the store.
    ASSERT_TRUE(key->WriteString("Version", "1.1"));
    EXPECT_EQ(key->ReadString("Version"), "1.1");
}

// Four threads each fill their own subkey, but all keys live in the one store file, so each writer
// must keep the others' values.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kValues = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable changes while the threads are still
        // running.
        threads.emplace_back([t] {
            auto key =
                RegistryKey::Create(HKEY_CURRENT_USER, "Software\\Lumoba\\T" + std::to_string(t));
            // If Create fails, the thread just returns, and the ASSERT on Open below reports the
            // failure.
            if (!key) return;
            // Values are t*100+i, so each one is unique; for example thread 2, value 5 stores 205.
            for (int i = 0; i < kValues; ++i) key->WriteDword("v" + std::to_string(i), t * 100 + i);
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        auto key = RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Lumoba\\T" + std::to_string(t));
        ASSERT_TRUE(key);
        for (int i = 0; i < kValues; ++i) {
            // The cast matches the uint32 type ReadDword returns, so the comparison does not mix
            // signed and unsigned types.
            EXPECT_EQ(key->ReadDword("v" + std::to_string(i)),
                      static_cast<std::uint32_t>(t * 100 + i));
        }
    }
}

}  // namespace
