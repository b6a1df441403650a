#pragma once
// Starts tests/platform/helpers/bus_peer as a second process of the bus tests and
// reads the handle of its window; the process is killed when the object goes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/window_types.h"

extern char** environ;

namespace Lumoba::Test {

class BusPeerProcess {
  public:
    BusPeerProcess() {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string path = std::string(LUMOBA_BINARY_DIR) + "/tests/platform/bus_peer";
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        FILE* f = ::fdopen(out[0], "r");
        unsigned long long h = 0;
        if (pid_ <= 0 || std::fscanf(f, "%llu", &h) != 1) h = 0;
        std::fclose(f);
        hwnd_ = h;
    }
    ~BusPeerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BusPeerProcess(const BusPeerProcess&) = delete;
    BusPeerProcess& operator=(const BusPeerProcess&) = delete;

    Platform::HWND hwnd() const { return hwnd_; }
    pid_t pid() const { return pid_; }
    // Stops the process and returns once it is stopped.
    void Stop() {
        ::kill(pid_, SIGSTOP);
        int status = 0;
        ::waitpid(pid_, &status, WUNTRACED);
    }
    void Continue() { ::kill(pid_, SIGCONT); }
    // Kills the process and returns once it is gone.
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    Platform::HWND hwnd_ = 0;
};

}  // namespace Lumoba::Test
