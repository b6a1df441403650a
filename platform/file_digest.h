#pragma once
// MD5 digests of files and bytes in the text form the service announces for its
// packages: 32 lower-case hexadecimal digits. The comparison is exact, so a digest
// written in upper case never matches.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Platform {

// The digest of the file's bytes; nothing when the file cannot be opened or a read
// fails before its end.
std::optional<std::string> FileMd5Hex(const std::filesystem::path& file);

// The digest of `bytes` (the same text form).
std::string Md5Hex(std::string_view bytes);

// True when the file's digest equals `expected` character for character.
bool PackageDigestMatches(const std::filesystem::path& file, std::string_view expected);

}  // namespace Lumoba::Platform
