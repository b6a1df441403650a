/*
 * Reads store files in stages, and each stage can stop early: existence, a bounded read, the depth
 * scan, then the Boost XML parser. LoadStoreTree adds the root check and moves damaged files
 * aside. WritePropertyTreeFile serialises in memory before an atomic replace. A read reports its
 * outcome as a StoreFileState, and the mustNotOverwrite flag carries the one case that a later
 * save must respect.
 */
#include "stores/property_tree_file.h"

#include <boost/property_tree/xml_parser.hpp>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/damaged_file.h"
#include "stores/markup_scan.h"
#include "stores/store_log.h"

namespace Lumoba::Utils {

namespace pt = boost::property_tree;

StoreFileRead ReadStoreFile(const std::filesystem::path& path) {
    StoreFileRead result;
    std::error_code ec;
    // An error from exists counts as no file.
    if (!std::filesystem::exists(path, ec)) return result;
    // From here every early return reports Damaged; only the two explicit paths below give Missing
    // or Read.
    result.state = StoreFileState::Damaged;
    auto content = Platform::ReadWholeFile(path, kMaxStoreFileBytes);
    if (!content) {
        LogStoreNotice("cannot read store file (unreadable or too large)", path.string());
        return result;
    }
    const MarkupScan scan = ScanMarkup(*content);
    if (scan.maxDepth > kMaxStoreNesting) {
        LogStoreNotice("refusing store file nested too deeply", path.string());
        return result;
    }
    if (!scan.hasContent) {
        result.state = StoreFileState::Missing;
        return result;
    }
    std::istringstream in(*content);
    try {
        pt::read_xml(in, result.tree);
    } catch (const pt::ptree_error& e) {
        LogStoreNotice("malformed store file", path.string() + ": " + e.what());
        // The parser may have filled part of the tree before it failed; clearing it keeps the
        // Damaged result empty.
        result.tree.clear();
        return result;
    }
    result.state = StoreFileState::Read;
    return result;
}

std::optional<pt::ptree> LoadStoreTree(const std::filesystem::path& path, std::string_view rootName,
                                       bool& mustNotOverwrite) {
    mustNotOverwrite = false;
    StoreFileRead read = ReadStoreFile(path);
    if (read.state == StoreFileState::Missing) return std::nullopt;
    if (read.state == StoreFileState::Read) {
        // Comments around the root element are allowed.
        std::size_t elements = 0;
        bool rootFound = false;
        for (const auto& [name, child] : read.tree) {
            if (IsSpecialTreeNode(name)) continue;
            ++elements;
            rootFound = rootFound || name == rootName;
        }
        // There must be exactly one element, and it must be rootName: a second element, or a
        // single root with another name, counts as damage.
        if (elements == 1 && rootFound) return std::move(read.tree);
        LogStoreNotice("store file has an unexpected root element", path.string());
    }
    if (!Platform::KeepDamagedFileAside(path)) {
        // Another process may have moved it aside first; only a file still in
        // place needs protecting.
        std::error_code ec;
        // symlink_status also sees a dangling link, so anything still at the path blocks saving.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
            mustNotOverwrite = true;
        }
    }
    return std::nullopt;
}

bool WritePropertyTreeFile(const std::filesystem::path& path, const pt::ptree& tree) {
    std::ostringstream out;
    try {
        // Serialising into memory first means a failure leaves the file untouched.
        pt::write_xml(out, tree, pt::xml_writer_make_settings<std::string>(' ', 4, "utf-8"));
    } catch (const pt::ptree_error& e) {
        LogStoreNotice("cannot serialise store file", path.string() + ": " + e.what());
        return false;
    }
    if (!Platform::WriteFileAtomically(path, out.str())) {
        LogStoreNotice("cannot write store file", path.string());
        return false;
    }
    return true;
}

bool IsPlainElementName(std::string_view name) {
    if (name.empty()) return false;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(name.front()) && name.front() != '_') return false;
    for (char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
    }
    // The reserved-prefix test ignores case, so "XmlKey" is refused too; "my.key" has already
    // failed above, because a dot would split the path.
    if (name.size() >= 3) {
        auto lower = [](char c) { return static_cast<char>(c | 0x20); };
        if (lower(name[0]) == 'x' && lower(name[1]) == 'm' && lower(name[2]) == 'l') return false;
    }
    return true;
}

bool IsSpecialTreeNode(std::string_view name) { return name.empty() || name.front() == '<'; }

}  // namespace Lumoba::Utils
