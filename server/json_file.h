#pragma once
// Reads a small JSON configuration file shipped with the service.
#include <json/value.h>

#include <filesystem>
#include <optional>
#include <string>

namespace Lumoba::Server {

// The parsed document, or nullopt with `error` set (missing file, bad JSON, too large).
std::optional<Json::Value> ReadJsonFile(const std::filesystem::path& path, std::string& error);

}  // namespace Lumoba::Server
