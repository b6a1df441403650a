// A stand-in speed-gear library: appends each call to LUMOBA_TEST_TACHY_CALLS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void Record(const std::string& call) {
    const char* before = std::getenv("LUMOBA_TEST_TACHY_CALLS");
    std::string all = before ? before : "";
    all += call + ";";
    ::setenv("LUMOBA_TEST_TACHY_CALLS", all.c_str(), 1);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void DoHook(std::uint64_t window) {
    Record("hook " + std::to_string(window));
}
extern "C" __attribute__((visibility("default"))) void DoUnHook() { Record("unhook"); }
extern "C" __attribute__((visibility("default"))) void SetRate(float rate) {
    char text[32];
    std::snprintf(text, sizeof text, "rate %.2f", rate);
    Record(text);
}
