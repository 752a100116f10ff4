// System services: named mutexes across processes, computer and user name, system version, starting
// programs and opening addresses, sounds.
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ControlsTestSupport.h"
#include "MMSystem.h"
#include "SamplePlayer.h"
#include "SessionMessages.h"
#include "ShellApi.h"
#include "TempDir.h"
#include "TestTime.h"

using namespace controlstest;

namespace {

std::string UniqueName(const char* what) {
    return std::string("Zorbelin-Test-") + what + "-" + std::to_string(getpid());
}

// Runs fn in a child process; the child writes fn's answer (one byte) to the pipe and waits until
// the parent closes `hold` before it exits, so whatever it opened stays open meanwhile.
struct Child {
    pid_t pid = -1;
    int answer = -1; // read end
    int hold = -1;   // write end; closing it lets the child end
};

Child Spawn(const std::function<char()>& fn) {
    int answerPipe[2], holdPipe[2];
    EXPECT_EQ(pipe(answerPipe), 0);
    EXPECT_EQ(pipe(holdPipe), 0);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        close(answerPipe[0]);
        close(holdPipe[1]);
        const char result = fn();
        if (write(answerPipe[1], &result, 1) != 1) _exit(2);
        char buf;
        while (read(holdPipe[0], &buf, 1) > 0) {
        }
        _exit(0);
    }
    close(answerPipe[1]);
    close(holdPipe[0]);
    c.answer = answerPipe[0];
    c.hold = holdPipe[1];
    return c;
}

char Answer(Child& c) {
    char result = 0;
    EXPECT_EQ(read(c.answer, &result, 1), 1);
    return result;
}

