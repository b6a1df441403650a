#pragma once
// A job for the worker threads: the code that identifies its reply and the full
// request address.
#include <Poco/AutoPtr.h>
#include <Poco/Notification.h>

#include <string>
#include <utility>

namespace Lumoba::Thread {

class WorkNotification : public Poco::Notification {
  public:
    using Ptr = Poco::AutoPtr<WorkNotification>;

    WorkNotification(int code, std::string request) : code(code), request(std::move(request)) {}

    const int code;
    const std::string request;
};

}  // namespace Lumoba::Thread
