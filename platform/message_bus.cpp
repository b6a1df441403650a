#include "platform/message_bus.h"

#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/bus_endpoint.h"
#include "platform/bus_frame.h"
#include "platform/protocol.h"
#include "platform/thread_queue.h"

namespace Lumoba::Platform {

using namespace Bus;

namespace {

std::atomic<std::uint64_t> g_nextSeq{1};
std::atomic<std::uint32_t> g_nextSerial{1};

// ---- Windows of this process -----------------------------------------------------

struct WindowEntry {
    std::weak_ptr<ThreadQueue> queue;
    std::thread::id thread;
    std::shared_ptr<WindowProc> proc;
    std::uint64_t nativeId = 0;
};

std::mutex g_windowsMutex;
std::unordered_map<HWND, WindowEntry>& Windows() {
    static auto* windows = new std::unordered_map<HWND, WindowEntry>;
    return *windows;
}

std::optional<WindowEntry> FindWindow(HWND hwnd) {
    std::lock_guard lock(g_windowsMutex);
    auto it = Windows().find(hwnd);
    if (it == Windows().end()) return std::nullopt;
    return it->second;
}

// ---- Answers -----------------------------------------------------------------------

class LocalReply final : public PendingReply {
  public:
    LocalReply(std::shared_ptr<ThreadQueue> sender, std::uint64_t seq)
        : sender_(std::move(sender)), seq_(seq) {}
    ~LocalReply() override { AnswerIfPending(); }

  private:
    void Deliver(LRESULT result) override { sender_->PushReply(seq_, result); }
    std::shared_ptr<ThreadQueue> sender_;
    std::uint64_t seq_;
};

class RemoteReply final : public PendingReply {
  public:
    RemoteReply(std::shared_ptr<ServerConnection> conn, std::uint64_t seq)
        : conn_(std::move(conn)), seq_(seq) {}
    ~RemoteReply() override { AnswerIfPending(); }

