#pragma once
// Test hook (builds configured with LUMOBA_TEST_HOOKS only, see publisher_key.h):
// when the environment variable LUMOBA_TEST_UNFURL_STOP names a step, the process
// stops itself (SIGSTOP) on reaching it, so a test can kill it at exactly that
// step. Steps: "checked", "building", "built", "switched", "recorded", "started",
// "returned".
namespace Lumoba::Updater {

inline constexpr const char* kTestStopVariable = "LUMOBA_TEST_UNFURL_STOP";

void PauseForTest(const char* step);

}  // namespace Lumoba::Updater
