/*
 * Returns the raw publisher key. In test-hook builds it comes from the test variable when that is
 * set and non-empty; otherwise it comes from the built-in Base64 value.
 */
#include "updater/publisher_key.h"

#include <cstdlib>

#include "platform/file_signature.h"

namespace Lumoba::Updater {

std::string PublisherKey() {
    if (TestHooksBuilt()) {
        if (const char* test = std::getenv(kTestKeyVariable); test && *test)
            return Platform::DecodeBase64Text(test, Platform::kPublicKeyBytes).value_or("");
    }
    return Platform::DecodeBase64Text(LUMOBA_UPDATE_PUBLIC_KEY, Platform::kPublicKeyBytes)
        .value_or("");
}

bool TestHooksBuilt() {
#ifdef LUMOBA_TEST_HOOKS
    return true;
#else
    return false;
#endif
}

}  // namespace Lumoba::Updater
