#pragma once
// Reading and writing the XML property files of the stores: Boost property trees,
// an XML declaration with encoding "utf-8", 4-space indentation, and an atomic,
// private (0600) replacement of the file.
#include <boost/property_tree/ptree.hpp>
#include <filesystem>
#include <optional>
#include <string_view>

namespace Lumoba::Utils {

// Largest store file that is read; anything bigger is treated as damaged.
inline constexpr std::size_t kMaxStoreFileBytes = 8u << 20;

// Parses the whole file; nullopt when it is missing, unreadable, too large or not
// well-formed XML (the reason is logged, except for a missing file).
std::optional<boost::property_tree::ptree> ReadPropertyTreeFile(const std::filesystem::path& path);

// Writes `tree` as XML and replaces the file atomically; false leaves the old file.
bool WritePropertyTreeFile(const std::filesystem::path& path,
                           const boost::property_tree::ptree& tree);

// True for names that can be written as an element name and read back as the same
// single path step: an ASCII letter or "_" followed by letters, digits, "_" or "-",
// and no reserved "xml" prefix. Other names would break the file or the path.
bool IsPlainElementName(std::string_view name);

// Property-tree children that are not elements (attributes, comments).
bool IsSpecialTreeNode(std::string_view name);

}  // namespace Lumoba::Utils
