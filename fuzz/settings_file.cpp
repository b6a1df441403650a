// settings.xml, read at start and written back: what the program reads from any
// file, it writes so that the next start reads the same settings.
#include "fuzz/support/fuzz_support.h"
#include "stores/property_tree_file.h"
#include "stores/setting_property_tree_mgr.h"

using namespace Lumoba;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = Fuzz::FreshFolder();
    const auto file = folder / "settings.xml";
    Fuzz::WriteBytes(file, Fuzz::AsText(data, size));
    Utils::SettingsTable read;
    {
        Utils::CSettingPropertyTreeMgr settings(file);  // reads; writes back when it goes
        read = settings.Table();
    }
    if (read.empty()) return 0;  // nothing was understood: the defaults were written
    Utils::SettingsTable expected;
    for (const auto& [key, value] : read)
        if (Utils::IsPlainElementName(key)) expected.emplace(key, value);
    Utils::CSettingPropertyTreeMgr again(file);
    Fuzz::Require(again.Table() == expected, "the settings written are read back the same");
    return 0;
}
