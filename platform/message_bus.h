#pragma once
// Window messages between threads and processes.
//
// A window is a message target registered on the thread that creates it. Messages
// to a window are handled on that thread: directly when the sender is the same
// thread, otherwise through the thread's message queue. GUI threads serve their
// queue from the GLib main loop (AttachThreadToMainContext); other threads run
// RunMessageLoop(). Windows of other processes are reached through a Unix-domain
// socket endpoint that every process opens in the runtime folder.
//
// SendMessage waits for the reply; SendMessageTimeout waits until a deadline.
// While it waits, the sending thread still handles messages sent to its own
// windows, so two threads or processes that send to each other at the same time
// do not deadlock. ReplyMessage releases the
// sender before the receiver's work is done.
//
// A remote PostMessage gives up (false) when the peer has not read its socket for
// a second. Failures never end the process: a send to an unknown window, a dead
// process or a payload over kMaxPayloadBytes returns 0 at once; the receiver of a
// malformed or oversized frame drops it (and the connection it came on).
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/window_types.h"

typedef struct _GMainContext GMainContext;

namespace Lumoba::Platform {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_USER = 0x0400;

// Largest copy-data payload that crosses threads or processes (16 MiB).
inline constexpr std::size_t kMaxPayloadBytes = 16u << 20;

// Handles one message; lParam of WM_COPYDATA points to a COPYDATASTRUCT.
using WindowProc = std::function<LRESULT(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)>;

// Registers a window on the calling thread and returns its handle.
HWND CreateMessageWindow(WindowProc proc);
// Unregisters a window (only on its own thread). Messages still queued for it are
// answered with 0. Returns false for an unknown handle or a foreign thread.
bool DestroyMessageWindow(HWND hwnd);
// True for a live window of this process, or a window of another live process of
// the program (its existence is then confirmed by a round trip).
bool IsWindow(HWND hwnd);
// True when the window lives in this process.
bool IsLocalWindow(HWND hwnd);

// Associates a native (X11) window id with a window, so that other processes can
// ask for it with GetNativeWindowId (used to embed a page window into the frame).
void SetNativeWindowId(HWND hwnd, std::uint64_t xid);
std::uint64_t GetNativeWindowId(HWND hwnd);

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Copy-data helpers: WM_COPYDATA with `wParam` (the command code) and the bytes.
LRESULT SendCopyData(HWND hwnd, WPARAM wParam, std::uint64_t dwData, const void* data,
                     std::size_t size);
LRESULT SendCopyData(HWND hwnd, WPARAM wParam, std::uint64_t dwData, std::string_view text);

// Flags of SendMessageTimeout.
inline constexpr UINT SMTO_NORMAL = 0x0000;
// Fail at once when the window's process missed a deadline and answered nothing since.
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// SendMessage that waits at most `timeoutMs` for the answer, still handling
// messages sent to this thread meanwhile. Returns nonzero when answered (the
// answer goes to *result), 0 on time-out, a dead peer or an unknown window. An
// answer that comes after the deadline is dropped. "Hung" is tracked for windows
// of other processes, per sending thread.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, LRESULT* result);
LRESULT SendCopyDataTimeout(HWND hwnd, WPARAM wParam, std::uint64_t dwData, const void* data,
                            std::size_t size, UINT flags, UINT timeoutMs, LRESULT* result);
LRESULT SendCopyDataTimeout(HWND hwnd, WPARAM wParam, std::uint64_t dwData, std::string_view text,
                            UINT flags, UINT timeoutMs, LRESULT* result);

// Answers the message being handled now, so its sender continues; the handler's
// return value is then ignored. False when no message from another thread is being
// handled or it was answered already.
bool ReplyMessage(LRESULT result);
// True while the calling thread handles a message sent by another thread.
bool InSendMessage();
// The process that sent or posted the message the calling thread handles now, as
// the kernel reported it for messages from other processes (getpid() for messages
// of this process, and outside any handler).
pid_t CurrentMessageSenderPid();

// Serves the calling thread's queue from `context` (nullptr: the thread-default
// main context, else the global default). Call once on a GUI thread.
void AttachThreadToMainContext(GMainContext* context = nullptr);
// On a GUI thread: what to do when WM_QUIT arrives (e.g. end the GTK main loop).
void SetQuitCallback(std::function<void(int)> onQuit);
// Runs the calling thread's message loop until PostQuitMessage; returns its code.
int RunMessageLoop();
// Handles everything queued for the calling thread now; false once WM_QUIT was seen.
bool PumpMessages();
// Ends the calling thread's RunMessageLoop.
void PostQuitMessage(int exitCode);

// Opens this process's endpoint so other processes can reach its windows. Called
// implicitly by the first CreateMessageWindow; safe to call more than once.
bool StartBus();
// Closes the endpoint and removes its socket file (also done at normal exit).
void StopBus();
// Makes this process one that only sends (a page engine's helper process, maybe
// in a sandbox whose process ids are not those of the other processes): it opens
// no endpoint and leaves the endpoint folder alone; its sends still get their
// answers. Call before the first send.
void UseBusForSendingOnly();

}  // namespace Lumoba::Platform
