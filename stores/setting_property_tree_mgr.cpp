/*
 * Maps the settings table to and from settings.xml. Load takes every element under strings as text
 * but reads only the listed integer and boolean keys, so other int or bool entries in the file are
 * dropped. Save sorts the table into the three sections by value kind. Because the constructor
 * loads and the destructor saves, each object reads, changes and rewrites the file. The save is
 * skipped when the loaded file was damaged and could not be moved aside.
 */
#include "stores/setting_property_tree_mgr.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/paths.h"
#include "stores/property_tree_file.h"
#include "stores/store_log.h"

namespace Lumoba::Utils {

namespace pt = boost::property_tree;

namespace {

constexpr const char* kStringsPath = "user.settings.strings";
constexpr const char* kIntPath = "user.settings.int.";
constexpr const char* kBoolPath = "user.settings.bool.";

// Decimal text of a signed or unsigned 32-bit value; an unsigned value above the
// signed range keeps its bits. Anything else (text, overflow) reads as 0.
std::int32_t ParseStoredInteger(const std::string& text) {
    // Example: " 4294967295 " trims to 4294967295, which fits uint32 and comes back as int32 -1;
    // "-5" gives -5; "12a", "+3" and "5000000000" all give 0.
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos) return 0;
    long long value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return 0;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > static_cast<long long>(std::numeric_limits<std::uint32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Adds <section>/<key> without interpreting dots in the key as path steps.
void PutLeaf(pt::ptree& section, const std::string& key, const std::string& text) {
    section.push_back({key, pt::ptree(text)});
}

}  // namespace

CSettingPropertyTreeMgr::CSettingPropertyTreeMgr(std::filesystem::path path)
    : CPropertyMgrBase(std::move(path)) {
    Load();
}

CSettingPropertyTreeMgr::~CSettingPropertyTreeMgr() { Save(); }

bool CSettingPropertyTreeMgr::Load() {
    // A missing or damaged file returns before any key is filled, so the table stays as it was at
    // construction.
    auto tree = LoadStoreTree(path_, "user", mustNotOverwrite_);
    if (!tree) return false;
    try {
        if (auto strings = tree->get_child_optional(kStringsPath)) {
            for (const auto& [name, child] : *strings) {
                if (IsSpecialTreeNode(name)) continue;
                table_.insert_or_assign(name, SettingValue(child.data()));
            }
        }
        for (std::string_view key : kIntegerSettingKeys) {
            // A missing key or unparsable text stores 0, so after a load that returns true all six
            // integer keys exist.
            auto text = tree->get_optional<std::string>(kIntPath + std::string(key));
            table_.insert_or_assign(std::string(key),
                                    SettingValue(text ? ParseStoredInteger(*text) : 0));
        }
        for (std::string_view key : kBooleanSettingKeys) {
            // A value Boost cannot convert to bool reads as false, like a missing one.
            auto value = tree->get_optional<bool>(kBoolPath + std::string(key));
            table_.insert_or_assign(std::string(key), SettingValue(value.value_or(false)));
        }
    } catch (const pt::ptree_error& e) {
        LogStoreNotice("settings file partly read", e.what());
        return false;
    }
    return true;
}

bool CSettingPropertyTreeMgr::Save() {
    // Set by Load when the damaged file could not be moved aside; writing now would replace it.
    if (mustNotOverwrite_) {
        LogStoreNotice("not saving over a damaged settings file", path_.string());
        return false;
    }
    pt::ptree strings, integers, booleans;
    for (const auto& [key, value] : table_) {
        if (!IsPlainElementName(key)) {
            // Such a key would make the file unreadable or land under another path.
            LogStoreNotice("not saving setting with unusable name", key);
            continue;
        }
        if (const auto* s = std::get_if<std::string>(&value)) {
            PutLeaf(strings, key, *s);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            PutLeaf(booleans, key, *b ? "true" : "false");
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            // A uint32 is written as its unsigned decimal, e.g. 4294967295; Load turns that back
            // into int32 -1 with the same bits, so the value's kind changes across a round trip.
            PutLeaf(integers, key, std::to_string(*i));
        } else if (const auto* u = std::get_if<std::uint32_t>(&value)) {
            PutLeaf(integers, key, std::to_string(*u));
        }
    }
    // This also happens when every key was skipped as unusable.
    if (strings.empty() && integers.empty() && booleans.empty()) {
        // A file needs its root element: an empty table writes the defaults that
        // loading gives for missing keys.
        for (std::string_view key : kIntegerSettingKeys) PutLeaf(integers, std::string(key), "0");
        for (std::string_view key : kBooleanSettingKeys) {
            PutLeaf(booleans, std::string(key), "false");
        }
    }
    pt::ptree settings;
    if (!strings.empty()) settings.add_child("strings", strings);
    if (!integers.empty()) settings.add_child("int", integers);
    if (!booleans.empty()) settings.add_child("bool", booleans);
    pt::ptree tree;
    // add_child splits the dotted path, which puts <user><settings> around the sections.
    tree.add_child("user.settings", settings);
    return WritePropertyTreeFile(path_, tree);
}

std::filesystem::path SettingsFilePath() {
    return Platform::ProgramDataFolder() / std::string(kSettingsFileName);
}

}  // namespace Lumoba::Utils
