#pragma once
// The settings file (settings.xml in the data folder):
//   <user><settings>
//       <strings><KEY>text</KEY>...</strings>
//       <int><KEY>decimal</KEY>...</int>
//       <bool><KEY>true|false</KEY>...</bool>
//   </settings></user>
// Loading fills the six hot-key integers (0 when missing) and the four switches
// (false when missing) and takes every string that is there.
#include <array>
#include <filesystem>
#include <string_view>

#include "stores/property_mgr_base.h"

namespace Lumoba::Utils {

inline constexpr std::string_view kSettingsFileName = "settings.xml";

inline constexpr std::array<std::string_view, 6> kIntegerSettingKeys = {
    "bossKey",        "catchScreenKey",  "recordVideoKey",
    "splitScreenKey", "addFovoritesKey", "diplayFovoritesKey"};
inline constexpr std::array<std::string_view, 4> kBooleanSettingKeys = {
    "bDoubleCloseTab", "bAutoStart", "bSwitchTabByMouseWheel", "bPopConfirm"};

class CSettingPropertyTreeMgr : public CPropertyMgrBase {
  public:
    // Loads `path` at once.
    explicit CSettingPropertyTreeMgr(std::filesystem::path path);
    // Saves the table to the file.
    ~CSettingPropertyTreeMgr() override;

    bool Load() override;
    bool Save() override;
};

// <data folder>/settings.xml
std::filesystem::path SettingsFilePath();

}  // namespace Lumoba::Utils
