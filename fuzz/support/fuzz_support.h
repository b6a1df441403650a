#pragma once
// Helpers shared by the fuzz targets: a private scratch folder for parsers that
// read files, checks that turn a broken promise into a crash libFuzzer keeps, and
// the splitting of one input into a choice byte and the rest.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Lumoba::Fuzz {

// A private folder of this process (0700, in shared memory when there is one),
// emptied on every call, removed at exit.
std::filesystem::path FreshFolder();

// Writes `bytes` to `file` as they are (no atomic replacement needed here).
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

// Reports `what` and aborts when `condition` is false: a parser broke a promise
// its header makes, which libFuzzer then keeps as a crash input.
void Require(bool condition, const char* what);

// True for text that is valid UTF-8.
bool IsUtf8(std::string_view text);

// The input as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits off the first byte as a choice between `choices` cases (0 for an empty input).
inline unsigned TakeChoice(std::string_view& input, unsigned choices) {
    if (input.empty()) return 0;
    const unsigned choice = static_cast<unsigned char>(input.front()) % choices;
    input.remove_prefix(1);
    return choice;
}

// Silences the program's GLib log messages (every damaged input logs one).
void QuietLogs();

}  // namespace Lumoba::Fuzz
