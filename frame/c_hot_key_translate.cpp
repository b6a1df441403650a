/*
 * Keeps two mirrored maps, index to (vk, flag) and (vk, flag) to index. They are filled from JSON
 * notices, either a whole array at once or one notice at a time, and both paths go through Add,
 * which keeps the maps in step. Lookup answers key presses whose flags come from
 * ShortcutFlagsFromState.
 */
#include "frame/c_hot_key_translate.h"

#include <gdk/gdk.h>
#include <json/reader.h>
#include <json/value.h>

#include <memory>

namespace Lumoba::Frame {
namespace {

std::optional<Json::Value> Parse(std::string_view text) {
    Json::CharReaderBuilder builder;
    // Nesting deeper than 20 levels is refused. A reported parse error and a thrown exception both
    // give nullopt.
    builder["stackLimit"] = 20;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return value;
}

// Only integers that fit int64 or uint64 pass; strings, booleans and null are refused.
bool IsNumber(const Json::Value& v) { return v.isInt64() || v.isUInt64(); }

}  // namespace

unsigned ShortcutFlagsFromState(unsigned state) {
    unsigned flags = 0;
    // Example: Ctrl+Alt gives 8 | 32 = 40.
    if (state & GDK_CONTROL_MASK) flags |= 8;
    if (state & GDK_SHIFT_MASK) flags |= 4;
    if (state & GDK_MOD1_MASK) flags |= 32;
    return flags;
}

bool CHotKeyTranslate::Add(int index, unsigned flag, std::uint16_t vk) {
    // The index's old entry is removed first, so giving a command a new key frees its old key. If
    // the new key is already taken, this index is left with no entry at all, yet true is returned.
    // Example: 1→(65,8) followed by 2→(65,8) leaves 2 absent.
    if (auto old = byIndex_.find(index); old != byIndex_.end()) {
        byKey_.erase(old->second);
        byIndex_.erase(old);
    }
    const std::pair<std::uint16_t, unsigned> key{vk, flag};
    if (byKey_.count(key)) return true;  // the key belongs to another command: first one wins
    byKey_[key] = index;
    byIndex_[index] = key;
    return true;
}

bool CHotKeyTranslate::AddHotKey(std::string_view jsonNotice) {
    const auto value = Parse(jsonNotice);
    if (!value || !value->isObject()) return false;
    const Json::Value& index = (*value)["hotKeyIndex"];
    const Json::Value& flag = (*value)["flag"];
    const Json::Value& vk = (*value)["vk"];
    if (!IsNumber(index) || !IsNumber(flag) || !IsNumber(vk)) return false;
    // Only the low 16 bits of vk are kept, so 0x10041 becomes 0x41.
    return Add(static_cast<int>(index.asInt64()), static_cast<unsigned>(flag.asUInt64()),
               static_cast<std::uint16_t>(vk.asInt64() & 0xFFFF));
}

bool CHotKeyTranslate::LoadHotKeys(std::string_view jsonArray) {
    // The table is emptied before parsing, so text that does not parse also leaves it empty.
    byIndex_.clear();
    byKey_.clear();
    const auto value = Parse(jsonArray);
    if (!value || !value->isArray()) return false;
    for (const Json::Value& notice : *value) {
        if (!notice.isObject()) continue;
        const Json::Value& index = notice["hotKeyIndex"];
        const Json::Value& flag = notice["flag"];
        const Json::Value& vk = notice["vk"];
        if (!IsNumber(index) || !IsNumber(flag) || !IsNumber(vk)) continue;
        Add(static_cast<int>(index.asInt64()), static_cast<unsigned>(flag.asUInt64()),
            static_cast<std::uint16_t>(vk.asInt64() & 0xFFFF));
    }
    return true;
}

std::optional<int> CHotKeyTranslate::Lookup(std::uint16_t vk, unsigned flags) const {
    // vk 0 or no modifier is never a shortcut.
    if (vk == 0 || flags == 0) return std::nullopt;
    auto it = byKey_.find({vk, flags});
    if (it == byKey_.end()) return std::nullopt;
    return it->second;
}

}  // namespace Lumoba::Frame