  private:
    void Deliver(LRESULT result) override { conn_->WriteReply(seq_, result); }
    std::shared_ptr<ServerConnection> conn_;
    std::uint64_t seq_;
};

// The sent messages being handled on this thread, innermost last; ReplyMessage
// answers the innermost.
thread_local std::vector<PendingReply*> t_handling;

// The senders of the messages being handled on this thread, innermost last.
thread_local std::vector<pid_t> t_senders;

// Makes `pid` the answer of CurrentMessageSenderPid while a handler runs.
class SenderScope {
  public:
    explicit SenderScope(pid_t pid) { t_senders.push_back(pid); }
    ~SenderScope() { t_senders.pop_back(); }
    SenderScope(const SenderScope&) = delete;
    SenderScope& operator=(const SenderScope&) = delete;
};

// ---- Dispatch ----------------------------------------------------------------------

// Messages the bus answers itself, before any window procedure.
std::optional<LRESULT> AnswerBusMessage(const WindowEntry& w, UINT msg) {
    if (msg == Protocol::WM_LUMOBA_PING) return 1;
    if (msg == Protocol::WM_LUMOBA_GET_NATIVE_WINDOW) return static_cast<LRESULT>(w.nativeId);
    return std::nullopt;
}

LRESULT CallWindow(QueuedMessage& m) {
    auto w = FindWindow(m.hwnd);
    if (!w) return 0;
    if (auto bus = AnswerBusMessage(*w, m.msg)) return *bus;
    COPYDATASTRUCT cds;
    LPARAM lParam = m.lParam;
    if (m.isCopyData) {
        cds.dwData = m.dwData;
        cds.cbData = static_cast<std::uint32_t>(m.bytes.size());
        cds.lpData = m.bytes.empty() ? nullptr : m.bytes.data();
        lParam = reinterpret_cast<LPARAM>(&cds);
    }
    SenderScope sender(m.senderPid);
    return (*w->proc)(m.hwnd, m.msg, m.wParam, lParam);
}

void HandleSent(QueuedMessage& m) {
    t_handling.push_back(m.reply.get());
    LRESULT result = 0;
    try {
        result = CallWindow(m);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumoba bus: handler of message %u threw: %s\n", m.msg, e.what());
    }
    t_handling.pop_back();
    m.reply->Answer(result);
}

void HandlePosted(QueuedMessage& m) {
    try {
        CallWindow(m);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumoba bus: handler of message %u threw: %s\n", m.msg, e.what());
    }
}

void HandleAllSent(ThreadQueue& q) {
    QueuedMessage m;
    while (q.TakeSent(m)) HandleSent(m);
}

// Serves the queue once: sent messages first, then what was posted. False once
// WM_QUIT is due.
bool ServeQueue(ThreadQueue& q, int* quitCode) {
    q.DrainWakeups();
    HandleAllSent(q);
    QueuedMessage m;
    while (q.TakePosted(m)) {
        HandlePosted(m);
        HandleAllSent(q);
    }
    int code = 0;
    if (q.quitRequested(code)) {
        if (quitCode) *quitCode = code;
        return false;
    }
    return true;
}

// ---- Connections to other processes -----------------------------------------------

struct ClientConnection {
    UniqueFd fd;
    bool dead = false;
    // A send with a deadline gave up on this peer and no answer came since.
    bool hung = false;
};

using Clock = std::chrono::steady_clock;

// How a send waits: without bound, or until `deadline`.
struct SendLimits {
    std::optional<Clock::time_point> deadline;
    bool abortIfHung = false;
};

// A remote post never waits long for a peer that does not read its socket.
constexpr int kPostWriteTimeoutMs = 1000;

// Each thread has its own connection to each peer process, so the thread that
// waits for an answer is the only reader of its connection.
thread_local std::map<pid_t, std::shared_ptr<ClientConnection>> t_peers;

std::shared_ptr<ClientConnection> PeerConnection(pid_t pid) {
    auto it = t_peers.find(pid);
    if (it != t_peers.end()) {
        if (!it->second->dead) return it->second;
        t_peers.erase(it);
    }
    // Non-blocking, so that a peer whose queue of connections is full (a stopped
    // process) refuses at once instead of blocking connect().
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return nullptr;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", EndpointPath(pid).c_str());
    int r;
    do {
        r = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0) return nullptr;  // no such process, or a stale endpoint of a dead one
    auto conn = std::make_shared<ClientConnection>();
    conn->fd = std::move(fd);
    t_peers[pid] = conn;
    return conn;
}

bool WriteRequest(ClientConnection& c, const FrameHeader& h, const void* payload,
                  const std::optional<Clock::time_point>& deadline) {
    const bool written =
        deadline ? WriteAll2Before(c.fd.get(), &h, sizeof h, payload, h.cbData, *deadline)
                 : WriteAll2(c.fd.get(), &h, sizeof h, payload, h.cbData);
    if (written) return true;
    // Also after a write cut short by the deadline: the stream is out of step.
    c.dead = true;
    return false;
}

// Reads one answer from the connection into the thread's queue of answers.
bool ReadReply(ClientConnection& c, ThreadQueue& q) {
    FrameHeader h;
    if (!ReadExact(c.fd.get(), &h, sizeof h) || CheckHeader(h, 0) != HeaderCheck::Ok ||
        h.type != FrameType::Reply) {
        c.dead = true;
        return false;
    }
    c.hung = false;
    q.PushReply(h.seq, h.lParam);
    return true;
}

// Takes in the answers that already arrived on the connection, without waiting.
void ReadArrivedReplies(ClientConnection& c, ThreadQueue& q) {
    for (;;) {
        pollfd p{c.fd.get(), POLLIN, 0};
        int r = ::poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        if (!(p.revents & POLLIN)) {
            c.dead = true;
            return;
        }
        if (!ReadReply(c, q)) return;
    }
}

// Milliseconds left until `deadline` for poll(): -1 without a deadline.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// Waits for the answer to `seq`, handling messages sent to this thread meanwhile.
// False when the peer died or the deadline passed; the answer is then dropped
// whenever it comes.
bool WaitForReply(std::uint64_t seq, ClientConnection* conn,
                  const std::optional<Clock::time_point>& deadline, LRESULT& result) {
    auto q = CurrentThreadQueue();
    // The wait clears the queue's wake-ups but serves only sent messages: whatever
    // was posted meanwhile is signalled again for the thread's own loop.
    struct RewakeOnReturn {
        ThreadQueue& queue;
        ~RewakeOnReturn() { queue.WakeIfPostedWaiting(); }
    } rewake{*q};
    for (;;) {
        if (q->TakeReply(seq, result)) return true;
        if (conn && conn->dead) return false;
        if (deadline && Clock::now() >= *deadline) {
            // An answer that came in between is taken after all.
            if (q->AbandonReply(seq, result)) return true;
            if (conn) conn->hung = true;
            return false;
        }
        pollfd fds[2] = {{q->eventFd(), POLLIN, 0}, {conn ? conn->fd.get() : -1, POLLIN, 0}};
        int r = ::poll(fds, conn ? 2 : 1, PollTimeout(deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Read the answer before handling sent messages: a handler may wait on this
        // connection itself and take the bytes that poll() saw, and a stale
        // readiness would then block the read for good.
        if (conn && fds[1].revents) {
            if (fds[1].revents & POLLIN) {
                ReadReply(*conn, *q);
            } else {
                conn->dead = true;
            }
        }
        if (fds[0].revents) {
            q->DrainWakeups();
            HandleAllSent(*q);
        }
    }
}

bool PayloadFits(const QueuedMessage& m) { return m.bytes.size() <= kMaxPayloadBytes; }

// Sends (or posts, without `limits`' wait) to a window of another process.
bool SendRemote(QueuedMessage m, bool wait, const SendLimits& limits, LRESULT& result) {
    result = 0;
    if (!StartBus()) return false;
    auto conn = PeerConnection(ProcessOfWindow(m.hwnd));
    if (!conn) return false;
    if (wait && limits.abortIfHung && conn->hung) {
        ReadArrivedReplies(*conn, *CurrentThreadQueue());
        if (conn->hung || conn->dead) return false;
    }
    FrameHeader h;
    h.type = wait ? FrameType::Send : FrameType::Post;
    h.flags = m.isCopyData ? kFlagCopyData : 0;
    h.seq = g_nextSeq++;
    h.hwnd = m.hwnd;
    h.msg = m.msg;
    h.cbData = static_cast<std::uint32_t>(m.bytes.size());
    h.wParam = m.wParam;
    h.lParam = m.isCopyData ? 0 : m.lParam;
    h.dwData = m.dwData;
    auto writeDeadline = limits.deadline;
    if (!wait) writeDeadline = Clock::now() + std::chrono::milliseconds(kPostWriteTimeoutMs);
    if (!WriteRequest(*conn, h, m.bytes.data(), writeDeadline)) {
        if (wait && limits.deadline) conn->hung = true;
        return false;
    }
    if (!wait) return true;
    return WaitForReply(h.seq, conn.get(), limits.deadline, result);
}

// Sends to any window; false when there was no answer (unknown window, dead peer,
// deadline passed, payload too large).
bool SendWithLimits(QueuedMessage m, const SendLimits& limits, LRESULT& result) {
    result = 0;
    if (m.hwnd == kNoWindow || !PayloadFits(m)) return false;
    if (ProcessOfWindow(m.hwnd) != ::getpid())
        return SendRemote(std::move(m), true, limits, result);

    auto w = FindWindow(m.hwnd);
    if (!w) return false;
    if (w->thread == std::this_thread::get_id()) {
        // Same thread: a direct call, as if no queue existed.
        if (auto bus = AnswerBusMessage(*w, m.msg)) {
            result = *bus;
            return true;
        }
        COPYDATASTRUCT cds{m.dwData, static_cast<std::uint32_t>(m.bytes.size()),
                           m.bytes.empty() ? nullptr : m.bytes.data()};
        SenderScope sender(::getpid());
        result = (*w->proc)(m.hwnd, m.msg, m.wParam,
                            m.isCopyData ? reinterpret_cast<LPARAM>(&cds) : m.lParam);
        return true;
    }
    auto target = w->queue.lock();
    if (!target) return false;
    const std::uint64_t seq = g_nextSeq++;
    m.reply = std::make_unique<LocalReply>(CurrentThreadQueue(), seq);
    target->PushSent(std::move(m));
    return WaitForReply(seq, nullptr, limits.deadline, result);
}

LRESULT SendQueued(QueuedMessage m) {
    LRESULT result = 0;
    SendWithLimits(std::move(m), SendLimits{}, result);
    return result;
}

QueuedMessage MakeMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QueuedMessage m;
    m.hwnd = hwnd;
    m.msg = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.senderPid = ::getpid();
    if (msg == WM_COPYDATA && lParam) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        m.isCopyData = true;
        m.dwData = cds->dwData;
        if (cds->cbData > kMaxPayloadBytes) {
            m.bytes.resize(kMaxPayloadBytes + 1);  // marks the message as too large
        } else if (cds->cbData && cds->lpData) {
            const auto* p = static_cast<const std::uint8_t*>(cds->lpData);
            m.bytes.assign(p, p + cds->cbData);
        }
    }
    return m;
}

}  // namespace

// ---- Requests from other processes --------------------------------------------------

namespace Bus {

void DeliverRemoteRequest(const FrameHeader& h, std::vector<std::uint8_t> payload,
                          const std::shared_ptr<ServerConnection>& conn) {
    const bool isSend = h.type == FrameType::Send;
    auto w = FindWindow(h.hwnd);
    auto target = w ? w->queue.lock() : nullptr;
    if (!target) {
        if (isSend) conn->WriteReply(h.seq, 0);
        return;
    }
    if (isSend) {
        if (auto bus = AnswerBusMessage(*w, h.msg)) {
            conn->WriteReply(h.seq, *bus);
            return;
        }
    }
    QueuedMessage m;
    m.hwnd = h.hwnd;
    m.msg = h.msg;
    m.wParam = h.wParam;
    m.lParam = h.lParam;
    m.isCopyData = (h.flags & kFlagCopyData) != 0;
    m.dwData = h.dwData;
    m.bytes = std::move(payload);
    m.senderPid = conn->peerPid();
    if (isSend) {
        m.reply = std::make_unique<RemoteReply>(conn, h.seq);
        target->PushSent(std::move(m));
    } else {
        target->PushPosted(std::move(m));
    }
}

}  // namespace Bus

// ---- Public interface ----------------------------------------------------------------

HWND CreateMessageWindow(WindowProc proc) {
    StartBus();
    const HWND hwnd = MakeWindowHandle(::getpid(), g_nextSerial++);
    WindowEntry entry;
    entry.queue = CurrentThreadQueue();
    entry.thread = std::this_thread::get_id();
    entry.proc = std::make_shared<WindowProc>(std::move(proc));
    std::lock_guard lock(g_windowsMutex);
    Windows()[hwnd] = std::move(entry);
    return hwnd;
}

bool DestroyMessageWindow(HWND hwnd) {
    std::lock_guard lock(g_windowsMutex);
    auto it = Windows().find(hwnd);
    if (it == Windows().end() || it->second.thread != std::this_thread::get_id()) return false;
    Windows().erase(it);
    return true;
}

bool IsLocalWindow(HWND hwnd) {
    return ProcessOfWindow(hwnd) == ::getpid() && FindWindow(hwnd).has_value();
}

bool IsWindow(HWND hwnd) {
    if (hwnd == kNoWindow) return false;
    if (ProcessOfWindow(hwnd) == ::getpid()) return FindWindow(hwnd).has_value();
    return SendMessage(hwnd, Protocol::WM_LUMOBA_PING, 0, 0) == 1;
}

void SetNativeWindowId(HWND hwnd, std::uint64_t xid) {
    std::lock_guard lock(g_windowsMutex);
    auto it = Windows().find(hwnd);
    if (it != Windows().end()) it->second.nativeId = xid;
}

std::uint64_t GetNativeWindowId(HWND hwnd) {
    return static_cast<std::uint64_t>(
        SendMessage(hwnd, Protocol::WM_LUMOBA_GET_NATIVE_WINDOW, 0, 0));
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendQueued(MakeMessage(hwnd, msg, wParam, lParam));
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QueuedMessage m = MakeMessage(hwnd, msg, wParam, lParam);
    if (hwnd == kNoWindow || !PayloadFits(m)) return false;
    if (ProcessOfWindow(hwnd) != ::getpid()) {
        LRESULT ignored;
        return SendRemote(std::move(m), false, SendLimits{}, ignored);
    }
    auto w = FindWindow(hwnd);
    auto target = w ? w->queue.lock() : nullptr;
    if (!target) return false;
    target->PushPosted(std::move(m));
    return true;
}

LRESULT SendCopyData(HWND hwnd, WPARAM wParam, std::uint64_t dwData, const void* data,
                     std::size_t size) {
    if (size > kMaxPayloadBytes) return 0;
    COPYDATASTRUCT cds{dwData, static_cast<std::uint32_t>(size), size ? data : nullptr};
    return SendMessage(hwnd, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds));
}

