// Window handles and messages over Qt's event queue, window timers, and the system services.
#include "WinApi.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#include "Classes.h"
#include "Messages.h" // built on this unit's types; the window functions deliver its TMessage
#include "ProgramName.h"
#include "SysUtils.h"
#include "VclPrivate.h"

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// ---- the handle table ----------------------------------------------------------------------------------
struct WindowTable {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<TWndMethod>> windows;
    std::uintptr_t next = 0x10000;
};

WindowTable& Windows() {
    static WindowTable table;
    return table;
}

std::shared_ptr<TWndMethod> FindWindow(HWND wnd) {
    auto& t = Windows();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.windows.find(wnd);
    return it == t.windows.end() ? nullptr : it->second;
}

std::atomic<int> pendingPosted{0};

// A posted message travels through Qt's queue to this object on the main thread.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type Kind() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit PostedMessageEvent(const TMsg& msg) : QEvent(Kind()), Msg(msg) {}
    TMsg Msg;
};

class PostOffice : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != PostedMessageEvent::Kind()) return QObject::event(e);
        --pendingPosted;
        TMsg msg = static_cast<PostedMessageEvent*>(e)->Msg;
        Vcl::Detail::Guarded(nullptr, [&] {
            if (Vcl::Detail::ApplicationFilterMessage(msg)) return;
            if (!msg.hwnd) return;
            TMessage m{msg.message, msg.wParam, msg.lParam, 0};
            Vcl::Detail::DeliverToWindow(msg.hwnd, m);
        });
        return true;
    }
};

PostOffice* Office() {
    // Made on the main thread by EnsureQtApp; other threads only read it.
    static std::atomic<PostOffice*> office{nullptr};
    PostOffice* current = office.load();
    if (!current && QCoreApplication::instance() && Classes::IsMainThread()) {
        current = new PostOffice;
        current->moveToThread(QCoreApplication::instance()->thread());
        office.store(current);
    }
    return current;
}

// ---- window timers ---------------------------------------------------------------------------------------
std::map<std::pair<HWND, UINT_PTR>, QTimer*>& Timers() {
    static std::map<std::pair<HWND, UINT_PTR>, QTimer*> timers;
    return timers;
}

// ---- named mutexes -----------------------------------------------------------------------------------------
struct MutexObject {
    int fd = -1;
    bool owner = false;
    // The name held in the abstract socket space, and the thread that answers those who ask.
    int socket = -1;
    std::thread answering;
    std::atomic<bool> closing{false};
};

// The user's name for a session-wide mutex in the abstract socket space. It needs no folder, so it
// holds where no runtime folder can be had; the runtime folder named in the environment is part of
// the name, so that the programs of one session meet and separate sessions do not.
std::string AbstractMutexName(const std::string& fileName) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : SysUtils::GetEnvironmentVariable("XDG_RUNTIME_DIR")) hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return SysUtils::ProgramName() + "-" + std::to_string(geteuid()) + "-" + text + "-" + fileName;
}

enum class Claim { Taken, Held, Unusable };

// Takes the abstract name for this process; Held when a process of this user holds it. Anyone may
// take any such name: one taken by another user counts as nothing, and the lock file decides.
Claim ClaimAbstractName(const std::string& name, MutexObject& object) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof(address.sun_path)) return Claim::Unusable;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Claim::Unusable;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 16) == 0) {
        object.socket = fd;
        // Those who ask are answered (their connection taken and closed), so that any number of
        // later starts find the name held rather than a full queue.
        object.answering = std::thread([fd, &closing = object.closing] {
            for (;;) {
                const int asking = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (asking >= 0) {
                    close(asking);
                } else if (closing) {
                    return; // shut down by CloseHandle
                } else if (errno != EINTR && errno != ECONNABORTED) {
                    usleep(100000); // out of descriptors, say: the queue waits meanwhile
                }
            }
        });
        return Claim::Taken;
    }
    const bool inUse = errno == EADDRINUSE;
    close(fd);
    if (!inUse) return Claim::Unusable;
    const int asking = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (asking < 0) return Claim::Unusable;
    ucred holder{};
    socklen_t size = sizeof(holder);
    const bool mine = connect(asking, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                      getsockopt(asking, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0 && holder.uid == geteuid();
    close(asking);
    return mine ? Claim::Held : Claim::Unusable;
}

// Locks the mutex's file in the runtime folder. A thing there that is not our own plain file (another
// user's, a link, a pipe) is left alone and the file cannot serve.
Claim ClaimLockFile(const std::string& fileName, MutexObject& object) {
    const std::string dir = Vcl::Detail::RuntimeFolder();
    if (dir.empty()) return Claim::Unusable;
    const std::string path = dir + "/" + fileName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return Claim::Unusable;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return Claim::Unusable;
    }
    // The lock belongs to this open file, so a second open in this process also finds it taken, and it
    // goes with the process however that ends.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        object.fd = fd;
        return Claim::Taken;
    }
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? Claim::Held : Claim::Unusable;
}

