#pragma once
// Text arguments of bridge calls: the size limit and the repair of text that is
// not valid UTF-8 (page strings may hold lone UTF-16 surrogates).
#include <cstddef>
#include <string>
#include <string_view>

namespace Lumoba::Web {

// Largest text argument a page may pass, in UTF-8 bytes. The service's requests
// are a few kilobytes; anything near this is a page fault, refused whole rather
// than cut so that a half JSON text never reaches the main window.
inline constexpr std::size_t kMaxBridgeArgumentBytes = 1u << 20;

// `text` with every byte sequence that is not well-formed UTF-8 (stray
// continuation bytes, overlong forms, encoded surrogates, code points above
// U+10FFFF, cut sequences) replaced by U+FFFD. Valid text comes back unchanged,
// NUL bytes included.
std::string MakeValidUtf8(std::string_view text);

}  // namespace Lumoba::Web
