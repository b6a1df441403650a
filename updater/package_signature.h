#pragma once
// The signature of an update package: the service offers it Base64-encoded as the
// reply member "signature"; LumobaUpdate checks it over the whole downloaded file
// and, when it holds, keeps it in the file "<package>.sig" beside the package, so
// Unfurl (whose four arguments stay as they are) checks the same file again before
// it writes anything. Both check with the publisher's key (publisher_key.h).
#include <filesystem>
#include <string>

#include "platform/file_signature.h"

namespace Lumoba::Updater {

inline constexpr const char* kSignatureSuffix = ".sig";

std::filesystem::path SignatureFileOf(const std::filesystem::path& package);

// The check of the signature as the reply gives it (Base64 text; empty: missing).
Platform::SignatureCheck CheckOfferedSignature(const std::filesystem::path& package,
                                               const std::string& base64);

// Writes the raw signature beside the package (atomically, 0600).
bool KeepSignature(const std::filesystem::path& package, const std::string& base64);

// The check of the package against the kept signature file.
Platform::SignatureCheck CheckKeptSignature(const std::filesystem::path& package);

// Why a check failed, for the log: "the package is not signed", ...
std::string SignatureProblem(Platform::SignatureCheck check);

}  // namespace Lumoba::Updater
