// Window handles, sent and posted messages, window timers and threads talking to the main loop.
#include <QTimer>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <atomic>
#include <cstring>
#include <thread>

#include "Classes.h"
#include "ControlsTestSupport.h"
#include "SessionMessages.h"
#include "TempDir.h"

using namespace controlstest;

namespace {

class Messages : public WithApplication {};

// A control whose messages are written down.
class TListener : public TCustomControl {
public:
    explicit TListener(TComponent* owner) : TCustomControl(owner) {}
    // One entry per user message, written as "user+N wParam lParam" with N counted from WM_USER.
    // For example, WM_USER + 2 with 7 and -3 becomes "user+2 7 -3".
    Log log;
    // Runs after the message's log entry is written, so anything a handler logs lands behind it. A
    // handler can also set m.Result, which SendMessage hands back to its caller.
    std::function<void(TMessage&)> onUser;

protected:
    // Messages from WM_USER to WM_USER + 99 are logged, handed to onUser and kept from the base
    // class. Every other message goes on to TCustomControl::WndProc unchanged.
    void WndProc(TMessage& m) override {
        if (m.Msg >= WM_USER && m.Msg < WM_USER + 100) {
            log.push_back("user+" + std::to_string(m.Msg - WM_USER) + " " + std::to_string(m.WParam) + " " +
                          std::to_string(m.LParam));
            if (onUser) onUser(m);
            return;
        }
        TCustomControl::WndProc(m);
    }
};

} // namespace

// The second message is posted from inside the first one's handler. It is queued behind the
// running handler, so "handler done" is logged before "user+2". The first assertion shows that
// posting alone delivers nothing until ProcessMessages runs.
TEST_F(Messages, PostedMessageArrivesAfterTheCurrentHandler) {
    TListener control(nullptr);
    control.onUser = [&](TMessage& m) {
        if (m.Msg == WM_USER + 1) {
            EXPECT_TRUE(PostMessage(control.Handle(), WM_USER + 2, 7, -3));
            control.log.push_back("handler done");
        }
    };
    PostMessage(control.Handle(), WM_USER + 1, 1, 2);
    EXPECT_TRUE(control.log.empty());
    Application->ProcessMessages();
    EXPECT_EQ(control.log, (Log{"user+1 1 2", "handler done", "user+2 7 -3"}));
}

// SendMessage delivers at once, without ProcessMessages, and returns what the handler put in
// m.Result: 21 doubled gives 42.
TEST_F(Messages, SentMessageRunsAtOnceAndAnswers) {
    TListener control(nullptr);
    control.onUser = [](TMessage& m) { m.Result = static_cast<LRESULT>(m.WParam * 2); };
    EXPECT_EQ(SendMessage(control.Handle(), WM_USER + 5, 21, 0), 42);
    EXPECT_EQ(control.log, (Log{"user+5 21 0"}));
}

TEST_F(Messages, PostedMessagesKeepTheirOrder) {
    TListener control(nullptr);
    // Five messages with the same number but different WParam values, 0 to 4, so the log shows
    // whether the queue keeps them first in, first out.
    for (int i = 0; i < 5; ++i) PostMessage(control.Handle(), WM_USER + 3, static_cast<WPARAM>(i), 0);
    Application->ProcessMessages();
    EXPECT_EQ(control.log, (Log{"user+3 0 0", "user+3 1 0", "user+3 2 0", "user+3 3 0", "user+3 4 0"}));
}

TEST_F(Messages, AWindowThatIsGoneTakesNoMoreMessages) {
    auto* control = new TListener(nullptr);
    HWND handle = control->Handle();
    EXPECT_TRUE(IsWindow(handle));
    PostMessage(handle, WM_USER + 1, 0, 0);
    delete control;
    EXPECT_FALSE(IsWindow(handle));
    // The message already on its way is dropped, later ones are refused.
    Application->ProcessMessages();
    // Once the window is gone, posting fails with ERROR_INVALID_HANDLE and sending returns 0
    // instead of reaching freed memory.
    EXPECT_FALSE(PostMessage(handle, WM_USER + 1, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 0), 0);
}

