/*
 * Translates between the settings page and the settings table. ApplySettingChange parses a JSON
 * request and picks a handler by its setItem member. Each handler checks its members and first
 * acts on the system where the setting has an outside effect (the auto-start entry, the boss-key
 * registration, the folder picker). Only then does it write the live table, recording the written
 * keys and any page reply or hot-key notice in the result. A hot key is stored as one integer,
 * with the modifier bits shifted left 16 above the key code. The two Build functions emit fixed
 * member orders.
 */
#include "stores/settings_page.h"

#include <json/value.h>

#include <array>
#include <memory>
#include <utility>

#include "platform/json_text.h"
#include "platform/paths.h"
#include "stores/auto_start_entry.h"
#include "stores/ordered_json_object.h"
#include "stores/setting_property_tree_mgr.h"
#include "stores/settings_table.h"
#include "stores/store_log.h"

namespace Lumoba::Utils {

namespace {

using Outcome = SettingChangeResult::Outcome;

// The request text comes from a web page: bound its size and nesting.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

// Where each of Ctrl, Shift and Alt lands in a modifier mask; the boss key and the other shortcuts
// use different bit sets.
struct FlagBits {
    unsigned ctrl, shift, alt;
};
constexpr FlagBits kBossBits{kBossCtrl, kBossShift, kBossAlt};
constexpr FlagBits kShortcutBits{kShortcutCtrl, kShortcutShift, kShortcutAlt};

// hotKeyIndex is the number sent to the tab processes for that key in its notice.
struct ShortcutSlot {
    std::string_view key;
    int hotKeyIndex;
};
// The order of the start-up table sent to the tab processes.
constexpr std::array<ShortcutSlot, 7> kShortcutSlots = {{{"splitScreenKey", 1},
                                                         {"recordVideoKey", 3},
                                                         {"catchScreenKey", 2},
                                                         {"addFovoritesKey", 5},
                                                         {"diplayFovoritesKey", 6},
                                                         {"openNewTabKey", 8},
                                                         {"openNewWindowKey", 9}}};

// Only a JSON object is accepted; arrays and scalars give nullopt, just as unparsable text does.
std::optional<Json::Value> ParseRequest(std::string_view text) {
    auto root = Platform::ParseJson(text, {.maxBytes = kMaxRequestBytes});
    if (!root || !root->isObject()) return std::nullopt;
    return root;
}

// A switch of the page: a boolean, a number or the text "true"/"false". A missing
// member is false; anything else is malformed.
std::optional<bool> ReadFlag(const Json::Value& request, const char* name) {
    const Json::Value& value = request[name];
    // A missing member reads as null in jsoncpp, so an absent flag is false rather than an error;
    // 2 or -1 read as true.
    if (value.isNull()) return false;
    if (value.isBool()) return value.asBool();
    if (value.isIntegral()) return value.asLargestInt() != 0;
    if (value.isString()) {
        if (value.asString() == "true") return true;
        if (value.asString() == "false") return false;
    }
    return std::nullopt;
}

// A virtual-key code 0..0xFFFF.
std::optional<unsigned> ReadKeyCode(const Json::Value& request) {
    const Json::Value& value = request["hotKey"];
    if (!value.isIntegral()) return std::nullopt;
    const auto code = value.asLargestInt();
    // Anything negative or above 0xFFFF is rejected, so the code fits the low 16 bits of the
    // stored value.
    if (code < 0 || code > 0xFFFF) return std::nullopt;
    return static_cast<unsigned>(code);
}

std::optional<unsigned> ReadModifiers(const Json::Value& request, const FlagBits& bits) {
    auto ctrl = ReadFlag(request, "bCtrl");
    auto shift = ReadFlag(request, "bShift");
    auto alt = ReadFlag(request, "bAtl");
    // One malformed flag rejects the whole request. Example with kBossBits: bCtrl true, bShift
    // missing and bAtl "true" give kBossCtrl | kBossAlt.
    if (!ctrl || !shift || !alt) return std::nullopt;
    return (*ctrl ? bits.ctrl : 0u) | (*shift ? bits.shift : 0u) | (*alt ? bits.alt : 0u);
}

std::uint32_t StoredBits(const SettingsTable& table, std::string_view key, bool& present) {
    // GetSettingInt's result tells whether the key was found; the int is reinterpreted as uint32,
    // so a negative stored value keeps its high modifier bits.
    int value = 0;
    present = GetSettingInt(key, value, table);
    return static_cast<std::uint32_t>(value);
}

OrderedJsonObject HotKeyObject(std::uint32_t value, const FlagBits& bits) {
    // The modifiers are the upper 16 bits; each of the three flag members is true when its bit
    // from `bits` is set.
    const unsigned flags = value >> 16;
    OrderedJsonObject object;
    object.Add("hotKey", Json::Value(value & 0xFF))
        .Add("bCtrl", Json::Value((flags & bits.ctrl) != 0))
        .Add("bShift", Json::Value((flags & bits.shift) != 0))
        .Add("bAtl", Json::Value((flags & bits.alt) != 0));
    return object;
}

std::string HotKeyNotice(int hotKeyIndex, unsigned flags, unsigned vk) {
    OrderedJsonObject notice;
    notice.Add("hotKeyIndex", Json::Value(hotKeyIndex))
        .Add("flag", Json::Value(flags))
        .Add("vk", Json::Value(vk));
    return notice.Text();
}

// Every write goes through here, so putKeys lists each changed key and the outcome becomes Changed
// once a key is put.
void Put(SettingChangeResult& result, SettingsTable& table, std::string key, SettingValue value) {
    PutSetting(key, std::move(value), table);
    result.putKeys.push_back(std::move(key));
    result.outcome = Outcome::Changed;
}

SettingChangeResult ChangeSwitch(const Json::Value& request, const std::string& key,
                                 const SettingChangeContext& context) {
    SettingChangeResult result;
    const Json::Value& selected = request["bSelected"];
    // A request without bSelected returns the default result untouched.
    if (selected.isNull()) return result;
    auto value = ReadFlag(request, "bSelected");
    if (!value) return result;
    if (key == "bAutoStart") {
        // The stored switch follows what the system really does.
        std::filesystem::path exe =
            context.executable.empty() ? Platform::ExecutablePath() : context.executable;
        // If the system change fails, the table is left alone and the outcome is Refused.
        const bool ok = *value ? AutoStartEntry::Enable(exe) : AutoStartEntry::Disable();
        if (!ok) {
            result.outcome = Outcome::Refused;
            return result;
        }
    }
    Put(result, context.table, key, *value);
    return result;
}

SettingChangeResult ChangeFolder(const Json::Value& request, const std::string& key,
                                 const SettingChangeContext& context) {
    SettingChangeResult result;
    if (!context.folders) return result;
    // Set before the picker opens, so cancelling reports NoChange, while a missing picker leaves
    // the default outcome.
    result.outcome = Outcome::NoChange;
    auto folder = context.folders->PickFolder(kFolderPickerTitle);
    if (!folder || folder->empty()) return result;  // cancelled: no reply either
    if (folder->size() > kMaxFolderPathBytes) {
        LogStoreNotice("folder path too long, not stored");
        result.outcome = Outcome::Refused;
        return result;
    }
    Put(result, context.table, key, *folder);
    OrderedJsonObject reply;
    // elId is copied from the request unchanged; when it is absent, it is written as null.
    reply.Add("filepath", Json::Value(*folder))
        .Add("error", Json::Value(""))
        .Add("elId", request["elId"]);
    result.pageReply = reply.Text();
    return result;
}

SettingChangeResult ChangeBossKey(const Json::Value& request, const SettingChangeContext& context) {
    SettingChangeResult result;
    auto key = ReadKeyCode(request);
    auto modifiers = ReadModifiers(request, kBossBits);
    // Malformed members or no registrar leave the default outcome. Zero modifiers or a zero key
    // are accepted but change nothing, and the current registration is not touched.
    if (!key || !modifiers || !context.hotKeys) return result;
    result.outcome = Outcome::NoChange;
    if (*modifiers == 0 || *key == 0) return result;
    // The current registration is removed before the new one is tried; when RegisterBossKey fails
    // nothing is registered, which is why the stored key is registered again.
    context.hotKeys->UnregisterBossKey();
    if (!context.hotKeys->RegisterBossKey(*modifiers, *key)) {
        // Keep the stored key, and keep it working: register it again.
        RegisterStoredBossKey(context.table, *context.hotKeys);
        result.outcome = Outcome::Refused;
        return result;
    }
    // Example: Ctrl+Alt with key 0x42 gives modifiers 3 (2 Ctrl | 1 Alt), stored as 3 << 16 | 0x42
    // = 0x30042 = 196674.
    Put(result, context.table, "bossKey", static_cast<std::int32_t>(*modifiers << 16 | *key));
    return result;
}

SettingChangeResult ChangeShortcut(const Json::Value& request, const std::string& key,
                                   int hotKeyIndex, const SettingChangeContext& context) {
    SettingChangeResult result;
    auto code = ReadKeyCode(request);
    auto modifiers = ReadModifiers(request, kShortcutBits);
    if (!code || !modifiers) return result;
    result.outcome = Outcome::NoChange;
    if (*code == 0 || *modifiers == 0) return result;
    // Unlike the boss key, nothing is registered here; the notice carries the index, the modifiers
    // and the code for the tab processes.
    Put(result, context.table, key, static_cast<std::int32_t>(*modifiers << 16 | *code));
    result.hotKeyNotice = HotKeyNotice(hotKeyIndex, *modifiers, *code);
    return result;
}

}  // namespace

std::string BuildSettingsPageReply(const SettingsTable& table) {
    OrderedJsonObject reply;
    // The four switches are always sent, false when missing; for two of them the page's member
    // names differ from the table keys.
    const std::pair<const char*, const char*> switches[] = {
        {"autoStart", "bAutoStart"},
        {"popConfirm", "bPopConfirm"},
        {"bSwitchTabByMouseWheel", "bSwitchTabByMouseWheel"},
        {"bDoubleCloseTab", "bDoubleCloseTab"}};
    for (const auto& [member, key] : switches) {
        bool value = false;
        GetSettingBool(key, value, table);
        reply.Add(member, Json::Value(value));
    }
    const std::pair<const char*, const char*> folders[] = {{"WebCacheFilePath", "webCache"},
                                                           {"SpeedUpCacheFilePath", "speedCache"}};
    for (const auto& [member, key] : folders) {
        std::string value;
        if (GetSettingString(key, value, table)) reply.Add(member, Json::Value(value));
    }
    bool present = false;
    std::uint32_t boss = StoredBits(table, "bossKey", present);
    // The boss key is sent whenever it is stored, even as 0; the three shortcuts are sent only
    // when present and non-zero.
    if (present) reply.Add("bossKey", HotKeyObject(boss, kBossBits));
    for (const char* key : {"catchScreenKey", "recordVideoKey", "splitScreenKey"}) {
        std::uint32_t value = StoredBits(table, key, present);
        if (present && value != 0) reply.Add(key, HotKeyObject(value, kShortcutBits));
    }
    return reply.Text();
}

std::string ReadSettingsForPage(const std::filesystem::path& settingsFile, SettingsTable& live) {
    // The constructor loads the file; when this function returns, the store's destructor saves its
    // table back to the file.
    CSettingPropertyTreeMgr store(settingsFile);
    live = store.Table();
    return BuildSettingsPageReply(live);
}

SettingChangeResult ApplySettingChange(std::string_view requestJson,
                                       const SettingChangeContext& context) {
    auto request = ParseRequest(requestJson);
    // Malformed requests and unknown items both return the default result and are only logged.
    if (!request || !(*request)["setItem"].isString()) {
        LogStoreNotice("ignoring malformed settings request");
        return {};
    }
    const std::string name = (*request)["setItem"].asString();
    if (name == "popConfirm") return ChangeSwitch(*request, "bPopConfirm", context);
    if (name == "autoStart") return ChangeSwitch(*request, "bAutoStart", context);
    if (name == "bSwitchTabByMouseWheel" || name == "bDoubleCloseTab") {
        return ChangeSwitch(*request, name, context);
    }
    if (name == "WebCacheFilePath") return ChangeFolder(*request, "webCache", context);
    if (name == "SpeedUpCacheFilePath") return ChangeFolder(*request, "speedCache", context);
    if (name == "bossKey") return ChangeBossKey(*request, context);
    // The indices 1, 2 and 3 match the hotKeyIndex of the same keys in kShortcutSlots.
    if (name == "splitScreenKey") return ChangeShortcut(*request, name, 1, context);
    if (name == "catchScreenKey") return ChangeShortcut(*request, name, 2, context);
    if (name == "recordVideoKey") return ChangeShortcut(*request, name, 3, context);
    LogStoreNotice("ignoring unknown settings item", name);
    return {};
}

bool RegisterStoredBossKey(const SettingsTable& table, IHotKeyRegistrar& registrar) {
    bool present = false;
    const std::uint32_t value = StoredBits(table, "bossKey", present);
    // A missing or zero boss key returns false without unregistering, so an existing registration
    // stays.
    if (!present || value == 0) return false;
    registrar.UnregisterBossKey();
    return registrar.RegisterBossKey(value >> 16, value & 0xFFFF);
}

std::string BuildHotKeyTable(const SettingsTable& table) {
    std::string array = "[";
    for (const auto& slot : kShortcutSlots) {
        bool present = false;
        const std::uint32_t value = StoredBits(table, slot.key, present);
        // A slot is skipped when absent, or when its modifiers or its low key byte are 0; the
        // array keeps kShortcutSlots order and is "[]" when no slot qualifies.
        if (!present || (value >> 16) == 0 || (value & 0xFF) == 0) continue;
        if (array.size() > 1) array += ',';
        array += HotKeyNotice(slot.hotKeyIndex, value >> 16, value & 0xFF);
    }
    return array + "]";
}

}  // namespace Lumoba::Utils
