#pragma once
// The worker threads that carry service requests off the UI thread.
//
// Jobs take one of two lanes, chosen by the router method in the job's code:
// - the account tree and its changes (account.get and the account and group saves,
//   updates and deletes) keep their order: one worker ("work1") fetches them one
//   after the other, as they were posted;
// - every other call (avatar, game names, update check, name checks, register) runs
//   side by side with the rest on three workers ("work2" .. "work4").
// Each fetch ends within its deadline (Service::kFetchDeadlineMs), so a slow or
// trickling reply holds no other lane and delays a later call of its own lane by
// at most that long. Workers run on POCO's default thread pool and send the reply
// text to the result window as WM_COPYDATA with the code CD_SERVICE_REPLY and
// dwData = the job's code. A failed fetch is reported with no data (cbData 0), so
// the window learns that the job ended.
//
// Stop clears the result window and the queues and cancels the fetches in flight:
// jobs running or still queued, and jobs posted after it, are never answered.
#include <Poco/Runnable.h>

#include <string>

#include "platform/window_types.h"

namespace Lumoba::Thread {

class Worker : public Poco::Runnable {
  public:
    // `ordered`: the worker of the lane that keeps its order.
    Worker(std::string name, bool ordered) : name_(std::move(name)), ordered_(ordered) {}
    const std::string& name() const { return name_; }
    void run() override;

  private:
    std::string name_;
    bool ordered_;
};

// True for the jobs that keep their order (the first lane above).
bool JobKeepsOrder(int code);

// Sets the result window and starts the four workers. True when they run
// (also when they were running already).
bool StartWorkers(Platform::HWND resultWindow);

// Stops the workers and waits until they have left (a fraction of a second: the
// fetches in flight are cancelled). Call from the result window's thread: while waiting it
// answers the messages that workers send to that thread.
void StopWorkers();

// Queues a job; false (and nothing queued) when the workers are not running.
bool PostWorkJob(int code, const std::string& request);

// True between StartWorkers and StopWorkers.
bool WorkersRunning();

}  // namespace Lumoba::Thread
