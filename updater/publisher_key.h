#pragma once
// The publisher's public key: LumobaUpdate and Unfurl accept a package only when
// its signature verifies with it. It is built in (the CMake setting
// LUMOBA_UPDATE_PUBLIC_KEY, Base64 of the raw 32-byte Ed25519 key).
//
// Test hook: in builds configured with LUMOBA_TEST_HOOKS=ON (the default for
// development builds; scripts/package turns it off), the environment variable
// LUMOBA_TEST_UPDATE_KEY (Base64, same form) replaces the built-in key, so tests
// sign packages with a key pair they make at test time. Release builds ignore it.
#include <string>

namespace Lumoba::Updater {

inline constexpr const char* kTestKeyVariable = "LUMOBA_TEST_UPDATE_KEY";

// The raw 32-byte key; empty when the built-in key is not a valid key.
std::string PublisherKey();

// Whether this build honours kTestKeyVariable.
bool TestHooksBuilt();

}  // namespace Lumoba::Updater