void ReleaseAbstractName(MutexObject& object) {
    if (object.socket < 0) return;
    object.closing = true;
    shutdown(object.socket, SHUT_RDWR);
    if (object.answering.joinable()) object.answering.join();
    close(object.socket);
    object.socket = -1;
}

std::string MutexFileName(const char* name) {
    // Any character outside a safe set becomes '_', so no name can leave the folder.
    std::string safe;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        safe += (std::isalnum(c) || c == '-' || c == '.') ? static_cast<char>(c) : '_';
    }
    if (safe.empty() || safe[0] == '.') safe = "_" + safe;
    return "mutex-" + safe + ".lock";
}

BOOL CopyName(const std::string& name, char* buffer, DWORD* size) {
    if (!size) {
        lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        lastError = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

} // namespace

namespace Vcl::Detail {

std::string RuntimeFolder(std::string* Problem) {
    if (Problem) Problem->clear();
    const uid_t me = geteuid();
    // The session's own folder serves only as it should be: a folder of the user's (not a link to
    // one), open to nobody else. Another's could hold anything in place of our lock or socket.
    std::string dir = SysUtils::GetEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!dir.empty() && dir[0] == '/' && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me &&
        (st.st_mode & 077) == 0)
        return dir;
    // Else a folder of our own in the temporary folder, where nobody else can remove or replace it.
    const std::string base = "/tmp";
    dir = base + "/" + SysUtils::ProgramName() + "-" + std::to_string(me);
    auto fail = [&](const std::string& why) {
        if (Problem) *Problem = why;
        return std::string();
    };
    if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("Der Ordner \"" + base + "\" ist nicht da.");
    if ((st.st_uid != 0 && st.st_uid != me) || ((st.st_mode & 022) && !(st.st_mode & S_ISVTX)))
        return fail("Im Ordner \"" + base + "\" können andere Benutzer den Ordner \"" + dir + "\" ersetzen.");
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("Der Ordner \"" + dir + "\" kann nicht angelegt werden.");
    if (lstat(dir.c_str(), &st) != 0) return fail("Der Ordner \"" + dir + "\" kann nicht angelegt werden.");
    if (S_ISLNK(st.st_mode)) return fail("\"" + dir + "\" ist ein Verweis, kein Ordner.");
    if (!S_ISDIR(st.st_mode)) return fail("\"" + dir + "\" ist kein Ordner.");
    if (st.st_uid != me) return fail("Der Ordner \"" + dir + "\" gehört einem anderen Benutzer.");
    if (st.st_mode & 077) {
        // Our own folder, but opened to others: closed again, on the folder checked and not a link.
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool closed = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == me && fchmod(fd, 0700) == 0;
        if (fd >= 0) close(fd);
        if (!closed) return fail("Der Ordner \"" + dir + "\" ist für andere Benutzer offen.");
    }
    return dir;
}

std::string RuntimeFolder() { return RuntimeFolder(nullptr); }

HWND RegisterWindow(TWndMethod method) {
    auto& t = Windows();
    std::lock_guard<std::mutex> lock(t.mutex);
    HWND wnd = reinterpret_cast<HWND>(t.next);
    t.next += 0x10;
    t.windows[wnd] = std::make_shared<TWndMethod>(std::move(method));
    return wnd;
}

void UnregisterWindow(HWND wnd) {
    {
        auto& t = Windows();
        std::lock_guard<std::mutex> lock(t.mutex);
        t.windows.erase(wnd);
    }
    auto& timers = Timers();
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->first.first == wnd) {
            delete it->second;
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

bool DeliverToWindow(HWND wnd, TMessage& message) {
    auto method = FindWindow(wnd);
    if (!method || !*method) return false;
    (*method)(message);
    return true;
}

int PendingPostedMessages() { return pendingPosted.load(); }

void InitPostOffice() { Office(); }

} // namespace Vcl::Detail

HWND AllocateHWnd(TWndMethod Method) { return Vcl::Detail::RegisterWindow(std::move(Method)); }

void DeallocateHWnd(HWND Wnd) { Vcl::Detail::UnregisterWindow(Wnd); }

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{Msg, wParam, lParam, 0};
    if (Classes::IsMainThread()) {
        Vcl::Detail::DeliverToWindow(hWnd, m);
        return m.Result;
    }
    TThread::StaticSynchronize([&] { Vcl::Detail::DeliverToWindow(hWnd, m); });
    return m.Result;
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd && !FindWindow(hWnd)) {
        lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (Classes::IsMainThread()) Vcl::Detail::EnsureQtApp();
    PostOffice* office = Office();
    if (!office) {
        lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    ++pendingPosted;
    QCoreApplication::postEvent(office, new PostedMessageEvent(TMsg{hWnd, Msg, wParam, lParam}));
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return FindWindow(hWnd) ? TRUE : FALSE; }

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void*) {
    if (!FindWindow(hWnd) || !Vcl::Detail::EnsureQtApp()) {
        lastError = ERROR_INVALID_HANDLE;
        return 0;
    }
    QTimer*& timer = Timers()[{hWnd, nIDEvent}];
    if (!timer) {
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [hWnd, nIDEvent] {
            Vcl::Detail::Guarded(nullptr, [&] {
                TMessage m{WM_TIMER, nIDEvent, 0, 0};
                Vcl::Detail::DeliverToWindow(hWnd, m);
            });
        });
    }
    timer->start(static_cast<int>(uElapse ? uElapse : 1));
    return nIDEvent ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto& timers = Timers();
    auto it = timers.find({hWnd, uIDEvent});
    if (it == timers.end()) return FALSE;
    // The timer may be the one whose tick is running now.
    it->second->stop();
    it->second->deleteLater();
    timers.erase(it);
    return TRUE;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

