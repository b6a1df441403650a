// A stand-in crash-reporting library: records the arguments of its init call.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int EpCatchInit(int a, int b, int c, int d, int e,
                                                                  const char* version) {
    char text[128];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%s", a, b, c, d, e, version ? version : "");
    ::setenv("LUMOBA_TEST_MISHAP_CALL", text, 1);
    return 0;
}
