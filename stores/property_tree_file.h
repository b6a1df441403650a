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

// What reading a store file found.
enum class StoreFileState {
    Missing,  // no file, or one holding nothing (white space, only the declaration)
    Read,     // parsed whole
    Damaged,  // unreadable, too large, nested too deeply or not well-formed XML
};

struct StoreFileRead {
    StoreFileState state = StoreFileState::Missing;
    boost::property_tree::ptree tree;  // filled when state is Read
};

// Reads and parses the whole file. Size and nesting are checked before parsing
// (kMaxStoreFileBytes, kMaxStoreNesting), so no file can exhaust memory or the
// reader's stack. A damaged file is logged and left where it is.
StoreFileRead ReadStoreFile(const std::filesystem::path& path);

// The tree of a store file whose single root element is `rootName`; nullopt when
// there is none. A damaged file, or a well-formed one with another root, is kept
// aside (platform/damaged_file.h) so that the next save cannot overwrite it; when
// it cannot be moved, `mustNotOverwrite` is set and the caller must not save.
std::optional<boost::property_tree::ptree> LoadStoreTree(const std::filesystem::path& path,
                                                         std::string_view rootName,
                                                         bool& mustNotOverwrite);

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
