// The update package: the service announces the file's own digest and size and
// serves the file at the announced address.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "server/reference_service.h"

namespace Lumoba::Server {
namespace {

namespace fs = std::filesystem;

class UpdatePackage : public ::testing::Test {
  protected:
    // Builds a folder with a 1536-byte package and an upgrade.json whose url and md5 do not match
    // that package, so the test can tell which values the service announces.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumoba-package-test-XXXXXX").string();
        // The std::string buffer is writable through data(), which mkdtemp needs to fill in the
        // XXXXXX.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The service started later keeps its XDG data under this folder.
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        fs::create_directories(dir_ / "pkg");
        std::ofstream(dir_ / "pkg" / "LumobaBox-2.0.zip", std::ios::binary)
            << std::string(1536, 'z');
        std::ofstream(dir_ / "upgrade.json")
            << R"({"version": "2.0", "date": "2026-12-12", "description": "d",
                  "upfunctions": [{"content": "a"}], "url": "/elsewhere.zip",
                  "md5": "0123456789abcdef0123456789abcdef",
                  "package": "pkg/LumobaBox-2.0.zip"})";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(UpdatePackage, TheAnnouncedPackageIsTheServedFile) {
    std::string error;
    const auto config = UpgradeConfig::Load(dir_ / "upgrade.json", error);
    ASSERT_TRUE(config) << error;
    const Json::Value reply = config->CheckReply("1.0", "http://h:1");
    // The address is built from the package's file name under /packages/, not from the url field
    // in upgrade.json.
    EXPECT_EQ(reply["url"].asString(), "http://h:1/packages/LumobaBox-2.0.zip");
    // The digest of 1536 "z" bytes, not the one written in the file.
    EXPECT_EQ(reply["md5"].asString(), "10d7fc42906bde8131d7783f94f684fa");
    // 1536 bytes is about 0.0015 MB, which shows as 0.0 at one decimal.
    EXPECT_EQ(reply["size"].asString(), "0.0MB");
    // An installed 2.0 equals the announced version, so no address is given.
    EXPECT_EQ(config->CheckReply("2.0", "http://h:1")["url"].asString(), "");

    ServiceConfig service;
    service.port = 0;
    service.dataDir = dir_ / "data";
    service.cataloguePath = LUMOBA_SOURCE_DIR "/server/catalogue.json";
    service.upgradePath = dir_ / "upgrade.json";
    service.pagesDir = LUMOBA_SOURCE_DIR "/server/pages";
    const auto running = ReferenceService::Start(service, error);
    ASSERT_TRUE(running) << error;
    Poco::Net::HTTPClientSession session("127.0.0.1", running->Port());
    // The running service must serve the announced path with its length and every byte.
    Poco::Net::HTTPRequest request("GET", "/packages/LumobaBox-2.0.zip");
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    EXPECT_EQ(response.getStatus(), Poco::Net::HTTPResponse::HTTP_OK);
    EXPECT_EQ(response.getContentLength64(), 1536);
    EXPECT_EQ(body, std::string(1536, 'z'));
}

TEST_F(UpdatePackage, AMissingPackageStopsTheService) {
    // Without the package file Load fails, and its error names the missing file.
    fs::remove(dir_ / "pkg" / "LumobaBox-2.0.zip");
    std::string error;
    EXPECT_FALSE(UpgradeConfig::Load(dir_ / "upgrade.json", error));
    EXPECT_NE(error.find("LumobaBox-2.0.zip"), std::string::npos);
}

}  // namespace
}  // namespace Lumoba::Server