LRESULT SendCopyData(HWND hwnd, WPARAM wParam, std::uint64_t dwData, std::string_view text) {
    return SendCopyData(hwnd, wParam, dwData, text.data(), text.size());
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, LRESULT* result) {
    SendLimits limits;
    limits.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    limits.abortIfHung = (flags & SMTO_ABORTIFHUNG) != 0;
    LRESULT answer = 0;
    const bool ok = SendWithLimits(MakeMessage(hwnd, msg, wParam, lParam), limits, answer);
    if (result) *result = answer;
    return ok ? 1 : 0;
}

LRESULT SendCopyDataTimeout(HWND hwnd, WPARAM wParam, std::uint64_t dwData, const void* data,
                            std::size_t size, UINT flags, UINT timeoutMs, LRESULT* result) {
    if (result) *result = 0;
    if (size > kMaxPayloadBytes) return 0;
    COPYDATASTRUCT cds{dwData, static_cast<std::uint32_t>(size), size ? data : nullptr};
    return SendMessageTimeout(hwnd, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds), flags,
                              timeoutMs, result);
}

LRESULT SendCopyDataTimeout(HWND hwnd, WPARAM wParam, std::uint64_t dwData, std::string_view text,
                            UINT flags, UINT timeoutMs, LRESULT* result) {
    return SendCopyDataTimeout(hwnd, wParam, dwData, text.data(), text.size(), flags, timeoutMs,
                               result);
}

