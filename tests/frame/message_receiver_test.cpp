// The main window's message receiver: one owner per declared message, refused
// second and undeclared registrations, and registrations that undo themselves.
// The declaration table itself: no number declared twice.
#include "frame/message_receiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/message_table.h"
#include "platform/protocol.h"

using namespace Lumoba;
using Frame::MessageReceiver;
using Frame::MessageRegistration;
using Frame::MessageRegistrationError;
namespace P = Protocol;

namespace {

// Builds a message handler that ignores its arguments and returns a fixed value, so a test can
// tell which registration answered by the number it gets back.
Frame::MessageHandler Answer(Platform::LRESULT value) {
    return [value](Platform::WPARAM, Platform::LPARAM) { return value; };
}
// Page-command counterpart of Answer: the tab id and the text are ignored and the fixed value is
// returned.
Frame::PageCommandHandler PageAnswer(Platform::LRESULT value) {
    return [value](std::uint64_t, std::string_view) { return value; };
}

// Calls whatever handler is registered for msg with zero arguments and returns its answer, or -1
// when HandlerOf gives an empty handler; no test registers -1, so a missing owner never passes for
// an answer.
Platform::LRESULT Answered(const MessageReceiver& receiver, Platform::UINT msg) {
    auto handler = receiver.HandlerOf(msg);
    return handler ? handler(0, 0) : -1;
}

// Each declaration table is checked on its own, so a number may appear once among the messages and
// again among the copy-data codes without failing.
TEST(MessageTable, NoNumberIsDeclaredTwice) {
    struct Table {
        const char* name;
        const P::MessageDecl* begin;
        const P::MessageDecl* end;
    };
    const Table tables[] = {
        {"messages", std::begin(P::MainWindow::kMessages), std::end(P::MainWindow::kMessages)},
        {"copy-data codes", std::begin(P::MainWindow::kPageCommands),
         std::end(P::MainWindow::kPageCommands)},
    };
    for (const Table& t : tables) {
        // std::set::insert returns false in .second when the number is already present; the
        // failure names the table, the number and the declaration that repeated it.
        std::set<std::uint64_t> seen;
        for (const P::MessageDecl* d = t.begin; d != t.end; ++d)
            EXPECT_TRUE(seen.insert(d->number).second)
                << t.name << ": " << d->number << " " << d->name;
    }
}

TEST(MessageTable, LookupFindsDeclaredNumbersOnly) {
    ASSERT_NE(P::FindMainWindowMessage(P::WM_LUMOBA_FLUSH_SETTINGS), nullptr);
    EXPECT_EQ(P::FindMainWindowMessage(P::WM_LUMOBA_FLUSH_SETTINGS)->reply, P::ReplyRule::Result);
    EXPECT_EQ(P::FindMainWindowMessage(0x0700), nullptr);
    // Messages the main window sends to tabs are not the main window's.
    EXPECT_EQ(P::FindMainWindowMessage(P::WM_LUMOBA_WEB_FOCUS), nullptr);
    ASSERT_NE(P::FindMainWindowPageCommand(P::CD_NEW_TAB_ID), nullptr);
    EXPECT_EQ(P::FindMainWindowPageCommand(P::CD_NEW_TAB_ID)->unowned, 1);  // "not made"
    // CD_WEB_PLACE is not among the main window's page commands, so the lookup yields nullptr.
    EXPECT_EQ(P::FindMainWindowPageCommand(P::CD_WEB_PLACE), nullptr);
}

TEST(MessageReceiver, RefusedRegistrations) {
    MessageReceiver receiver;
    // Both registrations stay alive for the whole test; the refused attempts below collide with
    // them.
    const MessageRegistration owned = receiver.OnMessage(P::WM_LUMOBA_NO_ICON, Answer(7));
    const MessageRegistration ownedPage = receiver.OnPageCommand(P::CD_TITLE, PageAnswer(8));
    struct Case {
        const char* what;
        std::function<MessageRegistration()> registerIt;
    };
    // Each case wraps one registration attempt in a lambda so the loop can run it inside
    // EXPECT_THROW: duplicates, undeclared numbers, a copy-data code passed to OnMessage, and an
    // empty std::function.
    const Case cases[] = {
        {"a message registered twice",
         [&] { return receiver.OnMessage(P::WM_LUMOBA_NO_ICON, Answer(9)); }},
        {"a copy-data code registered twice",
         [&] { return receiver.OnPageCommand(P::CD_TITLE, PageAnswer(9)); }},
        {"an undeclared message", [&] { return receiver.OnMessage(0x0700, Answer(9)); }},
        {"an undeclared copy-data code",
         [&] { return receiver.OnPageCommand(1099, PageAnswer(9)); }},
        {"a copy-data code given as a message",
         [&] { return receiver.OnMessage(P::CD_TITLE, Answer(9)); }},
        {"an empty handler",
         [&] { return receiver.OnMessage(P::WM_LUMOBA_NAV_STATE, Frame::MessageHandler{}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW((void)c.registerIt(), MessageRegistrationError);
    }
    // The refusals changed nothing: the first owners still answer.
    EXPECT_EQ(Answered(receiver, P::WM_LUMOBA_NO_ICON), 7);
    EXPECT_EQ(receiver.PageCommandHandlerOf(P::CD_TITLE)(0, ""), 8);
    // The refused empty handler must not have left an entry that counts as an owner of
    // WM_LUMOBA_NAV_STATE.
    EXPECT_FALSE(receiver.HandlerOf(P::WM_LUMOBA_NAV_STATE));
}

TEST(MessageReceiver, TheErrorNamesTheMessage) {
    MessageReceiver receiver;
    // first keeps the registration alive, so the next attempt is a duplicate.
    const auto first = receiver.OnMessage(P::WM_LUMOBA_REGISTER_TAB, Answer(1));
    try {
        (void)receiver.OnMessage(P::WM_LUMOBA_REGISTER_TAB, Answer(2));
        // Reached only if the duplicate registration did not throw.
        FAIL() << "second registration accepted";
    } catch (const MessageRegistrationError& e) {
        // The error text must contain the literal 1225 and the word "twice"; e.what() is streamed
        // so a failure shows the whole text.
        EXPECT_NE(std::string(e.what()).find("1225"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("twice"), std::string::npos) << e.what();
    }
}

TEST(MessageReceiver, RegistrationsUndoThemselves) {
    MessageReceiver receiver;
    {
        // reg lives only inside this block; leaving the block destroys it and must unregister the
        // handler.
        const auto reg = receiver.OnMessage(P::WM_LUMOBA_NO_ICON, Answer(1));
        EXPECT_EQ(Answered(receiver, P::WM_LUMOBA_NO_ICON), 1);
    }
    EXPECT_FALSE(receiver.HandlerOf(P::WM_LUMOBA_NO_ICON));
    // The message is free for the next owner.
    auto reg = receiver.OnMessage(P::WM_LUMOBA_NO_ICON, Answer(2));
    EXPECT_EQ(Answered(receiver, P::WM_LUMOBA_NO_ICON), 2);

    // Moving keeps the handler; only the last holder removes it.
    MessageRegistration moved = std::move(reg);
    EXPECT_EQ(Answered(receiver, P::WM_LUMOBA_NO_ICON), 2);
    // A default-constructed registration holds nothing, so moving into it removes no handler.
    MessageRegistration assigned;
    assigned = std::move(moved);
    EXPECT_EQ(Answered(receiver, P::WM_LUMOBA_NO_ICON), 2);
    // Assigning over a registration removes the handler it held.
    assigned = receiver.OnPageCommand(P::CD_ICON, PageAnswer(3));
    EXPECT_FALSE(receiver.HandlerOf(P::WM_LUMOBA_NO_ICON));
    EXPECT_TRUE(receiver.PageCommandHandlerOf(P::CD_ICON));
    // Clearing a MessageRegistrations container destroys the registration it holds, which removes
    // the CD_ICON handler.
    Frame::MessageRegistrations list;
    list.push_back(std::move(assigned));
    list.clear();
    EXPECT_FALSE(receiver.PageCommandHandlerOf(P::CD_ICON));
}

TEST(MessageReceiver, ARegistrationMayOutliveItsReceiver) {
    // reg is declared outside the block so that it outlives the receiver it came from.
    MessageRegistration reg;
    {
        MessageReceiver receiver;
        reg = receiver.OnMessage(P::WM_LUMOBA_NO_ICON, Answer(1));
    }
    reg = MessageRegistration();  // nothing left to remove from; no fault
    SUCCEED();
}

TEST(MessageReceiver, AHandlerMayDropItsOwnRegistration) {
    MessageReceiver receiver;
    MessageRegistration reg;
    int calls = 0;
    // The handler captures reg by reference and resets it while it runs, unregistering the very
    // handler being executed.
    reg = receiver.OnMessage(P::WM_LUMOBA_NO_ICON, [&](Platform::WPARAM, Platform::LPARAM) {
        ++calls;
        reg = MessageRegistration();
        return Platform::LRESULT{5};
    });
    // The dispatcher runs a copy of the handler, as the main window does.
    EXPECT_EQ(Answered(receiver, P::WM_LUMOBA_NO_ICON), 5);
    EXPECT_EQ(calls, 1);
    // After the call, the reset done inside the handler has taken effect and the message has no
    // owner.
    EXPECT_FALSE(receiver.HandlerOf(P::WM_LUMOBA_NO_ICON));
}

}  // namespace
