#include "updater/package_signature.h"

#include <fstream>

#include "platform/atomic_file.h"
#include "updater/publisher_key.h"

namespace Lumoba::Updater {

namespace {

std::string Raw(const std::string& base64) {
    // Anything that is not the Base64 of a signature is kept as given, so that it
    // fails the check as not a signature.
    return Platform::DecodeBase64Text(base64, Platform::kSignatureBytes).value_or(base64);
}

}  // namespace

std::filesystem::path SignatureFileOf(const std::filesystem::path& package) {
    return package.string() + kSignatureSuffix;
}

Platform::SignatureCheck CheckOfferedSignature(const std::filesystem::path& package,
                                               const std::string& base64) {
    return Platform::VerifyFileSignature(package, Raw(base64), PublisherKey());
}

bool KeepSignature(const std::filesystem::path& package, const std::string& base64) {
    return Platform::WriteFileAtomically(SignatureFileOf(package), Raw(base64));
}

Platform::SignatureCheck CheckKeptSignature(const std::filesystem::path& package) {
    std::ifstream in(SignatureFileOf(package), std::ios::binary);
    if (!in) return Platform::SignatureCheck::Missing;
    // One byte more than a signature is enough to tell a wrong file.
    std::string signature(Platform::kSignatureBytes + 1, '\0');
    in.read(signature.data(), static_cast<std::streamsize>(signature.size()));
    signature.resize(static_cast<std::size_t>(in.gcount()));
    return Platform::VerifyFileSignature(package, signature, PublisherKey());
}

std::string SignatureProblem(Platform::SignatureCheck check) {
    switch (check) {
        case Platform::SignatureCheck::Valid:
            return "the package's signature holds";
        case Platform::SignatureCheck::Missing:
            return "the package is not signed";
        case Platform::SignatureCheck::Invalid:
            return "the package's signature does not hold (altered after signing, or "
                   "signed with another key)";
        case Platform::SignatureCheck::Unreadable:
            return "the package or the publisher key cannot be read";
    }
    return {};
}

}  // namespace Lumoba::Updater
