/*
 * Decides when the typed text warrants a games lookup and turns the service's replies into at most
 * kMaxGameRows rows. OnTextChanged numbers each request and remembers its text. OnReply accepts
 * only the latest number and notes whether a nameless element came back, which lets later texts
 * extending that one be skipped.
 */
#include "addressbar/game_lookup.h"

#include <glib.h>

namespace Lumoba::AddressBar {

namespace {

// Longest text taken from one member of a reply.
constexpr std::size_t kMaxMemberBytes = 1024;

std::size_t CharacterCount(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text.size();
    return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::string MemberText(const Json::Value& element, Json::ArrayIndex i) {
    if (element.size() <= i || !element[i].isString()) return {};
    std::string text = element[i].asString();
    if (text.size() > kMaxMemberBytes) text.resize(kMaxMemberBytes);
    // Invalid sequences are replaced, including a character split by the byte cut above, so the
    // row text is always valid UTF-8.
    g_autofree char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    return valid;
}

}  // namespace

std::optional<std::int32_t> GameLookup::OnTextChanged(std::string_view text) {
    if (CharacterCount(text) < 2) return std::nullopt;
    // With "ab" having found nothing, "abc" is skipped but "xb" is requested; lastText_ changes
    // even on a skip, so "abcd" is then compared with "abc".
    const bool skip = noGameFound_ && lastText_.size() <= text.size() &&
                      text.find(lastText_) != std::string_view::npos;
    lastText_ = std::string(text);
    if (skip) return std::nullopt;
    // Whether this text has games is known when its reply comes.
    noGameFound_ = false;
    // Sub-ids travel in the upper 24 bits of the request identifier.
    latest_ = latest_ >= 0x7FFFFF ? 1 : latest_ + 1;
    return latest_;
}

std::optional<std::vector<GameSuggestion>> GameLookup::OnReply(std::int32_t number,
                                                               const Json::Value& reply) {
    if (number != latest_ || !reply.isObject() || !reply["appNames"].isArray()) return std::nullopt;
    noGameFound_ = false;
    std::vector<GameSuggestion> rows;
    for (const Json::Value& element : reply["appNames"]) {
        if (!element.isArray()) continue;
        GameSuggestion game{MemberText(element, 0), MemberText(element, 1), MemberText(element, 2),
                            MemberText(element, 3), MemberText(element, 4)};
        if (game.name.empty()) {
            noGameFound_ = true;
            continue;
        }
        // Named elements past the first three are dropped, but an empty name anywhere still sets
        // noGameFound_.
        if (rows.size() < kMaxGameRows) rows.push_back(std::move(game));
    }
    return rows;
}

}  // namespace Lumoba::AddressBar
