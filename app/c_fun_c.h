#pragma once
// The per-user folders of the program: the data folder and the folders below it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::App {

class CFunC {
  public:
    // Resolves the folders (from the XDG data folder) and creates missing ones with
    // mode 0700. A folder that cannot be created is left to fail at its first use.
    CFunC();

    // dataFolder + "/" + name, created when missing. std::nullopt for a name that
    // is not one plain folder name (empty, ".", "..", or containing a slash).
    std::optional<std::filesystem::path> MakeSubFolder(std::string_view name) const;

    std::filesystem::path dataFolder;         // $XDG_DATA_HOME/Lumoba
    std::filesystem::path iconFolder;         // dataFolder/icon
    std::filesystem::path mouseRecordFolder;  // dataFolder/MouseRecordCache
    std::string reserved1;                    // two further strings, unused
    std::string reserved2;
};

}  // namespace Lumoba::App
