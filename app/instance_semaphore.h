#pragma once
// The process's named semaphore "/Sem_<pid>" (count 0). Nothing waits on it; it
// marks the process as one of the program's. Removed when the object goes.
#include <semaphore.h>

#include <string>

namespace Lumoba::App {

class InstanceSemaphore {
  public:
    InstanceSemaphore() = default;
    ~InstanceSemaphore();
    InstanceSemaphore(const InstanceSemaphore&) = delete;
    InstanceSemaphore& operator=(const InstanceSemaphore&) = delete;

    // Creates the semaphore for this process. A leftover of an ended process that
    // had the same id is replaced. False when it cannot be created.
    bool Create();
    bool valid() const { return sem_ != SEM_FAILED; }
    const std::string& name() const { return name_; }

  private:
    sem_t* sem_ = SEM_FAILED;
    std::string name_;
};

}  // namespace Lumoba::App
