// Sign-in time as the player sees it: from the press on the login dialog's button to
// the main window's signed-in state, with the real program and the reference
// service on loopback, repeated (signing out between rounds). The program's debug
// log marks the steps with the time of day to the millisecond; the driver takes
// the press's time of day from the same clock and prints the median and the
// slowest round of the whole and of each step:
//   dialog   the press until the dialog's request left for the main window
//   relay    until the home tab's hidden browser took it and began the page load
//   page     until the service's sign-in page was loaded and the form script ran
//   report   until the answer page's report reached the main window (1045)
//   frame    until the main window held the signed-in state
//
//   tests/with_xvfb build/bench/signin/sign_in_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/service_users.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kSignInArea = "945 64";
constexpr const char* kAccountEdit = "620 343";
constexpr const char* kPasswordEdit = "620 393";
constexpr const char* kLoginBtn = "640 478";
constexpr const char* kAvatarMenuLogout = "950 97";
constexpr const char* kLogoutOkBtn = "678 467";

const char* const kSteps[] = {
    "login dialog: sign-in request for", "hidden login browser: request taken",
    "hidden login browser: page loaded", "sign-in: login result given",
    "main frame: signed in as",
};
const char* const kStepNames[] = {"dialog", "relay", "page", "report", "frame"};
constexpr std::size_t kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);

// Milliseconds since midnight, local time, as GLib's debug lines write them.
double TimeOfDayMs() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 +
           static_cast<double>(ms);
}

// The time of day of the line at `at`: "... DEBUG: HH:MM:SS.mmm: text"; -1 when
// it has none.
double LineTimeMs(const std::string& log, std::size_t at) {
    const std::size_t lineStart = log.rfind('\n', at) + 1;
    const std::size_t mark = log.find("DEBUG: ", lineStart);
    if (mark == std::string::npos || mark > at) return -1;
    int h = 0, m = 0, sec = 0, ms = 0;
    if (std::sscanf(log.c_str() + mark + 7, "%d:%d:%d.%d", &h, &m, &sec, &ms) != 4) return -1;
    return ((h * 60.0 + m) * 60.0 + sec) * 1000.0 + ms;
}

// Where the `n`th (from 1) `needle` stands in the log; npos when there is none.
std::size_t FindNth(const std::string& log, const std::string& needle, std::size_t n) {
    std::size_t at = std::string::npos;
    for (std::size_t i = 0; i < n; ++i) {
        at = log.find(needle, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) break;
    }
    return at;
}

std::size_t Count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Waits until `needle` occurs `times` times in the log; false on time-out.
bool WaitForCount(const Process& box, const std::string& needle, std::size_t times,
                  std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (Count(ReadFileText(box.log()), needle) >= times) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

void Print(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-8s median %7.1f ms   slowest %7.1f ms\n", name, values[values.size() / 2],
                values.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    TempHome home;
    home.Apply();
    Service service(home);
    std::string reply;
    if (RegisterServiceUser(service.url(), "bench_player", "bench-pass1", "计时", &reply) <= 0) {
        std::fprintf(stderr, "the service did not register the user: %s\n", reply.c_str());
        return 1;
    }
    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    if (!WaitForText(box.log(), "placed at", 60s)) {
        std::fprintf(stderr, "the program did not show its home page\n");
        return 1;
    }
    std::this_thread::sleep_for(1s);

    std::vector<double> total;
    std::vector<std::vector<double>> steps(kStepCount);
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms up
        const auto n = static_cast<std::size_t>(round + 1);
        ClickAt(kSignInArea);
        if (!WaitForCount(box, "sign-in: login dialog shown", n, 10s)) {
            std::fprintf(stderr, "round %d: no login dialog\n", round);
            return 1;
        }
        std::this_thread::sleep_for(400ms);
        ReplaceText(kAccountEdit, "bench_player");
        ReplaceText(kPasswordEdit, "bench-pass1");
        const double pressed = TimeOfDayMs();
        Xdo(std::string("mousemove ") + kLoginBtn + " click 1");
        if (!WaitForCount(box, kSteps[kStepCount - 1], n, 30s)) {
            std::fprintf(stderr, "round %d: not signed in\n", round);
            return 1;
        }
        const std::string log = ReadFileText(box.log());
        // The round's request, then each later step's first line after the one before.
        std::vector<double> at(kStepCount);
        std::size_t pos = FindNth(log, kSteps[0], n);
        for (std::size_t i = 0; i < kStepCount; ++i) {
            if (i > 0 && pos != std::string::npos) pos = log.find(kSteps[i], pos);
            at[i] = pos == std::string::npos ? -1 : LineTimeMs(log, pos);
            if (at[i] < 0) {
                std::fprintf(stderr, "round %d: no \"%s\" in the log\n", round, kSteps[i]);
                return 1;
            }
        }
        if (round > 0) {
            total.push_back(at.back() - pressed);
            for (std::size_t i = 0; i < kStepCount; ++i)
                steps[i].push_back(at[i] - (i == 0 ? pressed : at[i - 1]));
        }
        // Signed out again from the avatar menu, for the next round.
        std::this_thread::sleep_for(800ms);
        ClickAt(kSignInArea);
        std::this_thread::sleep_for(400ms);
        ClickAt(kAvatarMenuLogout);
        std::this_thread::sleep_for(500ms);
        ClickAt(kLogoutOkBtn);
        if (!WaitForCount(box, "main frame: signed out", n, 20s)) {
            std::fprintf(stderr, "round %d: not signed out\n", round);
            return 1;
        }
        std::this_thread::sleep_for(500ms);
    }
    std::printf("sign-in, login button to signed-in state, %d rounds on loopback:\n", rounds);
    Print("total", total);
    for (std::size_t i = 0; i < kStepCount; ++i) Print(kStepNames[i], steps[i]);
    box.Signal(15);
    box.Wait(20s);
    return 0;
}
