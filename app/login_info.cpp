/*
 * Moves the record's UTF-16 text fields to and from UTF-8, and makes the byte image sent between
 * processes or reads one back. Both directions zero the four front slots, and reading also
 * terminates every text field.
 */
#include "app/login_info.h"

#include <cstring>
#include <type_traits>

#include "app/utf16_text.h"

namespace Lumoba::App {

static_assert(std::is_trivially_copyable_v<LoginInfo>);

void LoginInfo::SetTextImpl(char16_t* field, std::size_t units, std::string_view text) {
    std::u16string wide = Utf8ToUtf16(text);
    // One unit is kept for the terminator: a 60-unit name in a 50-unit field keeps 49 units.
    std::size_t n = std::min(wide.size(), units - 1);
    // Never keep the first half of a surrogate pair without the second.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    // The whole field is zeroed first, so no part of an earlier, longer value remains after the
    // new text.
    std::memset(field, 0, units * sizeof(char16_t));
    std::memcpy(field, wide.data(), n * sizeof(char16_t));
}

std::string LoginInfo::GetTextImpl(const char16_t* field, std::size_t units) {
    std::size_t n = 0;
    while (n < units && field[n] != 0) ++n;
    return Utf16ToUtf8(std::u16string_view(field, n));
}

std::array<std::uint8_t, LoginInfo::kRecordBytes> LoginInfo::ToBytes() const {
    LoginInfo sent = *this;
    sent.browser = sent.frameWindow = sent.browserWindow = 0;
    sent.reserved = 0;
    std::array<std::uint8_t, kRecordBytes> bytes{};
    std::memcpy(bytes.data(), &sent, kRecordBytes);
    return bytes;
}

std::optional<LoginInfo> LoginInfo::FromBytes(const void* data, std::size_t size) {
    if (!data || size != kRecordBytes) return std::nullopt;
    LoginInfo info;
    std::memcpy(&info, data, kRecordBytes);
    info.browser = info.frameWindow = info.browserWindow = 0;
    info.reserved = 0;
    // Forcing the last unit to zero lets GetText stop inside the field, whatever the sender wrote
    // there.
    info.pageUrl[kPageTextUnits - 1] = 0;
    info.pageTitle[kPageTextUnits - 1] = 0;
    info.userNameId[kFieldUnits - 1] = 0;
    info.userName[kFieldUnits - 1] = 0;
    info.passWdId[kFieldUnits - 1] = 0;
    info.passWd[kFieldUnits - 1] = 0;
    return info;
}

}  // namespace Lumoba::App
