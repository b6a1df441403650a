#pragma once
// The handlers of the main window's bus window, one per message. Each part of the
// program that answers messages (the window itself, the tab manager, the bridge
// requests, the download bar) registers the numbers it owns and keeps the
// returned MessageRegistration; destroying it takes the handler away again. A
// number can have one owner only: a second registration throws
// MessageRegistrationError, so a program that would route a message twice does
// not start. Messages, their reply rules and the answer without an owner are
// declared in platform/message_table.h; an undeclared number is refused too.
//
//   MessageRegistrations regs;
//   regs.push_back(receiver.OnMessage(P::WM_LUMOBA_NO_ICON, handler));
//   regs.push_back(receiver.OnPageCommand(P::CD_TITLE, pageHandler));
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/window_types.h"

namespace Lumoba::Frame {

// Handles one window message; its value is the reply unless the message's table
// entry replies first.
using MessageHandler =
    std::function<Platform::LRESULT(Platform::WPARAM wParam, Platform::LPARAM lParam)>;
// Handles one page command: dwData (usually the tab id) and the payload bytes.
using PageCommandHandler =
    std::function<Platform::LRESULT(std::uint64_t dwData, std::string_view payload)>;

class MessageRegistrationError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// One registered handler; moving keeps it, destruction removes it from its
// receiver (nothing when the receiver is gone first).
class MessageRegistration {
  public:
    MessageRegistration() = default;
    MessageRegistration(MessageRegistration&& other) noexcept;
    MessageRegistration& operator=(MessageRegistration&& other) noexcept;
    MessageRegistration(const MessageRegistration&) = delete;
    MessageRegistration& operator=(const MessageRegistration&) = delete;
    ~MessageRegistration();

  private:
    friend class MessageReceiver;
    struct Tables;
    enum class Kind { Message, PageCommand };
    MessageRegistration(std::weak_ptr<Tables> tables, Kind kind, std::uint64_t number)
        : tables_(std::move(tables)), kind_(kind), number_(number) {}
    void Release();

    std::weak_ptr<Tables> tables_;
    Kind kind_ = Kind::Message;
    std::uint64_t number_ = 0;
};

using MessageRegistrations = std::vector<MessageRegistration>;

class MessageReceiver {
  public:
    MessageReceiver();
    ~MessageReceiver();
    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    // Throws MessageRegistrationError when `msg` is not a declared message of the
    // main window, already has a handler, or `handler` is empty.
    [[nodiscard]] MessageRegistration OnMessage(Platform::UINT msg, MessageHandler handler);
    [[nodiscard]] MessageRegistration OnPageCommand(Platform::WPARAM code,
                                                    PageCommandHandler handler);

    // Copies of the registered handlers (empty without one): a handler may drop
    // registrations while it runs.
    MessageHandler HandlerOf(Platform::UINT msg) const;
    PageCommandHandler PageCommandHandlerOf(Platform::WPARAM code) const;

  private:
    std::shared_ptr<MessageRegistration::Tables> tables_;
};

}  // namespace Lumoba::Frame
