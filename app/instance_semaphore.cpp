#include "app/instance_semaphore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Lumoba::App {

InstanceSemaphore::~InstanceSemaphore() {
    if (sem_ != SEM_FAILED) {
        ::sem_close(sem_);
        ::sem_unlink(name_.c_str());
    }
}

bool InstanceSemaphore::Create() {
    if (sem_ != SEM_FAILED) return true;
    name_ = "/Sem_" + std::to_string(::getpid());
    sem_ = ::sem_open(name_.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (sem_ == SEM_FAILED && errno == EEXIST) {
        // Our id is ours now: the holder of the old one has ended.
        ::sem_unlink(name_.c_str());
        sem_ = ::sem_open(name_.c_str(), O_CREAT | O_EXCL, 0600, 0);
    }
    return sem_ != SEM_FAILED;
}

}  // namespace Lumoba::App
