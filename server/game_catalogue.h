#pragma once
// The games the service knows, loaded from a JSON file shipped with it:
// {"games": [{"id", "name", "letters", "icon", "subtitle", "description", "url"}]}.
// "letters" holds the spelling a player types for the name (for Chinese names, the
// initials of the pinyin), so that the address bar finds games as the user types.
#include <json/value.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::Server {

struct GameEntry {
    std::string id;
    std::string name;
    std::string letters;
    std::string icon;
    std::string subtitle;
    std::string description;
    std::string url;
};

class GameCatalogue {
  public:
    static constexpr std::size_t kMaxMatches = 8;

    // Entries without a text "id" and "name" are skipped; an unreadable file is an error.
    static std::optional<GameCatalogue> Load(const std::filesystem::path& path, std::string& error);
    static GameCatalogue FromJson(const Json::Value& root);

    // Games whose name, letters or id contain `letters` (ASCII letters compared without
    // case), in catalogue order, at most kMaxMatches.
    std::vector<const GameEntry*> Search(std::string_view letters) const;

    const std::vector<GameEntry>& Games() const { return m_games; }

  private:
    std::vector<GameEntry> m_games;
};

}  // namespace Lumoba::Server