void Finish(Child& c) {
    close(c.hold);
    close(c.answer);
    int status = 0;
    waitpid(c.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

char MutexState(const std::string& name) {
    HANDLE h = CreateMutex(nullptr, FALSE, name.c_str());
    if (!h) return 'F';
    return GetLastError() == ERROR_ALREADY_EXISTS ? 'E' : 'N';
}

} // namespace

TEST(NamedMutex, SecondProcessOfTheUserFindsItAlreadyThere) {
    const std::string name = UniqueName("Instanz");
    HANDLE mine = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    Child second = Spawn([&] { return MutexState(name); });
    EXPECT_EQ(Answer(second), 'E');
    Finish(second);

    // Once the first process lets go, the next one is first again, and holds it against us.
    EXPECT_TRUE(CloseHandle(mine));
    Child third = Spawn([&] { return MutexState(name); });
    EXPECT_EQ(Answer(third), 'N');
    HANDLE again = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(again);
    // A process that ends, however it ends, leaves the name free.
    Finish(third);
    HANDLE last = CreateMutex(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(last);
}

TEST(NamedMutex, SecondHandleInTheSameProcessAndOtherNames) {
    const std::string name = UniqueName("Gleich");
    HANDLE first = CreateMutex(nullptr, FALSE, name.c_str());
    HANDLE second = CreateMutex(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutex(nullptr, FALSE, (name + "-anders").c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Names cannot reach outside the mutex folder.
    HANDLE odd = CreateMutex(nullptr, FALSE, "../../etc/passwd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    for (HANDLE h : {first, second, other, odd}) EXPECT_TRUE(CloseHandle(h));
    // Unnamed mutexes never exist already.
    HANDLE anon = CreateMutex(nullptr, FALSE, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(anon);
}

// ---- the runtime folder others could reach into -----------------------------------------------------

namespace {

constexpr uid_t kOtherUser = 65534;

const std::string& StandIn() {
    static const std::string path = "/tmp/zorbelin-" + std::to_string(geteuid());
    return path;
}

// Runs Fn in a child process with a /tmp of its own (a private mount namespace), where the stand-in
// folder can be made as another user would make it; 'U' when the system gives no such namespace.
char InOwnTmp(const std::function<char()>& Fn) {
    Child c = Spawn([&]() -> char {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("zbtest", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            return 'U';
        return Fn();
    });
    const char answer = Answer(c);
    Finish(c);
    return answer;
}

// A folder made by another user (in the child's own /tmp).
bool MadeByAnother(const std::string& Folder) {
    return mkdir(Folder.c_str(), 0700) == 0 && chown(Folder.c_str(), kOtherUser, kOtherUser) == 0;
}

bool Empty(const std::string& Folder) { return std::filesystem::is_empty(Folder); }

} // namespace

TEST(NamedMutex, HoldsAgainstASecondProcessWhenAnotherUserMadeBothFolders) {
    const std::string name = UniqueName("OhneOrdner");
    const char answer = InOwnTmp([&]() -> char {
        if (!MadeByAnother("/tmp/run") || !MadeByAnother(StandIn())) return 'M';
        setenv("XDG_RUNTIME_DIR", "/tmp/run", 1);
        HANDLE mine = CreateMutex(nullptr, TRUE, name.c_str());
        if (!mine) return 'F';
        if (GetLastError() != ERROR_SUCCESS) return 'X';
        Child second = Spawn([&] { return MutexState(name); });
        const char found = Answer(second);
        Finish(second);
        // Nothing was put into the other user's folders.
        if (!Empty("/tmp/run") || !Empty(StandIn())) return 'P';
        // Let go, the next one is first.
        CloseHandle(mine);
        Child third = Spawn([&] { return MutexState(name); });
        const char after = Answer(third);
        Finish(third);
        return after == 'N' ? found : 'L';
    });
    if (answer == 'U') GTEST_SKIP() << "no mount namespace for a /tmp of the test's own";
    EXPECT_EQ(answer, 'E');
}

TEST(NamedMutex, AThingOfAnotherUserInPlaceOfTheLockFileIsLeftAndTheMutexHoldsAllTheSame) {
    testsupport::TempDir runtime;
    testsupport::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().string()};
    const std::string name = UniqueName("Fremd");
    const std::string lock = runtime.file("mutex-" + name + ".lock");
    ASSERT_EQ(symlink("/etc/hostname", lock.c_str()), 0);
    ASSERT_EQ(lchown(lock.c_str(), kOtherUser, kOtherUser), 0) << "the tests run as root";
    HANDLE mine = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Child second = Spawn([&] { return MutexState(name); });
    EXPECT_EQ(Answer(second), 'E');
    Finish(second);
    struct stat st {};
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(st.st_uid, kOtherUser);
    CloseHandle(mine);
}

TEST(NamedMutex, AStartThatFindsTheRuntimeFolderUnusableStillMeetsTheOneThatUsedIt) {
    // Between the two starts the session's folder changed hands: they find each other all the same.
    testsupport::TempDir runtime;
    testsupport::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().string()};
    const std::string name = UniqueName("Wechsel");
    HANDLE mine = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    Child second = Spawn([&]() -> char {
        if (chown(runtime.path().c_str(), kOtherUser, kOtherUser) != 0) return 'M';
        return MutexState(name);
    });
    EXPECT_EQ(Answer(second), 'E');
    Finish(second);
    CloseHandle(mine);
}

TEST(NamedMutex, AnotherUserHoldingItsNameIsNoCopyOfOursAndWithBothPlacesTakenThereIsNone) {
    const std::string name = UniqueName("Besetzt");
    const char answer = InOwnTmp([&]() -> char {
        mkdir("/tmp/run", 0700);
        setenv("XDG_RUNTIME_DIR", "/tmp/run", 1);
        // Another user holds the mutex's name in the abstract socket space: the user's name for it,
        // its session's runtime folder (FNV-1a of the environment's value) and the lock file's name.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : std::string("/tmp/run")) hash = (hash ^ c) * 1099511628211ull;
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        const std::string abstract = "zorbelin-" + std::to_string(geteuid()) + "-" + text + "-mutex-" + name + ".lock";
        int ready[2];
        if (pipe(ready) != 0) return 'M';
        const pid_t squatter = fork();
        if (squatter == 0) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, abstract.data(), abstract.size());
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                setresuid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                bind(fd, reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size())) != 0 ||
                listen(fd, 8) != 0)
                _exit(1);
            if (write(ready[1], "r", 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        char r = 0;
        if (read(ready[0], &r, 1) != 1) return 'S';
        char result = 'Y';
        // With the runtime folder usable the mutex is ours: the other user's name is no copy of ours.
        HANDLE mine = CreateMutex(nullptr, TRUE, name.c_str());
        if (!mine || GetLastError() != ERROR_SUCCESS) result = 'a';
        if (mine) CloseHandle(mine);
        // With the folder the other user's as well, nothing can be claimed, and that is said.
        if (result == 'Y') {
            if (chown("/tmp/run", kOtherUser, kOtherUser) != 0 || !MadeByAnother(StandIn())) return 'M';
            HANDLE none = CreateMutex(nullptr, TRUE, name.c_str());
            if (none || GetLastError() != ERROR_ACCESS_DENIED) result = 'b';
            if (none) CloseHandle(none);
        }
        kill(squatter, SIGKILL);
        waitpid(squatter, nullptr, 0);
        return result;
    });
    if (answer == 'U') GTEST_SKIP() << "no mount namespace for a /tmp of the test's own";
    EXPECT_EQ(answer, 'Y');
}

TEST(RuntimeFolder, OnlyTheUsersOwnClosedFolderServesAndTheStandInIsMadeSo) {
    const std::string name = UniqueName("Ordner");
    const char answer = InOwnTmp([&]() -> char {
        auto inStandIn = [&] { return SessionMessageSocket(name.c_str()).rfind(StandIn() + "/", 0) == 0; };
        auto closed = [](const std::string& folder) {
            struct stat st {};
            return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
        };
        // The folder the environment names, open to others: not taken; the stand-in is made, closed.
        mkdir("/tmp/run", 0755);
        chmod("/tmp/run", 0755);
        setenv("XDG_RUNTIME_DIR", "/tmp/run", 1);
        if (!inStandIn()) return 'a';
        if (!closed(StandIn())) return 'b';
        // A stand-in of our own left open to others is closed again.
        chmod(StandIn().c_str(), 0777);
        if (!inStandIn() || !closed(StandIn())) return 'c';
        // A link to a closed folder of ours is no runtime folder either.
        mkdir("/tmp/closed", 0700);
        if (symlink("/tmp/closed", "/tmp/link") != 0) return 'M';
        setenv("XDG_RUNTIME_DIR", "/tmp/link", 1);
        if (!inStandIn()) return 'd';
        // The closed folder itself serves.
        setenv("XDG_RUNTIME_DIR", "/tmp/closed", 1);
        if (SessionMessageSocket(name.c_str()).rfind("/tmp/closed/", 0) != 0) return 'e';
        return 'Y';
    });
    if (answer == 'U') GTEST_SKIP() << "no mount namespace for a /tmp of the test's own";
    EXPECT_EQ(answer, 'Y');
}

TEST(RuntimeFolder, AStandInMadeByAnotherUserOrALinkIsNotUsedAndTheReasonIsGerman) {
    const char answer = InOwnTmp([&]() -> char {
        unsetenv("XDG_RUNTIME_DIR");
        if (!MadeByAnother(StandIn())) return 'M';
        if (SessionMessageSocket("zbtest") != "") return 'a';
        if (SessionFolderProblem() != "Der Ordner \"" + StandIn() + "\" gehört einem anderen Benutzer.") return 'b';
        if (!Empty(StandIn())) return 'c';
        // A link in its place, even to a folder of ours, is not followed.
        rmdir(StandIn().c_str());
        mkdir("/tmp/closed", 0700);
        if (symlink("/tmp/closed", StandIn().c_str()) != 0) return 'M';
        if (SessionMessageSocket("zbtest") != "") return 'd';
        if (SessionFolderProblem() != "\"" + StandIn() + "\" ist ein Verweis, kein Ordner.") return 'e';
        if (!Empty("/tmp/closed")) return 'f';
        return 'Y';
    });
    if (answer == 'U') GTEST_SKIP() << "no mount namespace for a /tmp of the test's own";
    EXPECT_EQ(answer, 'Y');
}

TEST(SystemNames, ComputerAndUserNameWithTheirBufferRules) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    char buffer[256];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetComputerName(buffer, &size));
    EXPECT_STREQ(buffer, host);
    EXPECT_EQ(size, std::strlen(host));
    DWORD small = 1;
    EXPECT_FALSE(GetComputerName(buffer, &small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, std::strlen(host) + 1);
    size = sizeof buffer;
    ASSERT_TRUE(GetUserName(buffer, &size));
    EXPECT_GT(size, 0u);
}

TEST(SystemNames, VersionIsTheWindowsThePlatformOffersWhateverTheKernel) {
    OSVERSIONINFO info;
    ASSERT_TRUE(GetVersionEx(&info));
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    // A kernel's major number (4 on older hosts) is never taken for a Windows version: a program's
    // "Windows 2000 or later" check passes on every kernel.
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_NE(std::string(info.szCSDVersion).find(u.release), std::string::npos);
    EXPECT_FALSE(GetVersionEx(nullptr));
}

TEST(ShellCommandLine, ParametersSplitAsThePlatformSplitsThem) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ShellApi::SplitParameters("TAG01.02.2024"), (V{"TAG01.02.2024"}));
    EXPECT_EQ(ShellApi::SplitParameters("  a   b\tc "), (V{"a", "b", "c"}));
    EXPECT_EQ(ShellApi::SplitParameters(R"("mit Leer" x)"), (V{"mit Leer", "x"}));
    EXPECT_EQ(ShellApi::SplitParameters(R"(a\"b "c\\" d)"), (V{"a\"b", "c\\", "d"}));
    EXPECT_EQ(ShellApi::SplitParameters(R"(C:\Pfad\Datei "")"), (V{"C:\\Pfad\\Datei", ""}));
    EXPECT_TRUE(ShellApi::SplitParameters("").empty());
}

class Shell : public WithApplication {
protected:
    void TearDown() override { ShellApi::SetUrlOpener(nullptr); }
};

TEST_F(Shell, ProgramGetsEachParameterAsItsOwnArgumentWithoutAShell) {
    testsupport::TempDir dir;
    // touch makes a file per argument: names a shell would have split or run stay whole.
    HINSTANCE r = ShellExecute(nullptr, "open", "touch.exe", R"("mit Leer.txt" semi;colon.txt "$(echo x).txt")",
                               dir.str().c_str(), SW_SHOW);
    EXPECT_GT(reinterpret_cast<std::intptr_t>(r), 32);
    EXPECT_TRUE(RunUntil([&] {
        return SysUtils::FileExists(dir.file("mit Leer.txt")) && SysUtils::FileExists(dir.file("semi;colon.txt")) &&
               SysUtils::FileExists(dir.file("$(echo x).txt"));
    }));
    EXPECT_FALSE(SysUtils::FileExists(dir.file("x.txt")));
    EXPECT_EQ(
        reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", "gibt-es-nicht-4711", "", nullptr, SW_SHOW)),
        SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "print", "touch", "", nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
}

TEST_F(Shell, AddressesAndMailGoToTheDesktopsOpener) {
    std::vector<std::string> opened;
    ShellApi::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_GT(reinterpret_cast<std::intptr_t>(
                  ShellExecute(nullptr, "open", "https://example.org/a b", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
    EXPECT_GT(reinterpret_cast<std::intptr_t>(
                  ShellExecute(nullptr, nullptr, "mailto:info@example.org?subject=Hallo", nullptr, nullptr, SW_SHOW)),
              32);
    testsupport::TempDir dir;
    dir.write("Seite.html", "<p>x</p>");
    EXPECT_GT(reinterpret_cast<std::intptr_t>(
                  ShellExecute(nullptr, "open", "Seite.html", nullptr, dir.str().c_str(), SW_SHOW)),
              32);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "https://example.org/a%20b");
    EXPECT_EQ(opened[1], "mailto:info@example.org?subject=Hallo");
    EXPECT_EQ(opened[2], "file://" + dir.file("Seite.html"));
    // A refusing opener is reported, and a missing document never reaches it.
    ShellApi::SetUrlOpener([](const std::string&) { return false; });
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", "https://x.de", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(
        reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", "fehlt.html", nullptr, dir.str().c_str(), 1)),
        SE_ERR_FNF);
}

namespace {
void PutU32(std::string& w, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU16(std::string& w, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::string Chunk(const std::string& id, const std::string& body) {
    std::string c = id;
    PutU32(c, static_cast<std::uint32_t>(body.size()));
    c += body;
    if (body.size() % 2) c += '\0';
    return c;
}
std::string Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    std::string f;
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    PutU16(f, tag);
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, rate * align);
    PutU16(f, align);
    PutU16(f, bits);
    return f;
}
std::string Riff(const std::string& chunks) {
    std::string w = "RIFF";
    PutU32(w, static_cast<std::uint32_t>(4 + chunks.size()));
    return w + "WAVE" + chunks;
}
// A tenth of a second of silence, 8-bit mono.
std::string WaveBytes() {
    return Riff(Chunk("fmt ", Format(1, 1, 8000, 8)) + Chunk("data", std::string(800, static_cast<char>(0x80))));
}
} // namespace

TEST(Wave, ReadsTheSampleFormatsAnOutputPlays) {
    MMSystem::WaveData w;
    ASSERT_TRUE(MMSystem::ParseWave(WaveBytes(), w));
    EXPECT_EQ(w.Type, MMSystem::WaveData::SampleType::UInt8);
    EXPECT_EQ(w.Channels, 1);
    EXPECT_EQ(w.SampleRate, 8000);
    EXPECT_EQ(w.DurationMs(), 100);

    // Other chunks before the samples are skipped, odd-sized ones with their pad byte.
    std::string stereo;
    for (int i = 0; i < 4410; ++i) PutU16(stereo, static_cast<std::uint16_t>(i)), PutU16(stereo, 0);
    ASSERT_TRUE(MMSystem::ParseWave(
        Riff(Chunk("fmt ", Format(1, 2, 44100, 16)) + Chunk("LIST", "abc") + Chunk("data", stereo)), w));
    EXPECT_EQ(w.Type, MMSystem::WaveData::SampleType::Int16);
    EXPECT_EQ(w.Samples, stereo);
    EXPECT_EQ(w.DurationMs(), 100);

    // 24-bit samples move into the high bytes of 32-bit ones.
    ASSERT_TRUE(MMSystem::ParseWave(
        Riff(Chunk("fmt ", Format(1, 1, 8000, 24)) + Chunk("data", std::string("\x01\x02\x03\x04\x05\x06"))), w));
    EXPECT_EQ(w.Type, MMSystem::WaveData::SampleType::Int32);
    EXPECT_EQ(w.Samples, std::string("\0\x01\x02\x03\0\x04\x05\x06", 8));

    // The extensible header carries the real format (here float) in its sub-format.
    std::string ext = Format(0xFFFE, 1, 16000, 32);
    PutU16(ext, 22);
    PutU16(ext, 32);
    PutU32(ext, 4);
    PutU16(ext, 3);
    ext += std::string(14, '\x10');
    ASSERT_TRUE(MMSystem::ParseWave(Riff(Chunk("fmt ", ext) + Chunk("data", std::string(64, '\0'))), w));
    EXPECT_EQ(w.Type, MMSystem::WaveData::SampleType::Float);
    EXPECT_EQ(w.Samples.size(), 64u);
}

TEST(Wave, RefusesWhatCannotBePlayedAndKeepsWhatARecordingCutShortHas) {
    MMSystem::WaveData w;
    EXPECT_FALSE(MMSystem::ParseWave("Das ist kein Klang", w));
    // compressed (ADPCM), samples before their format, a format chunk cut short, odd sample sizes
    EXPECT_FALSE(MMSystem::ParseWave(Riff(Chunk("fmt ", Format(2, 1, 8000, 4)) + Chunk("data", "xxxx")), w));
    EXPECT_FALSE(MMSystem::ParseWave(Riff(Chunk("data", "xxxx") + Chunk("fmt ", Format(1, 1, 8000, 8))), w));
    EXPECT_FALSE(MMSystem::ParseWave(Riff(Chunk("fmt ", Format(1, 1, 8000, 8).substr(0, 12))), w));
    EXPECT_FALSE(MMSystem::ParseWave(Riff(Chunk("fmt ", Format(1, 1, 8000, 12)) + Chunk("data", "xxxx")), w));
    EXPECT_FALSE(MMSystem::ParseWave(Riff(Chunk("fmt ", Format(1, 0, 8000, 8)) + Chunk("data", "xxxx")), w));
    // A data chunk that claims more than the file holds plays the whole frames that are there.
    std::string cut = Riff(Chunk("fmt ", Format(1, 2, 8000, 16)) + Chunk("data", std::string(400, '\x01')));
    cut.resize(cut.size() - 201);
    ASSERT_TRUE(MMSystem::ParseWave(cut, w));
    EXPECT_EQ(w.Samples.size(), 196u);
    for (std::size_t n = 0; n < WaveBytes().size(); n += 7) MMSystem::ParseWave(WaveBytes().substr(0, n), w);
}

TEST_F(Shell, PlaySoundTakesWaveFilesOnlyAndRingsOtherwise) {
    testsupport::TempDir dir;
    dir.write("signal.wav", WaveBytes());
    dir.write("kein.wav", "Das ist kein Klang");
    const unsigned before = MMSystem::BeepCount();
    EXPECT_FALSE(PlaySound(dir.file("fehlt.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(MMSystem::BeepCount(), before + 1);
    EXPECT_FALSE(PlaySound(dir.file("kein.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
    EXPECT_EQ(MMSystem::BeepCount(), before + 1);
    // A good wave plays where there is an output; without one the caller hears the bell instead,
    // once the file has been read beside the caller.
    const bool output = MMSystem::AudioOutputAvailable();
    EXPECT_TRUE(PlaySound(dir.file("signal.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    if (!output) {
        EXPECT_TRUE(testsupport::SleepUntil([&] {
            Classes::CheckSynchronize();
            return MMSystem::BeepCount() == before + 2;
        }));
    }
    EXPECT_EQ(MMSystem::BeepCount(), before + (output ? 1 : 2));
    // A waited sound returns when it is over, a tenth of a second here.
    const auto start = std::chrono::steady_clock::now();
    PlaySound(dir.file("signal.wav").c_str(), nullptr, SND_FILENAME | SND_NODEFAULT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(testsupport::Scaled(3000)));
    EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    const unsigned rung = MMSystem::BeepCount();
    EXPECT_TRUE(MessageBeep(MB_ICONHAND));
    EXPECT_EQ(MMSystem::BeepCount(), rung + 1);
}

// A sound that finds no output says so to whoever asked, on the main thread: a wave once it was
// read beside the caller, the bell rung in a sound's place at once. A sound missing for its file's
// sake says nothing where no bell was asked for.
TEST_F(Shell, PlaySoundTellsWhenNoOutputTakesIt) {
    testsupport::TempDir dir;
    dir.write("signal.wav", WaveBytes());
    struct NoOutput {
        NoOutput() { Vcl::Detail::SetNoOutputForTests(true); }
        ~NoOutput() { Vcl::Detail::SetNoOutputForTests(false); }
    } none;
    EXPECT_FALSE(MMSystem::AudioOutputAvailable());
    std::vector<std::string> told;
    std::vector<bool> onMainThread;
    const auto unheard = [&](const std::string& why) {
        told.push_back(why);
        onMainThread.push_back(Classes::IsMainThread());
    };
    const unsigned before = MMSystem::BeepCount();
    EXPECT_TRUE(MMSystem::PlaySoundTelling(dir.file("signal.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC, unheard));
    EXPECT_TRUE(testsupport::SleepUntil([&] {
        Classes::CheckSynchronize();
        return !told.empty();
    }));
    EXPECT_EQ(told, std::vector<std::string>{"kein Tonausgabegerät gefunden"});
    EXPECT_EQ(MMSystem::BeepCount(), before + 1);
    // Waited for, the same.
    EXPECT_FALSE(MMSystem::PlaySoundTelling(dir.file("signal.wav").c_str(), nullptr, SND_FILENAME, unheard));
    EXPECT_EQ(told.size(), 2u);
    // A missing file rings the bell, which no output takes either; without the bell nothing is said.
    EXPECT_FALSE(MMSystem::PlaySoundTelling(dir.file("fehlt.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC, unheard));
    EXPECT_EQ(told.size(), 3u);
    EXPECT_FALSE(MMSystem::PlaySoundTelling(dir.file("fehlt.wav").c_str(), nullptr,
                                            SND_FILENAME | SND_ASYNC | SND_NODEFAULT, unheard));
    EXPECT_EQ(told.size(), 3u);
    for (const std::string& why : told) EXPECT_EQ(why, "kein Tonausgabegerät gefunden");
    EXPECT_EQ(onMainThread, std::vector<bool>(3, true));
    EXPECT_EQ(MMSystem::BeepCount(), before + 3);
}

// With an output there, a sound that plays tells nothing.
TEST_F(Shell, PlaySoundOnAnOutputTellsNothing) {
    if (!MMSystem::AudioOutputAvailable()) GTEST_SKIP() << "this machine has no sound output";
    testsupport::TempDir dir;
    dir.write("signal.wav", WaveBytes());
    int told = 0;
    EXPECT_TRUE(MMSystem::PlaySoundTelling(dir.file("signal.wav").c_str(), nullptr, SND_FILENAME,
                                           [&](const std::string&) { ++told; }));
    EXPECT_EQ(told, 0);
}

// The browser engine changes the environment on the main thread while the page builder reads the
// settings' folder on its thread: a read must never meet the environment half rewritten.
TEST(Environment, ReadsOnAThreadAreSafeWhileQtChangesTheEnvironment) {
    qputenv("ZB_ENV_PROBE", "da");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!stop)
            if (SysUtils::GetEnvironmentVariable("ZB_ENV_PROBE") != "da") ++wrong;
    });
    // Many new names: the environment's table is moved again and again, as the engine's start does.
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "ZB_ENV_" + std::to_string(getpid()) + "_" + std::to_string(i);
        qputenv(name.c_str(), "x");
        if (i % 2) qunsetenv(name.c_str());
    }
    stop = true;
    reader.join();
    for (int i = 0; i < 20000; i += 2)
        qunsetenv(("ZB_ENV_" + std::to_string(getpid()) + "_" + std::to_string(i)).c_str());
    EXPECT_EQ(wrong, 0);
}
