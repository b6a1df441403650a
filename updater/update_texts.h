/*
 * Constant C strings with static storage, so callers may hold the pointers; one per stage the
 * updater reports, from the check through download and verification to a started installation.
 */
#pragma once
// The status texts of the updater window.
namespace Lumoba::Updater {

inline constexpr const char* kStatusChecking = "正在检查更新...";
inline constexpr const char* kStatusNoReply = "链接服务器超时";
inline constexpr const char* kStatusUpToDate = "已经是最新版本...";
inline constexpr const char* kStatusDownloading = "下载最新版本...";
inline constexpr const char* kStatusDigestWrong = "Md5值错误，退出更新";
inline constexpr const char* kStatusNotSigned = "更新包没有签名，退出更新";
inline constexpr const char* kStatusSignatureWrong = "更新包签名无效，退出更新";
inline constexpr const char* kStatusStarted = "更新成功，即将重启Lumoba";

}  // namespace Lumoba::Updater
