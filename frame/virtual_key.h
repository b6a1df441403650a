#pragma once
// Key codes of the settings and of the messages between the processes are
// Windows-style virtual-key codes (letters and digits are their upper-case
// ASCII codes, F1 is 112, Esc 27). These convert between them and X keysyms.
#include <cstdint>

namespace Lumoba::Frame {

// The virtual-key code of a keysym, or 0 when the key has none.
std::uint16_t VirtualKeyFromKeysym(unsigned keysym);
// The keysym of a virtual-key code, or 0 (NoSymbol) when it is not known.
unsigned KeysymFromVirtualKey(std::uint16_t vk);

}  // namespace Lumoba::Frame
