/*
 * Tests the method table behind the two bridge objects. CExternalCall serves tabs and CTest serves
 * the login page. Each resolves a method name to a DISPID from its own column of
 * BridgeMethodTable::kRows. Lookups are case-sensitive, so "openGame" and the empty name find
 * nothing.
 */
#include "browser/web_extension/bridge_method_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "browser/web_extension/c_external_call.h"
#include "browser/web_extension/c_test.h"

namespace Lumoba::Web {
namespace {

struct LookupCase {
    std::string name;
    std::optional<DISPID> onTab;
    std::optional<DISPID> onLogin;
};

class BridgeLookupTest : public ::testing::TestWithParam<LookupCase> {};

// The ids are what the service's pages call; a shifted id calls another method.
TEST_P(BridgeLookupTest, EachObjectFindsItsOwnId) {
    const LookupCase& c = GetParam();
    const CExternalCall tab(0);
    const CTest login(0);
    EXPECT_EQ(tab.GetIDsOfNames(c.name), c.onTab);
    EXPECT_EQ(login.GetIDsOfNames(c.name), c.onLogin);
}

// One name can have different ids on the two objects: addFavorite is 115 on the tab object and 112
// on the login one. callSelf and callRegister exist only on the tab object.
INSTANTIATE_TEST_SUITE_P(Cases, BridgeLookupTest,
                         ::testing::Values(LookupCase{"OpenGame", 100, 100},
                                           LookupCase{"initSet", 110, 110},
                                           LookupCase{"updateAvatar", 111, 111},
                                           LookupCase{"callSelf", 112, std::nullopt},
                                           LookupCase{"callRegister", 114, std::nullopt},
                                           LookupCase{"addFavorite", 115, 112},
                                           LookupCase{"openGame", std::nullopt, std::nullopt},
                                           LookupCase{"", std::nullopt, std::nullopt}));

TEST(BridgeMethodTableTest, IdsAndNamesAreUniqueOnEachObject) {
    for (BridgePage page : {BridgePage::Tab, BridgePage::Login}) {
        std::set<DISPID> ids;
        std::set<std::string_view> names;
        // Rows with no slot on this page are skipped, so a name or id needs to be unique only
        // among the rows that object offers.
        for (const BridgeMethodRow& row : BridgeMethodTable::kRows) {
            const auto& slot = row.On(page);
            if (!slot) continue;
            EXPECT_TRUE(ids.insert(slot->dispid).second) << row.name;
            EXPECT_TRUE(names.insert(row.name).second) << row.name;
        }
    }
}

TEST(BridgeMethodTableTest, ObjectsOfferTheirColumnInTheTablesOrder) {
    const auto tab = BridgeMethodsOn<BridgePage::Tab>();
    const auto login = BridgeMethodsOn<BridgePage::Login>();
    // BridgeMethodsOn lists only the rows with a slot on the given page, in table order: 16 on the
    // tab object and 13 on the login one.
    EXPECT_EQ(tab.size(), 16u);
    EXPECT_EQ(login.size(), 13u);
    EXPECT_EQ(login.back().name, "addFavorite");
    EXPECT_EQ(login.back().dispid, 112);
    EXPECT_EQ(login.back().argumentCount, 2);
    EXPECT_EQ(login[10].name, "initSet");
    // initSet is listed on the login object, but with kNeverAccepted as its argument count; the
    // tab object's entry at the same index takes no arguments.
    EXPECT_EQ(login[10].argumentCount, kNeverAccepted);
    EXPECT_EQ(tab[10].argumentCount, 0);
}

}  // namespace
}  // namespace Lumoba::Web
