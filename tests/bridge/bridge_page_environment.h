#pragma once
// The process-wide set-up of the page tests: temporary XDG folders, GTK, the
// message bus on the GTK main loop, and two page servers on 127.0.0.1: the
// "service" (LUMOBA_SERVICE_URL points at it) and a foreign origin on another port.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "helpers/page_server.h"

namespace Lumoba::Test {

class BridgePageEnvironment : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;

    static std::string ServiceUrl(const std::string& path);
    static std::string ForeignUrl(const std::string& path);
    static std::filesystem::path DataFolder();

  private:
    static inline std::filesystem::path root_;
    static inline std::unique_ptr<PageServer> service_;
    static inline std::unique_ptr<PageServer> foreign_;
};

}  // namespace Lumoba::Test
