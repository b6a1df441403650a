#pragma once
// Writes a PNG of black pixels (1-bit grey) of any size; its rows compress so well
// that a picture of 20000 x 20000 pixels is a file of a few dozen kilobytes.
#include <cstdint>
#include <filesystem>

namespace Lumoba::Testing {

void WriteBlankPng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);

}  // namespace Lumoba::Testing
