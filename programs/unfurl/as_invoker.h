#pragma once
// Who asked for the installation. Run through pkexec, Unfurl is root and acts for
// the user named by PKEXEC_UID, with the updater's environment (read while the
// updater still runs); otherwise it already is that user.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Lumoba::Updater {

struct Invoker {
    std::optional<uid_t> user;             // set when running elevated
    std::vector<std::string> environment;  // the updater's, when elevated
};

Invoker InvokerOf(pid_t updater);

// In a child process before it execs: becomes the invoker (user, groups and
// environment). False when that fails.
bool BecomeInvoker(const Invoker& invoker);

// Runs `work` as the invoker (in a child process when elevated); its result.
bool RunAsInvoker(const Invoker& invoker, const std::function<bool()>& work);

}  // namespace Lumoba::Updater
