#pragma once
// Unpredictable numbers from the system's cryptographic random source, for salts,
// user ids and session tokens: values that must not be guessable.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Lumoba::Server {

bool FillRandomBytes(unsigned char* out, std::size_t size);

// A random integer in 1 .. 2^53 - 1 (exact in a JavaScript number and in a double).
std::optional<std::int64_t> RandomUserId();

// 32 lower-case hex digits (128 random bits).
std::optional<std::string> RandomToken();

}  // namespace Lumoba::Server
