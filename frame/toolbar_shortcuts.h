#pragma once
// The toolbar shortcut items: an item of the shortcut container is known by its
// tooltip, compared in this order with these 17 names.
#include <array>
#include <optional>
#include <string_view>

namespace Lumoba::Frame {

enum class ToolbarShortcut {
    OpenSmallAccount = 0,  // 开小号
    SwitchAccount,         // 账号切换
    IdCard,                // 身份证
    PageSync,              // 页面同步
    TabLock,               // 标签锁定
    Screenshot,            // 截图
    RecordVideo,           // 录像
    ClearCache,            // 清理缓存
    CleanMemory,           // 清理内存
    CheckUpdate,           // 检查更新
    BeginnerGuide,         // 新手入门
    Mute,                  // 静音
    FullScreen,            // 全屏
    SplitScreen,           // 分屏
    Strategy,              // 攻略 (does nothing)
    AutoSend,              // 自动喊话
    MouseRecord,           // 鼠标录制
};

inline constexpr std::array<std::string_view, 17> kToolbarShortcutNames = {
    "开小号", "账号切换", "身份证",   "页面同步", "标签锁定", "截图",
    "录像",   "清理缓存", "清理内存", "检查更新", "新手入门", "静音",
    "全屏",   "分屏",     "攻略",     "自动喊话", "鼠标录制"};

// The shortcut whose name equals `tooltip` exactly, or nothing.
inline std::optional<ToolbarShortcut> FindToolbarShortcut(std::string_view tooltip) {
    for (std::size_t i = 0; i < kToolbarShortcutNames.size(); ++i)
        if (kToolbarShortcutNames[i] == tooltip) return static_cast<ToolbarShortcut>(i);
    return std::nullopt;
}

}  // namespace Lumoba::Frame
