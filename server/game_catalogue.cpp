/*
 * Loads the game list from JSON and searches it. Load reads the file and rejects a root without a
 * "games" array. FromJson then keeps entries with a text id and a non-empty text name, copying
 * other members only when they are strings. Search lowercases ASCII letters on both sides and
 * matches substrings of name, letters and id.
 */
#include "server/game_catalogue.h"

#include <iostream>

#include "server/json_file.h"

namespace Lumoba::Server {

namespace {

// Only A to Z change, so the UTF-8 bytes of Chinese names pass as they are and match byte for
// byte.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A missing or non-string member becomes an empty string.
std::string TextMember(const Json::Value& item, const char* name) {
    const Json::Value& value = item[name];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

GameCatalogue GameCatalogue::FromJson(const Json::Value& root) {
    GameCatalogue catalogue;
    // FromJson accepts any root; without a "games" array the catalogue is empty.
    const Json::Value& games = root.isObject() ? root["games"] : Json::Value::nullSingleton();
    if (!games.isArray()) return catalogue;
    for (const Json::Value& item : games) {
        if (!item.isObject() || !item["id"].isString() || !item["name"].isString() ||
            item["name"].asString().empty()) {
            std::cerr << "catalogue: skipping an entry without a text id and name\n";
            continue;
        }
        // The braced list must follow the field order of GameEntry: id, name, letters, icon,
        // subtitle, description, url.
        catalogue.m_games.push_back({TextMember(item, "id"), TextMember(item, "name"),
                                     TextMember(item, "letters"), TextMember(item, "icon"),
                                     TextMember(item, "subtitle"), TextMember(item, "description"),
                                     TextMember(item, "url")});
    }
    return catalogue;
}

std::optional<GameCatalogue> GameCatalogue::Load(const std::filesystem::path& path,
                                                 std::string& error) {
    const auto root = ReadJsonFile(path, error);
    if (!root) return std::nullopt;
    if (!root->isObject() || !(*root)["games"].isArray()) {
        error = path.string() + ": expected an object with a \"games\" array";
        return std::nullopt;
    }
    return FromJson(*root);
}

std::vector<const GameEntry*> GameCatalogue::Search(std::string_view letters) const {
    std::vector<const GameEntry*> matches;
    const std::string needle = AsciiLower(letters);
    // An empty query returns no matches rather than the whole catalogue.
    if (needle.empty()) return matches;
    for (const GameEntry& game : m_games) {
        // For example, the needle "ab" matches the id "Abc" because both sides are lowered, and
        // the search stops at the eighth match.
        if (AsciiLower(game.name).find(needle) != std::string::npos ||
            AsciiLower(game.letters).find(needle) != std::string::npos ||
            AsciiLower(game.id).find(needle) != std::string::npos) {
            matches.push_back(&game);
            if (matches.size() == kMaxMatches) break;
        }
    }
    return matches;
}

}  // namespace Lumoba::Server
