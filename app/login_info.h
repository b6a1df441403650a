#pragma once
// The fixed-size record of a page's credentials: the login page, the user name and
// password and the names of the page's two input fields. Handed to a web window
// when an account's tab opens, and sent whole (copy-data 1025) when a login form
// is found.
//
// The record is exactly 8620 bytes, the size the receiving side expects:
//   offset    0  browser        32-bit slot
//   offset    4  frameWindow    32-bit slot
//   offset    8  (reserved int) 32-bit slot
//   offset   12  browserWindow  32-bit slot
//   offset   16  pageUrl        2048 UTF-16 units
//   offset 4112  pageTitle      2048 UTF-16 units
//   offset 8208  userNameId       50 UTF-16 units
//   offset 8308  userName         50
//   offset 8408  passWdId         50
//   offset 8508  passWd           50
//   offset 8608  complete, state, attempts: 32-bit ints
// The four slots at the front once held in-process pointers and window handles,
// which mean nothing in another process: they are always zero in a record that
// is sent, and the web window keeps its live view and windows itself.
// Every text field is zero-terminated; a longer value is cut (never in the
// middle of a surrogate pair).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::App {

struct LoginInfo {
    static constexpr std::size_t kRecordBytes = 8620;
    static constexpr std::size_t kPageTextUnits = 2048;
    static constexpr std::size_t kFieldUnits = 50;  // 49 characters and the terminator
    static constexpr std::int32_t kInitialAttempts = 9;

    std::uint32_t browser = 0;
    std::uint32_t frameWindow = 0;
    std::int32_t reserved = 0;
    std::uint32_t browserWindow = 0;
    char16_t pageUrl[kPageTextUnits] = {};
    char16_t pageTitle[kPageTextUnits] = {};
    char16_t userNameId[kFieldUnits] = {};
    char16_t userName[kFieldUnits] = {};
    char16_t passWdId[kFieldUnits] = {};
    char16_t passWd[kFieldUnits] = {};
    std::int32_t complete = 0;  // 1 when all four credential texts were given
    std::int32_t state = 0;
    std::int32_t attempts = kInitialAttempts;

    // Stores UTF-8 `text` into a field, cut to fit with its terminator.
    template <std::size_t N>
    static void SetText(char16_t (&field)[N], std::string_view text) {
        SetTextImpl(field, N, text);
    }
    // Reads a field back as UTF-8 (up to its terminator).
    template <std::size_t N>
    static std::string GetText(const char16_t (&field)[N]) {
        return GetTextImpl(field, N);
    }

    // The record as sent: the four slots zeroed.
    std::array<std::uint8_t, kRecordBytes> ToBytes() const;
    // A received record; std::nullopt unless exactly kRecordBytes. Every text field
    // is terminated and the slots are zeroed, whatever the sender put there.
    static std::optional<LoginInfo> FromBytes(const void* data, std::size_t size);

  private:
    static void SetTextImpl(char16_t* field, std::size_t units, std::string_view text);
    static std::string GetTextImpl(const char16_t* field, std::size_t units);
};

static_assert(sizeof(LoginInfo) == LoginInfo::kRecordBytes);
static_assert(offsetof(LoginInfo, pageUrl) == 16);
static_assert(offsetof(LoginInfo, userNameId) == 8208);
static_assert(offsetof(LoginInfo, complete) == 8608);

}  // namespace Lumoba::App
