// Recorded mouse scripts (.MouseInfo files), which a player may copy in from anywhere.
#include "dialogs/mouse_script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "fuzz/support/fuzz_support.h"

using namespace Lumoba;

namespace {

// What atoi would give, with values beyond 32 bits held at the nearest limit.
std::int32_t ReferenceNumber(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = Fuzz::AsText(data, size);
    switch (Fuzz::TakeChoice(input, 2)) {
        case 0: {
            const auto points = Dialog::ParseMouseScript(input);
            Fuzz::Require(Dialog::ParseMouseScript(Dialog::WriteMouseScript(points)) == points,
                          "a script's points, written again, read back the same");
            break;
        }
        case 1: {
            const std::string text(input.substr(0, input.find('\0')));
            Fuzz::Require(Dialog::ReadLeadingNumber(text) == ReferenceNumber(text),
                          "a number reads as atoi reads it, held within 32 bits");
            break;
        }
    }
    return 0;
}