HANDLE CreateMutex(void*, BOOL, const char* lpName) {
    auto* object = new MutexObject;
    if (!lpName || !*lpName) {
        // An unnamed mutex is private to the process and never exists already.
        lastError = ERROR_SUCCESS;
        object->owner = true;
        return reinterpret_cast<HANDLE>(object);
    }
    // Two claims, each of which a process of this user would find: the lock file in the runtime
    // folder and the name in the abstract socket space. Either one held means the mutex exists; the
    // mutex is ours when we took what could be taken, and it takes one of the two at least.
    const std::string fileName = MutexFileName(lpName);
    const Claim file = ClaimLockFile(fileName, *object);
    const Claim name = file == Claim::Held ? Claim::Unusable : ClaimAbstractName(AbstractMutexName(fileName), *object);
    if (file == Claim::Held || name == Claim::Held) {
        ReleaseAbstractName(*object);
        if (object->fd >= 0) close(object->fd);
        object->fd = -1;
        lastError = ERROR_ALREADY_EXISTS;
        return reinterpret_cast<HANDLE>(object);
    }
    if (file == Claim::Unusable && name == Claim::Unusable) {
        delete object;
        lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    object->owner = true;
    lastError = ERROR_SUCCESS;
    return reinterpret_cast<HANDLE>(object);
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto* object = reinterpret_cast<MutexObject*>(hMutex);
    if (!object || !object->owner) return FALSE;
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
    auto* object = reinterpret_cast<MutexObject*>(hObject);
    if (!object) {
        lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    ReleaseAbstractName(*object);
    if (object->fd >= 0) close(object->fd);
    delete object;
    return TRUE;
}

BOOL GetComputerName(char* lpBuffer, DWORD* nSize) {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
    return CopyName(host, lpBuffer, nSize);
}

BOOL GetUserName(char* lpBuffer, DWORD* nSize) {
    std::string name;
    if (const passwd* pw = getpwuid(geteuid())) name = pw->pw_name;
    if (name.empty()) name = SysUtils::GetEnvironmentVariable("USER");
    return CopyName(name, lpBuffer, nSize);
}

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (!info) {
        lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    utsname u{};
    if (uname(&u) != 0) return FALSE;
    // A program asks which Windows it runs on; the kernel's numbers would answer another question
    // (a 4.x kernel is no Windows older than 2000). The answer is the Windows whose services this
    // platform offers; the kernel is named in the service-pack text.
    info->dwMajorVersion = PlatformWindowsMajor;
    info->dwMinorVersion = PlatformWindowsMinor;
    info->dwBuildNumber = 0;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    const std::string name = std::string(u.sysname) + " " + u.release;
    const std::size_t n = std::min(name.size(), sizeof info->szCSDVersion - 1);
    std::memcpy(info->szCSDVersion, name.data(), n);
    info->szCSDVersion[n] = '\0';
    return TRUE;
}

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        if (!Vcl::Detail::EnsureQtApp()) return 0;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return 0;
        return nIndex == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CYSMCAPTION: return 16;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    default: return 0;
    }
}

short GetKeyState(int nVirtKey) {
    const Qt::KeyboardModifiers mods = Vcl::Detail::CurrentModifiers();
    const Qt::MouseButtons buttons = Vcl::Detail::CurrentButtons();
    bool down = false;
    switch (nVirtKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
    default: break;
    }
    return down ? static_cast<short>(0x8000) : 0;
}
