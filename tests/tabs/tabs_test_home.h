#pragma once
// One private home for every suite of the tabs test program. The process's bus
// endpoint is made once, in the runtime folder set first; a suite that pointed
// XDG_RUNTIME_DIR elsewhere would leave helper processes unable to reach it.
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Lumoba::TabsTest {

// Sets XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR once and returns the root.
inline const std::string& TestHome() {
    static const std::string root = [] {
        std::string tmpl = std::string(g_get_tmp_dir()) + "/lumoba-tabs-test-XXXXXX";
        std::string made = mkdtemp(tmpl.data()) ? tmpl : std::string();
        ::setenv("XDG_DATA_HOME", (made + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (made + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", made.c_str(), 1);
        std::filesystem::create_directories(made + "/data");
        std::filesystem::create_directories(made + "/config");
        return made;
    }();
    return root;
}

}  // namespace Lumoba::TabsTest