// OnMessage sees each posted message before dispatch, including one posted to no window, where
// hwnd is null. Setting handled for +9 keeps that message from the window, so only +8 reaches the
// log. The thread message +10 has no window to go to.
TEST_F(Messages, ApplicationSeesPostedMessagesFirst) {
    TListener control(nullptr);
    Log seen;
    Application->OnMessage = [&](TMsg& msg, bool& handled) {
        seen.push_back(std::to_string(msg.message - WM_USER) + (msg.hwnd ? " window" : " thread"));
        handled = msg.message == WM_USER + 9;
    };
    PostMessage(control.Handle(), WM_USER + 8, 0, 0);
    PostMessage(control.Handle(), WM_USER + 9, 0, 0);
    PostMessage(nullptr, WM_USER + 10, 0, 0);
    Application->ProcessMessages();
    // Cleared before the assertions, so the lambda holding references to locals is never called
    // after the test ends.
    Application->OnMessage = nullptr;
    EXPECT_EQ(seen, (Log{"8 window", "9 window", "10 thread"}));
    EXPECT_EQ(control.log, (Log{"user+8 0 0"}));
}

// A window made from a bare callback, with no control behind it. SetTimer returns the id it was
// given, and each WM_TIMER carries that id in WParam. After KillTimer, 60 ms of looping must bring
// no tick. A second KillTimer fails, and after DeallocateHWnd the handle takes no timer (0).
TEST_F(Messages, MessageOnlyWindowAndItsTimer) {
    int ticks = 0;
    UINT_PTR lastId = 0;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_TIMER) {
            ++ticks;
            lastId = m.WParam;
        }
    });
    EXPECT_EQ(SetTimer(wnd, 111, 5, nullptr), 111u);
    EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(lastId, 111u);
    EXPECT_TRUE(KillTimer(wnd, 111));
    const int stopped = ticks;
    RunUntil([] { return false; }, 60);
    EXPECT_EQ(ticks, stopped);
    EXPECT_FALSE(KillTimer(wnd, 111));
    DeallocateHWnd(wnd);
    EXPECT_EQ(SetTimer(wnd, 1, 5, nullptr), 0u);
}

