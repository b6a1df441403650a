/*
 * Keeps the main window's message and page-command handlers in two maps inside one shared Tables
 * object that the receiver owns. Each registration is checked against the declared table and
 * refused when its handler is empty or its number is taken. It then yields a MessageRegistration
 * holding only a weak pointer to that Tables. Destroying the registration erases its entry while
 * the receiver lives, and does nothing afterwards.
 */
#include "frame/message_receiver.h"

#include <string>

#include "platform/message_table.h"

namespace Lumoba::Frame {

struct MessageRegistration::Tables {
    std::map<std::uint64_t, MessageHandler> messages;
    std::map<std::uint64_t, PageCommandHandler> pageCommands;
};

MessageRegistration::MessageRegistration(MessageRegistration&& other) noexcept
    : tables_(std::move(other.tables_)), kind_(other.kind_), number_(other.number_) {
    // Leaves the moved-from registration empty so its destructor erases nothing.
    other.tables_.reset();
}

MessageRegistration& MessageRegistration::operator=(MessageRegistration&& other) noexcept {
    if (this != &other) {
        // The entry this object held is dropped before it takes over the other's.
        Release();
        tables_ = std::move(other.tables_);
        other.tables_.reset();
        kind_ = other.kind_;
        number_ = other.number_;
    }
    return *this;
}

MessageRegistration::~MessageRegistration() { Release(); }

void MessageRegistration::Release() {
    // lock() fails once the receiver's Tables is gone, so a registration that outlives its
    // receiver erases nothing.
    if (auto tables = tables_.lock()) {
        if (kind_ == Kind::Message) {
            tables->messages.erase(number_);
        } else {
            tables->pageCommands.erase(number_);
        }
    }
    tables_.reset();
}

MessageReceiver::MessageReceiver() : tables_(std::make_shared<MessageRegistration::Tables>()) {}

MessageReceiver::~MessageReceiver() = default;

namespace {

template <typename Handler>
void Claim(std::map<std::uint64_t, Handler>& table, const char* what, std::uint64_t number,
           const Protocol::MessageDecl* decl, Handler handler) {
    const std::string id = std::string(what) + " " + std::to_string(number);
    if (!decl) throw MessageRegistrationError(id + " is not declared for the main window");
    if (!handler) throw MessageRegistrationError(id + " (" + decl->name + "): empty handler");
    // A duplicate leaves the first handler in the map, so the number's first owner keeps it.
    if (!table.emplace(number, std::move(handler)).second)
        throw MessageRegistrationError(id + " (" + decl->name + ") is registered twice");
}

}  // namespace

MessageRegistration MessageReceiver::OnMessage(Platform::UINT msg, MessageHandler handler) {
    Claim(tables_->messages, "message", msg, Protocol::FindMainWindowMessage(msg),
          std::move(handler));
    return {tables_, MessageRegistration::Kind::Message, msg};
}

MessageRegistration MessageReceiver::OnPageCommand(Platform::WPARAM code,
                                                   PageCommandHandler handler) {
    Claim(tables_->pageCommands, "copy-data code", code, Protocol::FindMainWindowPageCommand(code),
          std::move(handler));
    return {tables_, MessageRegistration::Kind::PageCommand, code};
}

MessageHandler MessageReceiver::HandlerOf(Platform::UINT msg) const {
    auto it = tables_->messages.find(msg);
    return it == tables_->messages.end() ? MessageHandler{} : it->second;
}

PageCommandHandler MessageReceiver::PageCommandHandlerOf(Platform::WPARAM code) const {
    auto it = tables_->pageCommands.find(code);
    return it == tables_->pageCommands.end() ? PageCommandHandler{} : it->second;
}

}  // namespace Lumoba::Frame
