// Sign-in time as the player sees it: from the press on the login dialog's button to
// the main window's signed-in state, with the real program and the reference
// service on loopback, repeated (signing out between rounds). The program's debug
// log marks the steps; the driver watches it every 2 ms and prints the median and
// the slowest round of the whole and of each step:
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

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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
        const auto pressed = Clock::now();
        Xdo(std::string("mousemove ") + kLoginBtn + " click 1");
        std::vector<Clock::time_point> at(kStepCount);
        std::size_t next = 0;
        const auto deadline = pressed + 30s;
        while (next < kStepCount && Clock::now() < deadline) {
            const std::string log = ReadFileText(box.log());
            while (next < kStepCount && Count(log, kSteps[next]) >= n) at[next++] = Clock::now();
            std::this_thread::sleep_for(2ms);
        }
        if (next < kStepCount) {
            std::fprintf(stderr, "round %d: no \"%s\" in the log\n", round, kSteps[next]);
            return 1;
        }
        if (round > 0) {
            total.push_back(Ms(at.back() - pressed));
            for (std::size_t i = 0; i < kStepCount; ++i)
                steps[i].push_back(Ms(at[i] - (i == 0 ? pressed : at[i - 1])));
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
