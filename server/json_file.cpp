/*
 * Reads a size-limited JSON file and parses it; either failure returns nullopt with an error
 * naming the path.
 */
#include "server/json_file.h"

#include "platform/atomic_file.h"
#include "platform/json_text.h"

namespace Lumoba::Server {

std::optional<Json::Value> ReadJsonFile(const std::filesystem::path& path, std::string& error) {
    const auto text = Platform::ReadWholeFile(path, Platform::kMaxJsonBytes);
    if (!text) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    std::string parseError;
    // On a parse failure `root` is empty and the parser's message is prefixed with the path.
    auto root = Platform::ParseJson(*text, {}, &parseError);
    if (!root) error = path.string() + ": " + parseError;
    return root;
}

}  // namespace Lumoba::Server
