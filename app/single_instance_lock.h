#pragma once
// The rule "one main process per user": an exclusive lock on a file in the
// runtime folder. The kernel releases it when the process ends in any way, so a
// crashed main process never blocks the next start.
#include <string>
#include <string_view>

namespace Lumoba::App {

class SingleInstanceLock {
  public:
    enum class Status { Acquired, HeldElsewhere, Unavailable };

    // Tries to take the lock named `name` (file UserRuntimeDir()/name + ".lock")
    // without waiting. Unavailable when the lock file cannot be opened.
    explicit SingleInstanceLock(std::string_view name);
    ~SingleInstanceLock();
    SingleInstanceLock(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Status status() const { return status_; }

  private:
    int fd_ = -1;
    Status status_ = Status::Unavailable;
};

}  // namespace Lumoba::App
