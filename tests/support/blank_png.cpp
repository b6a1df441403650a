/*
 * Builds a minimal PNG in memory and writes it to a file. The file holds the 8-byte signature, an
 * IHDR chunk for a 1-bit greyscale picture of the given size, one IDAT chunk and an empty IEND
 * chunk. PutBigEndian and PutChunk frame each chunk as a length, a four-letter type, the data and
 * a CRC-32 over type plus data. CompressedRows makes the IDAT data by pushing identical all-zero
 * rows through a GIO zlib converter into a growable memory stream, so even huge pictures stay
 * small.
 */
#include "tests/support/blank_png.h"

#include <gio/gio.h>

#include <boost/crc.hpp>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lumoba::Testing {
namespace {

// Appends the four bytes most significant first, as PNG stores lengths, sizes and CRCs; 0x00000D01
// becomes 00 00 0D 01.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts only the data, while the CRC covers type and data, so the two are joined
    // before hashing; `type` must have at least four characters.
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    boost::crc_32_type crc;
    crc.process_bytes(typed.data(), typed.size());
    PutBigEndian(out, crc.checksum());
}

// The zlib stream of `height` rows of `rowBytes` zero bytes (filter byte included).
std::string CompressedRows(std::uint32_t rowBytes, std::uint32_t height) {
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
    GOutputStream* memory = g_memory_output_stream_new_resizable();
    GOutputStream* stream = g_converter_output_stream_new(memory, G_CONVERTER(compressor));
    // Each row is filter byte 0 (no filter) followed by the packed pixel bytes, all zero; one
    // buffer serves every row.
    const std::vector<char> row(rowBytes, 0);
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < height; ++y)
        ok = g_output_stream_write_all(stream, row.data(), row.size(), nullptr, nullptr, nullptr);
    // Closing flushes the converter so the zlib trailer reaches the memory stream; it runs even
    // after a failed write, and `&& ok` keeps that earlier failure.
    ok = g_output_stream_close(stream, nullptr, nullptr) && ok;
    const auto* data =
        static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(memory)));
    // Copied out before the unrefs below, since the memory stream owns its buffer.
    std::string out(data, g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(memory)));
    g_object_unref(stream);
    g_object_unref(memory);
    g_object_unref(compressor);
    // Thrown only after the three objects are released, so a failure leaks none of them.
    if (!ok) throw std::runtime_error("cannot compress the picture rows");
    return out;
}

}  // namespace

void WriteBlankPng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    // Bit depth 1, colour type 0, compression 0, filter method 0, interlace 0.
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, plain
    PutChunk(png, "IHDR", header);
    // One filter byte plus the row's bits rounded up to whole bytes: width 20000 gives 1 + 2500 =
    // 2501 bytes, width 1 gives 1 + 1 = 2.
    PutChunk(png, "IDAT", CompressedRows(1 + (width + 7) / 8, height));
    PutChunk(png, "IEND", std::string());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // The stream state after flush also reflects a failed open or write, so any of these throws.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace Lumoba::Testing
