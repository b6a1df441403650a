// Starts LumobaBox several times on the current display and prints the time from
// the process start to its main window's first drawn frame (median, min, max).
// The home tab's browser process is not started (LUMOBA_NO_HOME_TAB), so the
// figure is the frame's own start-up. Run it under tests/with_xvfb.
//
//   frame_start_bench [runs] [path to LumobaBox]
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string program = argc > 2 ? argv[2] : LUMOBA_BOX;
    char tmpl[] = "/tmp/lumoba-frame-bench-XXXXXX";
    const std::string root = mkdtemp(tmpl);
    g_setenv("XDG_DATA_HOME", (root + "/data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), TRUE);
    g_setenv("LUMOBA_NO_HOME_TAB", "1", TRUE);
    g_setenv("LUMOBA_REPORT_FIRST_FRAME", "1", TRUE);

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const char* args[] = {program.c_str(), nullptr};
        GPid pid = 0;
        int out = -1;
        GError* error = nullptr;
        const gint64 start = g_get_monotonic_time();
        if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(args), nullptr,
                                      G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr,
                                      &out, nullptr, &error)) {
            std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), error->message);
            return 1;
        }
        FILE* f = fdopen(out, "r");
        char line[256];
        long long frame = 0;
        while (f && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "first-frame %lld", &frame) == 1) break;
        kill(pid, SIGTERM);
        if (f) std::fclose(f);
        int status = 0;
        waitpid(pid, &status, 0);
        g_spawn_close_pid(pid);
        if (frame > 0) ms.push_back((frame - start) / 1000.0);
    }
    if (ms.empty()) {
        std::fprintf(stderr, "no run reported a first frame\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("main window first frame after process start: median %.1f ms, min %.1f ms, "
                "max %.1f ms (%zu runs, no tab process)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
    return 0;
}
