/*
 * Keeps two maps in step, index to (vk, flag) and (vk, flag) to index, so each command has at most
 * one key and each key at most one command. JSON notices pass through ReadNotice into the numeric
 * AddHotKey, the only code that inserts table entries. Translate tries the fixed keys before the
 * table.
 */
#include "ui/c_hot_key_translate.h"

#include <json/value.h>

#include <memory>
#include <string>

#include "platform/json_text.h"
#include "platform/protocol.h"

namespace Lumoba::Utils {

namespace {

struct Notice {
    int index;
    unsigned flag;
    std::uint16_t vk;
};

// Any JSON integer is accepted, signed or unsigned.
bool IsNumber(const Json::Value& v) { return v.isInt64() || v.isUInt64(); }

std::optional<Notice> ReadNotice(const Json::Value& v) {
    if (!v.isObject()) return std::nullopt;
    const Json::Value& index = v["hotKeyIndex"];
    const Json::Value& flag = v["flag"];
    const Json::Value& vk = v["vk"];
    if (!index.isInt() || !IsNumber(flag) || !IsNumber(vk)) return std::nullopt;
    // flag is masked to 32 bits and vk to 16, so a vk of 0x10041 becomes 0x41.
    return Notice{index.asInt(), static_cast<unsigned>(flag.asUInt64() & 0xFFFFFFFFu),
                  static_cast<std::uint16_t>(vk.asInt64() & 0xFFFF)};
}

}  // namespace

void CHotKeyTranslate::AddHotKey(int hotKeyIndex, unsigned flag, std::uint16_t vk) {
    // This index's old entry leaves both maps first, so adding it again moves it to the new key.
    if (auto old = byIndex_.find(hotKeyIndex); old != byIndex_.end()) {
        byKey_.erase(old->second);
        byIndex_.erase(old);
    }
    const std::pair<std::uint16_t, unsigned> key{vk, flag};
    // When the key is taken, this index ends with no entry at all, because its old one is already
    // gone.
    if (byKey_.count(key)) return;  // the key belongs to another command: the first keeps it
    byKey_[key] = hotKeyIndex;
    byIndex_[hotKeyIndex] = key;
}

bool CHotKeyTranslate::AddHotKey(std::string_view jsonNotice) {
    const auto value = Platform::ParseJson(jsonNotice);
    if (!value) return false;
    const auto notice = ReadNotice(*value);
    if (!notice) return false;
    AddHotKey(notice->index, notice->flag, notice->vk);
    return true;
}

bool CHotKeyTranslate::LoadHotKeys(std::string_view jsonArray) {
    const auto value = Platform::ParseJson(jsonArray);
    if (!value || !value->isArray()) return false;
    // The maps are cleared only after the text parsed as an array, so bad text leaves the table as
    // it was.
    byIndex_.clear();
    byKey_.clear();
    for (const Json::Value& element : *value) {
        if (const auto notice = ReadNotice(element))
            AddHotKey(notice->index, notice->flag, notice->vk);
    }
    return true;
}

std::optional<int> CHotKeyTranslate::Lookup(std::uint16_t vk, unsigned flags) const {
    // A zero key code or zero modifiers never match.
    if (vk == 0 || flags == 0) return std::nullopt;
    const auto it = byKey_.find({vk, flags});
    if (it == byKey_.end()) return std::nullopt;
    return it->second;
}

std::optional<CHotKeyTranslate::Command> CHotKeyTranslate::Translate(const KeyStroke& key) const {
    if (key.vk == 0) return std::nullopt;
    // The fixed keys come first, so a table entry for Alt+D, F11 or Escape is never reached. F11
    // and Escape match with any modifiers.
    if (key.vk == kVkD && key.flags == kShortcutAlt) return Command{kVkD, Protocol::kKeyFocusAddress};
    if (key.vk == kVkF11 || key.vk == kVkEscape) return Command{key.vk, Protocol::kKeyEscapeOrF11};
    if (const auto index = Lookup(key.vk, key.flags)) return Command{key.vk, *index};
    return std::nullopt;
}

}  // namespace Lumoba::Utils