TEST_F(Messages, PostFromAWorkerThreadArrivesOnTheMainThread) {
    TListener control(nullptr);
    std::thread::id handledOn;
    control.onUser = [&](TMessage&) { handledOn = std::this_thread::get_id(); };
    // The worker posts and ends before the main loop runs. RunUntil then pumps the main thread,
    // which is where the handler must run.
    std::thread worker([&] { PostMessage(control.Handle(), WM_USER + 4, 1, 1); });
    worker.join();
    EXPECT_TRUE(RunUntil([&] { return !control.log.empty(); }));
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(Messages, SendFromAWorkerWaitsForTheMainThread) {
    TListener control(nullptr);
    std::thread::id handledOn;
    control.onUser = [&](TMessage& m) {
        handledOn = std::this_thread::get_id();
        m.Result = 5;
    };
    // -1 marks "no answer yet", because the handler answers 5. The atomic lets the main thread
    // poll it while the worker writes it.
    std::atomic<LRESULT> answer{-1};
    std::thread worker([&] { answer = SendMessage(control.Handle(), WM_USER + 6, 0, 0); });
    // The loop must run before join. The worker blocks in SendMessage until the main thread
    // handles the message, so joining first would wait forever.
    EXPECT_TRUE(RunUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 5);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(Messages, ExceptionInAPostedMessageGoesToOnException) {
    TListener control(nullptr);
    control.onUser = [](TMessage&) { throw SysUtils::Exception("Nachricht fehlgeschlagen"); };
    std::string reported;
    Application->OnException = [&](TObject*, SysUtils::Exception* e) { reported = e->Message; };
    // The first message throws. Its log entry is written before onUser runs, so a log size of 2
    // shows that the second message was still delivered.
    PostMessage(control.Handle(), WM_USER + 1, 0, 0);
    PostMessage(control.Handle(), WM_USER + 2, 0, 0);
    Application->ProcessMessages();
    Application->OnException = nullptr;
    EXPECT_EQ(reported, "Nachricht fehlgeschlagen");
    // The loop went on with the next message.
    EXPECT_EQ(control.log.size(), 2u);
}

// ---- messages from other programs over the session socket --------------------------------------

namespace {

// Each test gets its own runtime folder through XDG_RUNTIME_DIR. Members are built in order, so
// runtime and env exist before window and SetUp, and outlive both. SetUp listens with window as
// the target and only WM_USER + 7 allowed.
class SessionSocket : public WithApplication {
protected:
    testsupport::TempDir runtime;
    testsupport::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().string()};
    static constexpr const char* kName = "zbtest-session";
    TListener window{nullptr};

    void SetUp() override { ASSERT_TRUE(ListenForSessionMessages(kName, window.Handle(), {WM_USER + 7})); }
    void TearDown() override { StopListeningForSessionMessages(kName); }

    int Connect() {
        // A blocking socket, so connect waits for the listener. The path is copied with its
        // terminating zero and must fit in sun_path.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SessionMessageSocket(kName);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
        return fd;
    }
    // True once the program has closed its end of the connection.
    static bool HungUp(int fd) {
        // A zero timeout makes this a check, not a wait. If the socket is readable, a recv of 0
        // (end of stream) or an error means the peer closed. If a byte is there instead, it is
        // consumed and the answer is false.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return false;
        char c;
        return recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    }
    // Counts only this thread's CPU time, so time the loop spends blocked waiting adds nothing.
    static double ThreadCpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
};

} // namespace

// Four peers. flood writes 300 bytes with no newline. sender writes a line padded with 280 spaces.
// silent writes nothing. good writes one short line. Both overlong writes get their connection
// closed without a message, while good's line arrives. silent is still open at first and closed
// within ten seconds, and only two seconds or more after start.
TEST_F(SessionSocket, OverlongLinesAndSilentConnectionsAreDroppedAndMessagesStillArrive) {
    const int flood = Connect(), silent = Connect(), sender = Connect();
    const std::string noEnd(300, '7');
    ASSERT_EQ(write(flood, noEnd.data(), noEnd.size()), static_cast<ssize_t>(noEnd.size()));
    const std::string longLine = std::string(280, ' ') + std::to_string(WM_USER + 7) + " 1 1\n";
    const std::string line = std::to_string(WM_USER + 7) + " 5 6\n";
    ASSERT_EQ(write(sender, longLine.data(), longLine.size()), static_cast<ssize_t>(longLine.size()));
    const int good = Connect();
    ASSERT_EQ(write(good, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunUntil([&] { return HungUp(flood) && HungUp(sender); }, 2000));
    EXPECT_TRUE(RunUntil([&] { return !window.log.empty(); }, 2000));
    EXPECT_EQ(window.log, (Log{"user+7 5 6"})); // the over-long line was no message
    EXPECT_FALSE(HungUp(silent));
    EXPECT_TRUE(RunUntil([&] { return HungUp(silent) && HungUp(good); }, 10000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(RunUntil([&] { return SessionMessageConnections(kName) == 0; }));
    for (int fd : {flood, silent, sender, good}) close(fd);
}

// 40 non-blocking connects, with the loop run after each so the program can accept them. The
// program keeps no more than 32 at once, and all are gone once the peers close.
TEST_F(SessionSocket, AFewDozenAreHeldAndRunningOutOfDescriptorsDoesNotSpin) {
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SessionMessageSocket(kName);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        (void)connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)); // the backlog may refuse some
        idle.push_back(fd);
        Application->ProcessMessages();
    }
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(SessionMessageConnections(kName), 32u);
    for (int fd : idle) close(fd);
    ASSERT_TRUE(RunUntil([] { return SessionMessageConnections(kName) == 0; }));

    // No descriptor left for the next connection: accept fails while it waits.
    const int waiting = Connect();
    const std::string line = std::to_string(WM_USER + 7) + " 1 2\n";
    ASSERT_EQ(write(waiting, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    // dup returns the lowest free descriptor (this assumes fd 0 is open). Closing it again and
    // setting the soft limit to that number leaves no descriptor the next accept could get, so
    // accepting waiting fails.
    const int lowest = dup(0);
    close(lowest);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const double before = ThreadCpuSeconds();
    {
        // Turns of the loop as the program runs it, which waits only while nothing is ready.
        QTimer wake;
        // Wakes the loop every 50 ms, so HandleMessage never blocks past the one-second window.
        // CPU use under 0.4 s then shows the failing accept was not retried in a tight loop.
        wake.start(50);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) Application->HandleMessage();
    }
    const double used = ThreadCpuSeconds() - before;
    // Restored before the checks, so a failed EXPECT still leaves descriptors for the rest of the
    // run.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_LT(used, 0.4) << "the main thread spun on the failing accept";
    EXPECT_TRUE(window.log.empty());
    // With descriptors back the waiting message is served.
    EXPECT_TRUE(RunUntil([&] { return !window.log.empty(); }, 5000));
    EXPECT_EQ(window.log, (Log{"user+7 1 2"}));
    close(waiting);
}

// ---- what else may lie where the session socket goes --------------------------------------------

namespace {

// A user id different from the test's own. Chown and the child's setresuid to it need root, as the
// failure message at the chown says.
constexpr uid_t kOtherUser = 65534;

// No SetUp: each test first puts something at path and then calls ListenForSessionMessages itself.
// path is computed at construction, after env is set, so it lies inside runtime.
class SessionSocketPlace : public WithApplication {
protected:
    testsupport::TempDir runtime;
    testsupport::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().string()};
    static constexpr const char* kName = "zbtest-place";
    const std::string path = SessionMessageSocket(kName);
    TListener window{nullptr};

    void TearDown() override { StopListeningForSessionMessages(kName); }

    // Binding creates the socket file at path. Without listen, no one accepts on it.
    int BoundSocket() {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
        return fd;
    }
};

} // namespace

TEST_F(SessionSocketPlace, AnotherUsersListenerIsNeitherTakenForOursNorToldAnything) {
    ASSERT_FALSE(path.empty());
    // Another user listens at the place: a process of that user's holds the socket.
    const int fd = BoundSocket();
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0) << "the tests run as root";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child takes on the other user's ids and listens on the inherited bound socket. A byte on
    // the pipe tells the parent that listen is done, and pause keeps the socket alive until
    // SIGKILL.
    const pid_t other = fork();
    if (other == 0) {
        if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || setresuid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            listen(fd, 8) != 0)
            _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char r = 0;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    close(ready[1]);

    std::string problem;
    EXPECT_FALSE(ListenForSessionMessages(kName, window.Handle(), {WM_USER + 7}, &problem));
    EXPECT_EQ(problem, "\"" + path + "\" gehört einem anderen Benutzer.");
    // What the user's programs say does not reach the other user's listener.
    EXPECT_FALSE(PostSessionMessage(kName, WM_USER + 7, 1, 2));
    // fd is non-blocking, so EAGAIN means nothing was queued on the other user's listener: the
    // post did not reach it.
    EXPECT_EQ(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC), -1);
    EXPECT_EQ(errno, EAGAIN);
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    close(fd);
}

