#include "service/service_endpoints.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/xdg_folders.h"

namespace Lumoba::Service {
namespace {

class ServiceEndpointsTest : public Testing::TempXdgFolder {
  protected:
    void TearDown() override {
        ::unsetenv(kServiceUrlVariable);
        TempXdgFolder::TearDown();
    }
    std::filesystem::path Conf() const { return root_ / "config" / "Lumoba" / "service.conf"; }
};

TEST_F(ServiceEndpointsTest, DefaultsAreTheReferenceServiceAndItsPaths) {
    ServiceEndpoints e = LoadServiceEndpoints(Conf(), nullptr);
    EXPECT_EQ(e.Origin(), "http://127.0.0.1:18080");
    EXPECT_EQ(e.RouterUrl(), "http://127.0.0.1:18080/router?");
    EXPECT_EQ(e.Url(kHomePagePath), "http://127.0.0.1:18080/portlets");
    EXPECT_EQ(e.Url(kSettingsCentrePath), "http://127.0.0.1:18080/portlets/setCenter");
    EXPECT_EQ(e.Url(kIdCardToolPath), "http://127.0.0.1:18080/portlets/idCardGenerator");
    EXPECT_EQ(e.Url(kAgreementPath), "http://127.0.0.1:18080/static/pages/agreement.html");
    EXPECT_EQ(e.Url(kLoginPagePath), "http://127.0.0.1:18080/static/pages/client/login.htm");
    EXPECT_EQ(e.Url(kLogoutPagePath), "http://127.0.0.1:18080/static/pages/client/logout.htm");
    EXPECT_EQ(e.Url(kServiceRootPath), "http://127.0.0.1:18080/");
    EXPECT_EQ(e.searchQuery, "http://127.0.0.1:18080/s?wd=");
    EXPECT_EQ(e.SearchUrl("abc"), "http://127.0.0.1:18080/s?wd=abc");
    EXPECT_FALSE(e.searchHome.empty());
    EXPECT_FALSE(e.searchName.empty());
}

TEST_F(ServiceEndpointsTest, ConfigFileMovesServiceAndSearchDefaultsFollow) {
    WriteFile(Conf(),
              "# deployment\n[service]\nurl = http://Games.Example.NET:8080/ignored/path\n");
    ServiceEndpoints e = LoadServiceEndpoints(Conf(), nullptr);
    EXPECT_EQ(e.Origin(), "http://games.example.net:8080");
    EXPECT_EQ(e.RouterUrl(), "http://games.example.net:8080/router?");
    EXPECT_EQ(e.searchQuery, "http://games.example.net:8080/s?wd=");
}

TEST_F(ServiceEndpointsTest, ConfigFileSetsSearchEngine) {
    WriteFile(Conf(),
              "[search]\nhome = https://find.example.org/\nquery = https://find.example.org/s?wd=\n"
              "name = Finder\n");
    ServiceEndpoints e = LoadServiceEndpoints(Conf(), nullptr);
    EXPECT_EQ(e.searchHome, "https://find.example.org/");
    EXPECT_EQ(e.searchQuery, "https://find.example.org/s?wd=");
    EXPECT_EQ(e.searchName, "Finder");
    EXPECT_EQ(e.Origin(), "http://127.0.0.1:18080");
}

TEST_F(ServiceEndpointsTest, EnvironmentWinsOverConfigFile) {
    WriteFile(Conf(), "[service]\nurl = http://conf.example:1\n");
    ServiceEndpoints e = LoadServiceEndpoints(Conf(), "https://env.example");
    EXPECT_EQ(e.Origin(), "https://env.example");
    EXPECT_EQ(e.port, 443);
}

struct BadConfigCase {
    const char* name;
    const char* content;
};

class BadServiceConfigTest : public ServiceEndpointsTest,
                             public ::testing::WithParamInterface<BadConfigCase> {};

// Bad values leave the defaults in place instead of pointing the program nowhere.
TEST_P(BadServiceConfigTest, KeepsDefaults) {
    WriteFile(Conf(), GetParam().content);
    ServiceEndpoints e = LoadServiceEndpoints(Conf(), nullptr);
    EXPECT_EQ(e.Origin(), "http://127.0.0.1:18080");
    EXPECT_EQ(e.searchQuery, "http://127.0.0.1:18080/s?wd=");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadServiceConfigTest,
    ::testing::Values(BadConfigCase{"NotIni", "[service\nurl\n"},
                      BadConfigCase{"Binary", "\x01\xfe\xff[]=\n\x7f"},
                      BadConfigCase{"FtpScheme", "[service]\nurl = ftp://host/\n"},
                      BadConfigCase{"Relative", "[service]\nurl = /portlets\n"},
                      BadConfigCase{"NoHost", "[service]\nurl = http://\n"},
                      BadConfigCase{"UserInfo", "[service]\nurl = http://u:p@host/\n"},
                      BadConfigCase{"BadPort", "[service]\nurl = http://host:99999/\n"},
                      BadConfigCase{"QueryWithoutKey", "[search]\nquery = http://s.example/q=\n"},
                      BadConfigCase{"QueryNotAbsolute", "[search]\nquery = s?wd=\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
    const char* url;
    bool isService;
};

class IsServiceOriginTest : public ServiceEndpointsTest,
                            public ::testing::WithParamInterface<OriginCase> {};

TEST_P(IsServiceOriginTest, ComparesSchemeHostAndPort) {
    ::setenv(kServiceUrlVariable, "http://games.example:8080", 1);
    ReloadEndpoints();
    EXPECT_EQ(IsServiceOrigin(GetParam().url), GetParam().isService) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Cases, IsServiceOriginTest,
                         ::testing::Values(OriginCase{"http://games.example:8080/portlets", true},
                                           OriginCase{"HTTP://GAMES.example:8080/", true},
                                           OriginCase{"http://games.example:8080", true},
                                           OriginCase{"https://games.example:8080/", false},
                                           OriginCase{"http://games.example/", false},
                                           OriginCase{"http://games.example:8081/", false},
                                           OriginCase{"http://games.example.evil.net:8080/", false},
                                           OriginCase{"http://games.example:8080@evil.net/", false},
                                           OriginCase{"lumoba://home", false},
                                           OriginCase{"", false}, OriginCase{"not a url", false}));

TEST_F(ServiceEndpointsTest, ProcessWideEndpointsReadEnvironment) {
    ::setenv(kServiceUrlVariable, "http://10.1.2.3:9000", 1);
    ReloadEndpoints();
    EXPECT_EQ(ServiceUrl(kHomePagePath), "http://10.1.2.3:9000/portlets");
    ::unsetenv(kServiceUrlVariable);
    ReloadEndpoints();
    EXPECT_EQ(ServiceUrl(kHomePagePath), "http://127.0.0.1:18080/portlets");
}

// An oversized file is not read at all (not even its first, valid lines) and is
// left as the user wrote it.
TEST_F(ServiceEndpointsTest, OversizedConfigFileIsIgnoredAndLeftInPlace) {
    std::string content = "[service]\nurl = http://other.example:9000/\n";
    while (content.size() <= (64u << 10)) content += "; padding padding padding padding\n";
    WriteFile(Conf(), content);
    ServiceEndpoints e = LoadServiceEndpoints(Conf(), nullptr);
    EXPECT_EQ(e.Origin(), "http://127.0.0.1:18080");
    EXPECT_EQ(ReadFile(Conf()), content);
}

}  // namespace
}  // namespace Lumoba::Service
