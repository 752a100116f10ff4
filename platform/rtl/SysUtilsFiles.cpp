// File names, files and the process, for paths written as the system always wrote them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "FileErrors.h"
#include "SysUtils.h"

namespace SysUtils {
namespace {

// Turns every backslash into a slash and leaves the rest unchanged, so "Figuren\\Bild.png" reads
// as "Figuren/Bild.png".
std::string Slashes(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// stat follows links, so a link whose target is gone counts as not existing.
bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Names found by a case-insensitive walk: the program asks for the same few files (templates,
// images, settings) again and again, and each walk lists directories. A remembered answer is
// used only while the name as asked still does not exist and the answer still does.
class ResolvedNames {
public:
    // Answers whether a walk for this exact asked text was remembered; the caller still checks
    // that the answer exists.
    bool Find(const std::string& asked, std::string& found) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = names_.find(asked);
        if (it == names_.end()) return false;
        found = it->second;
        return true;
    }
    void Remember(const std::string& asked, const std::string& found) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The whole table is dropped at 512 entries rather than evicting single names, which keeps
        // memory bounded at the price of walking again.
        if (names_.size() >= 512) names_.clear();
        names_[asked] = found;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> names_;
};

// One table for the process, built on first use; the mutex in it lets any thread resolve names.
ResolvedNames& Resolved() {
    static ResolvedNames names;
    return names;
}

// Command line and program folder, each read and written only under g_processMutex.
std::vector<std::string> g_args;
std::string g_programFolder;
std::mutex g_processMutex;

} // namespace

// Returns the path unchanged when it exists as written (or is empty), else a remembered answer
// that still exists, else the result of a fresh walk. The walk's result is returned even when some
// component has no match, so a caller sees a path that does not exist rather than an empty one.
AnsiString ResolvePath(const AnsiString& path) {
    std::string p = Slashes(path);
    if (p.empty() || Exists(p)) return p;
    std::string known;
    if (Resolved().Find(p, known) && Exists(known)) return known;
    // Walk the components; where one is missing in its exact case, take a case-insensitive match.
    std::string resolved = p[0] == '/' ? "/" : "";
    std::size_t i = p[0] == '/' ? 1 : 0;
    // Runs once past the last slash, so the last component, or an empty one after a trailing
    // slash, is handled too.
    while (i <= p.size()) {
        std::size_t next = p.find('/', i);
        if (next == std::string::npos) next = p.size();
        const std::string comp = p.substr(i, next - i);
        // True when a slash follows this component; the slash is copied so "Figuren/" keeps its
        // trailing delimiter.
        const bool trailing = next < p.size();
        if (!comp.empty()) {
            std::string candidate = resolved + comp;
            // Example: in "Figuren/Bild.PNG", when "Figuren/Bild.PNG" is missing, the folder
            // "Figuren/" is listed and an entry "bild.png" makes the candidate "Figuren/bild.png".
            // The first entry that matches in listing order wins; without a match the component
            // stays as asked.
            if (!Exists(candidate) && comp != "." && comp != "..") {
                const std::string dir = resolved.empty() ? "." : resolved;
                if (DIR* d = ::opendir(dir.c_str())) {
                    while (dirent* e = ::readdir(d)) {
                        if (AnsiSameText(e->d_name, comp)) {
                            candidate = resolved + e->d_name;
                            break;
                        }
                    }
                    ::closedir(d);
                }
            }
            resolved = candidate;
        }
        if (trailing) resolved += '/';
        i = next + 1;
    }
    // Only a walk that changed something and led to an existing name is remembered.
    if (resolved != p && Exists(resolved)) Resolved().Remember(p, resolved);
    return resolved;
}

// Only a regular file, after following links, counts; a folder of that name gives false.
bool FileExists(const AnsiString& name) {
    struct stat st;
    return !name.empty() && ::stat(ResolvePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const AnsiString& name) {
    struct stat st;
    return !name.empty() && ::stat(ResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates missing parents first by recursion: for "a/b/c" it ensures "a", then "a/b", then makes
// "c". The recursion stops where ExtractFileDir yields an empty name or the same path.
bool ForceDirectories(const AnsiString& dir) {
    std::string p = ExcludeTrailingPathDelimiter(ResolvePath(dir));
    if (p.empty()) return false;
    if (DirectoryExists(p)) return true;
    const std::string parent = ExtractFileDir(p);
    if (!parent.empty() && parent != p && !ForceDirectories(parent)) return false;
    // EEXIST counts as success, for a folder made by someone else between the check and mkdir.
    return ::mkdir(p.c_str(), 0777) == 0 || errno == EEXIST;
}

// Only a regular file is removed; a folder or a missing name gives false without calling unlink.
bool DeleteFile(const AnsiString& name) { return FileExists(name) && ::unlink(ResolvePath(name).c_str()) == 0; }

// The source is found case-insensitively, but the target only as written; an existing target makes
// the call fail rather than be replaced.
bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
    const std::string to = Slashes(newName);
    if (Exists(to)) return false;
    return ::rename(ResolvePath(oldName).c_str(), to.c_str()) == 0;
}

namespace {
std::size_t LastDelimiter(const std::string& name) { return name.find_last_of("/\\"); }
} // namespace

// Keeps the last delimiter and turns backslashes into slashes: "dir\\f.txt" gives "dir/", a bare
// "f.txt" gives "".
AnsiString ExtractFilePath(const AnsiString& name) {
    const auto p = LastDelimiter(name);
    return p == std::string::npos ? std::string() : Slashes(name.substr(0, p + 1));
}

// "/x" gives "/" so the root keeps a name; "a\\b" gives "a", a name without delimiter gives "".
AnsiString ExtractFileDir(const AnsiString& name) {
    const auto p = LastDelimiter(name);
    if (p == std::string::npos) return {};
    if (p == 0) return "/";
    return Slashes(name.substr(0, p));
}

AnsiString ExtractFileName(const AnsiString& name) {
    const auto p = LastDelimiter(name);
    return p == std::string::npos ? name : name.substr(p + 1);
}

// The last dot of the file name only: "archiv.tar.gz" gives ".gz", ".profile" gives ".profile", a
// dot in a folder name is not seen.
AnsiString ExtractFileExt(const AnsiString& name) {
    const std::string file = ExtractFileName(name);
    const auto p = file.rfind('.');
    return p == std::string::npos ? std::string() : file.substr(p);
}

// Cuts the old extension and appends ext: ("a.txt", ".bak") gives "a.bak"; a name without a dot
// just gets ext added.
AnsiString ChangeFileExt(const AnsiString& name, const AnsiString& ext) {
    const std::string ext0 = ExtractFileExt(name);
    return name.substr(0, name.size() - ext0.size()) + ext;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) {
    std::string p = Slashes(s);
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

// Strips every trailing slash but keeps a lone "/": "a//" gives "a".
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) {
    std::string p = Slashes(s);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Works on the text alone, never on the disk, so links are not resolved. Example: "a/../b/" in the
// folder "/home/u" becomes "/home/u/b/". A ".." at the root is dropped, and a trailing slash is
// kept.
AnsiString ExpandFileName(const AnsiString& name) {
    std::string p = Slashes(name);
    if (p.empty() || p[0] != '/') {
        char buf[4096];
        if (::getcwd(buf, sizeof buf)) p = std::string(buf) + "/" + p;
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= p.size()) {
        std::size_t next = p.find('/', i);
        if (next == std::string::npos) next = p.size();
        const std::string comp = p.substr(i, next - i);
        if (comp == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!comp.empty() && comp != ".") parts.push_back(comp);
        i = next + 1;
    }
    std::string out;
    for (const auto& c : parts) out += "/" + c;
    if (out.empty()) out = "/";
    if (p.size() > 1 && p.back() == '/') out += '/';
    return out;
}

AnsiString FileNameToURL(const AnsiString& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : Slashes(path)) {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The message names the reason and the file in double quotes, e.g. File too large: "x.wav".
EFileRefused::EFileRefused(const AnsiString& AFileName, TReason AReason, std::size_t AMaxBytes)
    : EInOutError((AReason == frNotRegular ? "Not a regular file: \"" : "File too large: \"") + AFileName + "\""),
      FileName(AFileName),
      Reason(AReason),
      MaxBytes(AMaxBytes) {}

// Non-blocking open so a FIFO cannot hold the caller; O_NOCTTY keeps a terminal from becoming the
// controlling one. Null means open failed and errno is left as open set it.
std::unique_ptr<TRegularFile> TRegularFile::Open(const AnsiString& Name, std::size_t MaxBytes, bool NoFollow) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    const int fd =
        ::open(ResolvePath(Name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (NoFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // A link where none may be counts as what it is not: a regular file.
        if (errno == ELOOP && NoFollow) throw EFileRefused(Name, EFileRefused::frNotRegular, MaxBytes);
        return nullptr;
    }
    // From here the object owns the descriptor, so each throw below closes it through the
    // destructor.
    std::unique_ptr<TRegularFile> file(new TRegularFile(fd, Name, MaxBytes));
    if (::fstat(fd, file->status_.get()) != 0 || !S_ISREG(file->status_->st_mode))
        throw EFileRefused(Name, EFileRefused::frNotRegular, MaxBytes);
    // A negative size counts as too large; st_size is compared unsigned against the bound.
    if (file->status_->st_size < 0 || static_cast<unsigned long long>(file->status_->st_size) > MaxBytes)
        throw EFileRefused(Name, EFileRefused::frTooLarge, MaxBytes);
    // Reads wait for the disk as usual from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

TRegularFile::TRegularFile(int Fd, const AnsiString& Name, std::size_t MaxBytes)
    : fd_(Fd), name_(Name), maxBytes_(MaxBytes), status_(std::make_unique<struct stat>()) {}

TRegularFile::~TRegularFile() { ::close(fd_); }

const struct stat& TRegularFile::Status() const { return *status_; }

// Reads into a buffer one byte larger than the size at open; if read fills it, the file grew.
// Example: size 10, bound 100: the buffer holds 11, ten bytes come, read then returns 0 and the
// result is cut to 10. A read error raises EFileError with its errno; EINTR is retried.
std::string TRegularFile::ReadAll() {
    // The file may grow while it is read: one byte past the bound tells.
    std::string data(static_cast<std::size_t>(status_->st_size) + 1, '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            throw EFileError(
                "Die Datei \"" + ResolvePath(name_) + "\" kann nicht gelesen werden: " + FileErrorText(err) + ".", err);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        // Growth past the bound is refused as soon as one byte too many has arrived, before more
        // memory is taken.
        if (done > maxBytes_) throw EFileRefused(name_, EFileRefused::frTooLarge, maxBytes_);
        // A full buffer doubles, capped at bound + 1, so the check above fires before the buffer
        // could grow further.
        if (done == data.size()) data.resize(std::min(maxBytes_ + 1, data.size() * 2));
    }
    data.resize(done);
    return data;
}

// pread at explicit offsets from 0 leaves the file position alone, so ReadAll can still follow. An
// error or end of file ends it quietly with the bytes so far.
std::string TRegularFile::Peek(std::size_t Count) {
    std::string data(Count, '\0');
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = ::pread(fd_, data.data() + done, Count - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

// Refusals from Open pass through as EFileRefused; only a failed open becomes EFileError here.
std::string ReadRegularFile(const AnsiString& name, std::size_t maxBytes) {
    const auto file = TRegularFile::Open(name, maxBytes);
    if (!file) {
        // errno is saved at once: ResolvePath below calls stat and opendir, which may change it.
        const int err = errno;
        throw EFileError(
            "Die Datei \"" + ResolvePath(name) + "\" kann nicht geöffnet werden: " + FileErrorText(err) + ".", err);
    }
    return file->ReadAll();
}

std::string ReadFileBytes(const AnsiString& name) { return ReadRegularFile(name, MaxFileBytes); }

namespace {
// Shared by all threads under its mutex: the (resolved file, reason) pairs already told, up to 16
// refusals kept for a handler still to come, and the handler itself.
struct RefusedFiles {
    std::mutex mutex;
    std::set<std::pair<std::string, int>> told;
    std::vector<EFileRefused> waiting; // for a handler still to come
    std::function<void(const EFileRefused&)> handler;
};
RefusedFiles& Refused() {
    static RefusedFiles refused;
    return refused;
}
} // namespace

// The file name is resolved first so different spellings of one file count as one.
void TellRefusedFile(const EFileRefused& Refusal) {
    std::function<void(const EFileRefused&)> handler;
    const std::string file = ResolvePath(Refusal.FileName);
    {
        RefusedFiles& r = Refused();
        std::lock_guard<std::mutex> lock(r.mutex);
        // A pair already in the set ends the call, so each file and reason reaches the handler at
        // most once per process.
        if (!r.told.insert({file, Refusal.Reason}).second) return;
        if (!r.handler) {
            // The pair is recorded even when the waiting list is full, so a refusal beyond the
            // sixteenth is neither kept nor told later.
            if (r.waiting.size() < 16) r.waiting.push_back(Refusal);
            return;
        }
        handler = r.handler;
    }
    // The handler is called on a copy after the lock is released, so it may itself report refusals
    // without deadlocking.
    handler(Refusal);
}

// An empty handler stops reporting but keeps the waiting refusals for the next real one. Kept
// refusals are delivered in arrival order, outside the lock.
void SetRefusedFileHandler(const std::function<void(const EFileRefused&)>& Handler) {
    std::vector<EFileRefused> waiting;
    {
        RefusedFiles& r = Refused();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.handler = Handler;
        if (Handler) waiting.swap(r.waiting);
    }
    for (const EFileRefused& e : waiting) Handler(e);
}

// canonical needs the folder to exist; weakly_canonical allows a missing tail in Path, so a file
// still to be made can be checked. Example: Folder "/data/fig" and Path "/data/fig/../x" give
// "/data/x", which differs at "x", so the answer is empty. The folder itself is not inside it
// either.
AnsiString ResolveInsideFolder(const AnsiString& Folder, const AnsiString& Path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::canonical(std::string(ResolvePath(Folder)), ec);
    if (ec) return "";
    const fs::path file = fs::weakly_canonical(std::string(ResolvePath(Path)), ec);
    if (ec) return "";
    const auto mismatch = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return mismatch.first == folder.end() && mismatch.second != file.end() ? AnsiString(file.string()) : AnsiString();
}

// German reasons for the usual disk and permission errors; any other errno is named with its
// number and the C library text.
AnsiString FileErrorText(int Error) {
    switch (Error) {
    case ENOSPC: return "auf dem Datenträger ist kein Platz mehr frei";
    case EDQUOT: return "der Speicherplatz des Benutzers (Quota) ist aufgebraucht";
    case EROFS: return "der Datenträger ist schreibgeschützt eingebunden";
    case EACCES:
    case EPERM: return "der Ordner oder die Datei darf nicht geschrieben werden (fehlende Berechtigung)";
    case ENOENT: return "der Ordner existiert nicht";
    case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
    case EIO: return "Ein-/Ausgabefehler des Datenträgers";
    case ENAMETOOLONG: return "der Name ist zu lang";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    default: return "Systemfehler " + IntToStr(Error) + " (" + std::strerror(Error) + ")";
    }
}

// True for exactly six codes: no space, quota exhausted, read-only mount, no permission (EACCES or
// EPERM) and a missing folder.
bool DiskRefuses(int Error) {
    return Error == ENOSPC || Error == EDQUOT || Error == EROFS || Error == EACCES || Error == EPERM || Error == ENOENT;
}

// The temporary file lies in the target's folder so the final rename stays on one file system and
// replaces the old file in one step. Every failure removes the temporary file and leaves the
// target as it was.
void WriteFileBytes(const AnsiString& name, std::string_view bytes, unsigned NewFileMode) {
    std::string target = ResolvePath(name);
    {
        // A file kept behind a link (settings in a synchronised folder, say) stays behind it: the
        // new text replaces the file the link names, beside it, and the link is left as it was.
        namespace fs = std::filesystem;
        std::error_code ec;
        // Only when the name itself is a link is it replaced by the canonical path; a failed
        // canonical keeps the link's own name.
        if (fs::is_symlink(fs::symlink_status(target, ec))) {
            const fs::path linked = fs::canonical(target, ec);
            if (!ec) target = linked.string();
        }
    }
    struct stat old {};
    // The old mode, setuid, setgid and sticky bits included, carries over; mkstemp creates 0600,
    // so fchmod below sets the mode after writing.
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : static_cast<mode_t>(NewFileMode);
    std::string tmp = target + TemporaryFileInfix + "XXXXXX";
    // mkstemp fills in the six X characters and creates the file exclusively, so two writers never
    // share a temporary file.
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        const int err = errno;
        throw EFileError("Die Datei \"" + target + "\" kann nicht geschrieben werden: " + FileErrorText(err) + ".",
                         err);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 is treated as a full disk.
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw EFileError("Die Datei \"" + target + "\" kann nicht geschrieben werden: " + FileErrorText(err) + ".",
                             err);
        }
        done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, mode);
    // A disk that filled up may say so only now: the file as it was stays rather than a torn one.
    int err = ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS ? errno : 0;
    // fsync failing with EINVAL or EROFS is not counted, and neither is close failing with EINTR;
    // any other error of fsync or close aborts before the rename.
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        throw EFileError("Die Datei \"" + target + "\" kann nicht geschrieben werden: " + FileErrorText(err) + ".",
                         err);
    }
    // A failed rename reports its own errno.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        throw EFileError("Die Datei \"" + target + "\" kann nicht geschrieben werden: " + FileErrorText(err) + ".",
                         err);
    }
}

// ---- current folder, file times, finding files ----------------------------------------------------
namespace {

// Local calendar time of a file stamp, date and time of day added. A leap second (tm_sec 60) is
// read as 59; milliseconds are always 0.
TDateTime LocalDateTime(time_t when) {
    tm local{};
    localtime_r(&when, &local);
    TDateTime d, t;
    TryEncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                  static_cast<Word>(local.tm_mday), d);
    TryEncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                  static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec), 0, t);
    return d.Val + t.Val;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Matches case-insensitively in ASCII. A run of '*' counts as one; a '*' at the end matches any
// rest, one inside tries every nonempty rest by recursion. Example: "*.ac?" against "fig.acx"
// fails at the rests "fig.acx", "ig.acx", "g.acx" and matches at ".acx".
bool MatchesMask(const char* mask, const char* name) {
    for (; *mask; ++mask, ++name) {
        if (*mask == '*') {
            while (mask[1] == '*') ++mask;
            if (!mask[1]) return true;
            for (const char* rest = name; *rest; ++rest)
                if (MatchesMask(mask + 1, rest)) return true;
            return false;
        }
        if (!*name) return false;
        if (*mask != '?' && Lower(*mask) != Lower(*name)) return false;
    }
    return !*name;
}

} // namespace

// Shared between TSearchRec copies through FindHandle; the folder listing is taken whole at
// FindFirst, so entries added later are not seen.
struct TSearchState {
    std::string folder; // resolved, with a trailing delimiter
    std::string mask;
    int attr = 0;
    std::vector<std::string> names; // the entries still to look at
    std::size_t next = 0;
};

namespace {

// The next entry of the search that fits its mask and attributes.
int NextEntry(TSearchRec& F) {
    TSearchState* s = F.FindHandle.get();
    if (!s) return ENOENT;
    while (s->next < s->names.size()) {
        const std::string& name = s->names[s->next++];
        // An exact name search leaves mask empty, so only the attribute test below applies to it.
        if (name == "." || name == "..") continue;
        if (!s->mask.empty() && !MatchesMask(s->mask.c_str(), name.c_str())) continue;
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder; an entry removed since the
        // listing is skipped.
        if (::stat((s->folder + name).c_str(), &st) != 0) continue;
        int attr = 0;
        if (S_ISDIR(st.st_mode)) attr |= faDirectory;
        if (name[0] == '.') attr |= faHidden;
        // Every attribute of the entry must be asked for: with Attr 0, a folder or a dot name is
        // passed over; faAnyFile admits both.
        if ((attr & ~s->attr) != 0) continue;
        F.Name = name;
        F.Size = static_cast<Int64>(st.st_size);
        F.Attr = attr;
        F.TimeStamp = LocalDateTime(st.st_mtime);
        return 0;
    }
    return ENOENT;
}

} // namespace

// Starts with 4096 bytes and doubles while getcwd answers ERANGE; any other failure gives an empty
// text.
AnsiString GetCurrentDir() {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool SetCurrentDir(const AnsiString& Dir) { return !Dir.empty() && ::chdir(ResolvePath(Dir).c_str()) == 0; }

bool FileAge(const AnsiString& FileName, TDateTime& FileDateTime) {
    struct stat st;
    if (FileName.empty() || ::stat(ResolvePath(FileName).c_str(), &st) != 0) return false;
    FileDateTime = LocalDateTime(st.st_mtime);
    return true;
}

// Any earlier search in F is closed first. A Path ending in a delimiter has no mask and finds
// nothing.
int FindFirst(const AnsiString& Path, int Attr, TSearchRec& F) {
    FindClose(F);
    auto state = std::make_shared<TSearchState>();
    state->attr = Attr;
    const std::string mask = ExtractFileName(Path);
    if (mask.empty()) return ENOENT;
    // Without '*' or '?' the list is just the resolved name; if it does not exist the stat in
    // NextEntry fails and ENOENT comes back.
    if (mask.find_first_of("*?") == std::string::npos) {
        // One name: found as every file function finds it, in its exact case first.
        const std::string path = ResolvePath(Path);
        state->folder = ExtractFilePath(path);
        state->names.push_back(ExtractFileName(path));
    } else {
        const std::string dir = ExtractFileDir(Path);
        state->folder = dir.empty() ? std::string("./") : IncludeTrailingPathDelimiter(ResolvePath(dir));
        state->mask = mask;
        // A folder that cannot be listed leaves the list empty, so the result is ENOENT.
        if (DIR* d = ::opendir(state->folder.c_str())) {
            while (const dirent* e = ::readdir(d)) state->names.emplace_back(e->d_name);
            ::closedir(d);
        }
    }
    F.FindHandle = std::move(state);
    const int result = NextEntry(F);
    // On failure the handle is dropped so a later FindNext gives ENOENT too.
    if (result != 0) FindClose(F);
    return result;
}

int FindNext(TSearchRec& F) { return NextEntry(F); }

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

void SetCommandLine(int argc, char** argv) {
    std::lock_guard<std::mutex> lock(g_processMutex);
    g_args.assign(argv, argv + argc);
}

// argv[0] is not counted: three stored arguments give 2.
int ParamCount() {
    std::lock_guard<std::mutex> lock(g_processMutex);
    return g_args.empty() ? 0 : static_cast<int>(g_args.size()) - 1;
}

// Index 0 is asked of /proc/self/exe first, with the stored argv[0] as fallback; readlink writes
// no terminator, so its length n is used.
AnsiString ParamStr(int index) {
    if (index == 0) {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
    }
    std::lock_guard<std::mutex> lock(g_processMutex);
    if (index < 0 || index >= static_cast<int>(g_args.size())) return {};
    return g_args[static_cast<std::size_t>(index)];
}

// SetProgramFolder wins, then ZB_PROGRAM_DIR, then the executable's folder.
AnsiString ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(g_processMutex);
        if (!g_programFolder.empty()) return g_programFolder;
    }
    // The lock is released first: ParamStr takes g_processMutex again, which a std::mutex does not
    // allow twice.
    const std::string env = GetEnvironmentVariable("ZB_PROGRAM_DIR");
    if (!env.empty()) return IncludeTrailingPathDelimiter(env);
    return ExtractFilePath(ParamStr(0));
}

// An empty folder clears the choice, so the environment or the executable decide again.
void SetProgramFolder(const AnsiString& folder) {
    std::lock_guard<std::mutex> lock(g_processMutex);
    g_programFolder = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

namespace {
std::atomic<TEnvironmentReader> g_environmentReader{nullptr};
} // namespace

// The reader is loaded once per call into a local, so a reader set meanwhile by another thread is
// never half seen.
void SetEnvironmentReader(TEnvironmentReader Reader) { g_environmentReader = Reader; }

AnsiString GetEnvironmentVariable(const AnsiString& name) {
    if (const TEnvironmentReader read = g_environmentReader) return read(name.c_str());
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

// O_NOFOLLOW refuses a link in the last place; a new file is created 0600 (less any umask bits).
// O_APPEND puts every write at the end.
bool AppendPrivateFile(const AnsiString& name, std::string_view bytes, bool Empty) {
    // Non-blocking, so a pipe put in the file's place cannot hold the writer.
    const int fd = ::open(Slashes(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    struct stat st;
    // Refused unless a regular file owned by the effective user.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    // Group or other bits on an existing file are taken away before anything is written.
    if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // Empty truncates the file, so the bytes become its whole content.
    if (ok && Empty) ok = ::ftruncate(fd, 0) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

// The first nonempty of TEMP, TMPDIR and XDG_RUNTIME_DIR, as read by GetEnvironmentVariable, else
// "/tmp/".
AnsiString GetTempFolder() {
    for (const char* var : {"TEMP", "TMPDIR", "XDG_RUNTIME_DIR"}) {
        const std::string v = GetEnvironmentVariable(var);
        if (!v.empty()) return IncludeTrailingPathDelimiter(v);
    }
    return "/tmp/";
}

} // namespace SysUtils