TEST_F(SessionSocketPlace, AFileInPlaceOfTheSocketIsLeftAsItIsAndSaid) {
    ASSERT_FALSE(path.empty());
    {
        // A plain file with known contents, so the test can check afterwards that it was not
        // removed or rewritten.
        std::ofstream out(path);
        out << "Notizen";
    }
    std::string problem;
    EXPECT_FALSE(ListenForSessionMessages(kName, window.Handle(), {WM_USER + 7}, &problem));
    EXPECT_EQ(problem, "An der Stelle des Sockets \"" + path + "\" liegt etwas anderes; es bleibt, wie es ist.");
    EXPECT_FALSE(PostSessionMessage(kName, WM_USER + 7));
    std::ifstream in(path);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "Notizen");
}

TEST_F(SessionSocketPlace, OurOwnSocketLeftOverIsReplacedAndServes) {
    ASSERT_FALSE(path.empty());
    // Bound and closed at once, this leaves a socket file of ours with no listener behind it.
    close(BoundSocket()); // a program of ours that ended without removing it
    // Filled beforehand, so an empty string afterwards shows that a successful listen clears the
    // problem text.
    std::string problem = "unverändert";
    ASSERT_TRUE(ListenForSessionMessages(kName, window.Handle(), {WM_USER + 7}, &problem));
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(PostSessionMessage(kName, WM_USER + 7, 3, 4));
    EXPECT_TRUE(RunUntil([&] { return !window.log.empty(); }));
    EXPECT_EQ(window.log, (Log{"user+7 3 4"}));
}
