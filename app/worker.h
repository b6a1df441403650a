#pragma once
// The worker threads that carry service requests off the UI thread.
//
// Jobs go into one process-wide queue; three workers ("work1", "work2", "work2")
// on POCO's default thread pool take them, fetch the address one at a time under
// one job lock, and send the reply text to the result window as WM_COPYDATA with
// the code CD_SERVICE_REPLY and dwData = the job's code. A failed fetch is reported
// with no data (cbData 0), so the window learns that the job ended.
//
// Stop clears the result window and the queue: jobs still queued, and jobs posted
// after it, are never answered.
#include <Poco/Runnable.h>

#include <string>

#include "platform/window_types.h"

namespace Lumoba::Thread {

class Worker : public Poco::Runnable {
  public:
    explicit Worker(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void run() override;

  private:
    std::string name_;
};

// Sets the result window and starts the three workers. True when they run
// (also when they were running already).
bool StartWorkers(Platform::HWND resultWindow);

// Stops the workers and waits (at most a few seconds beyond a request's timeouts)
// until they have left. Call from the result window's thread: while waiting it
// answers the messages that workers send to that thread.
void StopWorkers();

// Queues a job; false (and nothing queued) when the workers are not running.
bool PostWorkJob(int code, const std::string& request);

// True between StartWorkers and StopWorkers.
bool WorkersRunning();

}  // namespace Lumoba::Thread
