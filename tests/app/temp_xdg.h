#pragma once
// A fixture that points the XDG folders at a fresh temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

class TempXdgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumoba_app_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};
