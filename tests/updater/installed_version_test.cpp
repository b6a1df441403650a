// The installed version in the registry: read with its length limit, written only
// into an existing key.
#include "stores/installed_version.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Utils {
namespace {

class InstalledVersion : public Testing::TempXdgFolder {};

TEST_F(InstalledVersion, ReadsWhatFitsAndWritesOnlyAnExistingKey) {
    EXPECT_EQ(ReadInstalledVersion(), "");
    EXPECT_FALSE(WriteInstalledVersion("1.0"));  // the key belongs to the installation
    EXPECT_FALSE(Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, kVersionKey));

    auto key = Platform::RegistryKey::Create(Platform::HKEY_CURRENT_USER, kVersionKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(ReadInstalledVersion(), "");
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3", "1.2.3"},
        {"12345678901234", "12345678901234"},  // 14 units fit
        {"123456789012345", ""},               // 15 do not
        {"版本一二三四五六七八九十一二", "版本一二三四五六七八九十一二"},
        {"版本一二三四五六七八九十一二三", ""},
    };
    for (const auto& [stored, read] : cases) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(WriteInstalledVersion(stored));
        EXPECT_EQ(ReadInstalledVersion(), read);
    }
    ASSERT_TRUE(key->WriteDword(kVersionValue, 7));
    EXPECT_EQ(ReadInstalledVersion(), "");  // not a string
}

TEST_F(InstalledVersion, FirstStartRecordsItsOwnVersionAndKeepsARecordedOne) {
    ASSERT_TRUE(RecordInstalledVersionIfMissing("1.2.3"));  // no key yet
    EXPECT_EQ(ReadInstalledVersion(), "1.2.3");
    ASSERT_TRUE(WriteInstalledVersion("2.0.0"));  // what the updater installed
    ASSERT_TRUE(RecordInstalledVersionIfMissing("1.2.3"));
    EXPECT_EQ(ReadInstalledVersion(), "2.0.0");
}

}  // namespace
}  // namespace Lumoba::Utils
