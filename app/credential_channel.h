#pragma once
// Hands an account's credentials to a browser process without putting them on
// its command line, where every local user could read them (/proc/PID/cmdline).
//
// The starting process writes one record into a pipe and lets the child inherit
// only the read end; the descriptor number travels in the environment variable
// kCredentialFdVariable. The child takes the record at start and fills the same
// map its command-line parser would have filled from the "bA" tokens.
//
// Record: "LMC1", then for userName, passWd, userNameId, passWdId in this order a
// 32-bit little-endian byte length and the UTF-8 bytes.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace Lumoba::App {

using CredentialMap = std::map<std::string, std::string>;

inline constexpr char kCredentialFdVariable[] = "LUMOBA_CREDENTIAL_FD";
inline constexpr std::size_t kMaxCredentialValueBytes = 4096;

// The keys of the parsed form, in record order.
inline constexpr const char* kCredentialKeys[4] = {"userName", "passWd", "userNameId", "passWdId"};

// Creates a pipe holding the record of `parsed` (keys as above; a missing key is
// written empty) and returns its read end (close-on-exec set). std::nullopt when
// a value is longer than kMaxCredentialValueBytes or the pipe fails.
std::optional<int> OpenCredentialPipe(const CredentialMap& parsed);

// Reads one record from `fd` (waiting at most `timeoutMs` in total). std::nullopt
// for a short, oversized or malformed record.
std::optional<CredentialMap> ReadCredentialRecord(int fd, int timeoutMs = 2000);

// In a started browser process: when kCredentialFdVariable names an inherited
// pipe, reads the record from it, closes it and removes the variable (so
// processes started later do not inherit it). std::nullopt when there is none or
// it is not valid.
std::optional<CredentialMap> TakeInheritedCredentials();

}  // namespace Lumoba::App
