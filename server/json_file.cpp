#include "server/json_file.h"

#include <json/reader.h>

#include <memory>

#include "platform/atomic_file.h"

namespace Lumoba::Server {

std::optional<Json::Value> ReadJsonFile(const std::filesystem::path& path, std::string& error) {
    const auto text = Platform::ReadWholeFile(path, 4u << 20);
    if (!text) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string parseError;
    if (!reader->parse(text->data(), text->data() + text->size(), &root, &parseError)) {
        error = path.string() + ": " + parseError;
        return std::nullopt;
    }
    return root;
}

}  // namespace Lumoba::Server