bool ReplyMessage(LRESULT result) {
    if (t_handling.empty()) return false;
    return t_handling.back()->Answer(result);
}

bool InSendMessage() { return !t_handling.empty(); }

pid_t CurrentMessageSenderPid() { return t_senders.empty() ? ::getpid() : t_senders.back(); }

namespace {

thread_local std::function<void(int)> t_quitCallback;

gboolean QueueReady_cb(gint, GIOCondition, gpointer data) {
    auto* q = static_cast<ThreadQueue*>(data);
    int code = 0;
    // The main loop of a GUI thread belongs to its toolkit; WM_QUIT is handed to
    // the callback that ends it.
    if (!ServeQueue(*q, &code) && t_quitCallback) t_quitCallback(code);
    return G_SOURCE_CONTINUE;
}

}  // namespace

void SetQuitCallback(std::function<void(int)> onQuit) { t_quitCallback = std::move(onQuit); }

void AttachThreadToMainContext(GMainContext* context) {
    thread_local bool attached = false;
    if (attached) return;
    attached = true;
    auto q = CurrentThreadQueue();
    GSource* source = g_unix_fd_source_new(q->eventFd(), G_IO_IN);
    // Modal loops run nested main loops; messages sent to this thread must still be
    // answered while one runs.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_callback(source, G_SOURCE_FUNC(QueueReady_cb), q.get(), nullptr);
    if (!context) context = g_main_context_get_thread_default();
    g_source_attach(source, context);
    g_source_unref(source);
    // Serve anything that was queued before the source existed.
    std::uint64_t one = 1;
    (void)!::write(q->eventFd(), &one, sizeof one);
}

int RunMessageLoop() {
    auto q = CurrentThreadQueue();
    int code = 0;
    for (;;) {
        if (!ServeQueue(*q, &code)) return code;
        pollfd p{q->eventFd(), POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
    }
}

bool PumpMessages() { return ServeQueue(*CurrentThreadQueue(), nullptr); }

void PostQuitMessage(int exitCode) { CurrentThreadQueue()->PushQuit(exitCode); }

bool StartBus() { return StartEndpoint(); }

void StopBus() { StopEndpoint(); }

void UseBusForSendingOnly() { SetEndpointDisabled(); }

}  // namespace Lumoba::Platform
