// ShellExecute: addresses and documents go to QDesktopServices, programs to QProcess with an argument
// list, so nothing a caller passes is ever read by a shell.
#include "ShellApi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QProcess>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "GraphicsQt.h"
#include "SysUtils.h"
#include "VclPrivate.h"

namespace {

// stat follows symbolic links, so a link to an executable regular file counts while a directory
// never does, whatever its mode bits; access then checks execute permission for the process's real
// user.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool HasScheme(const std::string& s) {
    // "scheme:" with a scheme of letters, digits, '+', '-' or '.', at least two characters so that a
    // drive letter ("C:") is no scheme.
    const auto colon = s.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
    }
    return std::isalpha(static_cast<unsigned char>(s[0])) != 0;
}

// An empty directory leaves the name as it is, so it stays relative to the current directory.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return SysUtils::IncludeTrailingPathDelimiter(dir) + name;
}

// Returns the name without a trailing ".exe" in any case ("setup.EXE" gives "setup"), else an
// empty string, which callers take as "no second name to try"; ".exe" alone gives nothing either.
std::string StripExe(const std::string& name) {
    if (name.size() > 4 && SysUtils::SameText(name.substr(name.size() - 4), ".exe"))
        return name.substr(0, name.size() - 4);
    return {};
}

// Empty until SetUrlOpener installs one, so OpenUrl falls through to QDesktopServices; installing
// an empty function brings that back.
ShellApi::TUrlOpener& Opener() {
    static ShellApi::TUrlOpener opener;
    return opener;
}

// An installed opener gets the URL fully percent-encoded as text, and its answer is the result.
bool OpenUrl(const QUrl& url) {
    if (Opener()) return Opener()(url.toString(QUrl::FullyEncoded).toStdString());
    return QDesktopServices::openUrl(url);
}

} // namespace

void ShellApi::SetUrlOpener(TUrlOpener opener) { Opener() = std::move(opener); }

// Splits the way a Windows command line is split: blanks outside quotes separate, and quotes group
// without being kept. Example: a "b c" d\"e gives a, then b c, then d"e; "" gives one empty
// argument, because a quote alone starts an argument.
std::vector<std::string> ShellApi::SplitParameters(const std::string& Parameters) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < Parameters.size(); ++i) {
        const char c = Parameters[i];
        // The whole run of backslashes is counted first: with n = 3 before a quote the result is
        // one backslash and a literal quote; with n = 2 it is one backslash and the quote toggles
        // grouping.
        if (c == '\\') {
            std::size_t n = 0;
            while (i < Parameters.size() && Parameters[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < Parameters.size() && Parameters[i] == '"') {
                // 2n backslashes and a quote: n backslashes, the quote groups; 2n+1: a literal quote.
                current.append(n / 2, '\\');
                if (n % 2 == 1) current += '"';
                else quoted = !quoted;
            } else {
                current.append(n, '\\');
                // The run ended on a character that is not a quote; stepping back lets the loop's
                // increment land on it, so that character is read normally instead of being
                // skipped.
                --i;
            }
            inArg = true;
            continue;
        }
        if (c == '"') {
            // Inside quotes a doubled quote gives one literal quote and keeps the grouping open:
            // "a""b" gives a"b.
            if (quoted && i + 1 < Parameters.size() && Parameters[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            inArg = true;
            continue;
        }
        // Only space and tab separate; inArg keeps leading or repeated blanks from making empty
        // arguments.
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
            continue;
        }
        current += c;
        inArg = true;
    }
    // The last argument is kept even when a quote was left open.
    if (inArg) args.push_back(current);
    return args;
}

// Tries File, then File without ".exe", and returns the first resolved path that is an executable
// file, or an empty string when none is. A name with a slash or backslash is looked up only where
// it points (absolute, or beneath Directory); a bare name is searched in Directory, then ".", then
// each PATH entry in order.
std::string ShellApi::FindProgram(const std::string& File, const std::string& Directory) {
    std::vector<std::string> names{File};
    if (auto bare = StripExe(File); !bare.empty()) names.push_back(bare);
    const bool hasPath = File.find('/') != std::string::npos || File.find('\\') != std::string::npos;
    for (const auto& name : names) {
        if (hasPath) {
            const bool absolute = name[0] == '/' || name[0] == '\\';
            std::string path = SysUtils::ResolvePath(absolute ? name : Join(Directory, name));
            if (IsExecutableFile(path)) return path;
            continue;
        }
        std::vector<std::string> dirs;
        if (!Directory.empty()) dirs.push_back(Directory);
        dirs.push_back(".");
        const std::string path = SysUtils::GetEnvironmentVariable("PATH");
        std::size_t start = 0;
        // Empty PATH entries are skipped: "/usr/bin::/bin" yields "/usr/bin" and "/bin".
        while (start <= path.size()) {
            const auto end = path.find(':', start);
            const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty()) dirs.push_back(dir);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        for (const auto& dir : dirs) {
            std::string candidate = SysUtils::ResolvePath(Join(dir, name));
            if (IsExecutableFile(candidate)) return candidate;
        }
    }
    return {};
}

// Results follow the platform's convention, where a value above 32 means success and 42 serves as
// that value. A null or empty verb acts as "open". A file with a scheme goes to the URL opener;
// otherwise a program found by FindProgram is started; otherwise an existing document or folder
// goes to the desktop's opener.
HINSTANCE ShellExecute(HWND, const char* lpOperation, const char* lpFile, const char* lpParameters,
                       const char* lpDirectory, int) {
    const auto result = [](std::intptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    const std::string op = lpOperation ? lpOperation : "";
    const std::string file = lpFile ? lpFile : "";
    const std::string params = lpParameters ? lpParameters : "";
    const std::string dir = lpDirectory ? lpDirectory : "";
    if (file.empty()) return result(SE_ERR_FNF);
    if (!op.empty() && !SysUtils::SameText(op, "open") && !SysUtils::SameText(op, "explore"))
        return result(SE_ERR_NOASSOC);
    if (!Vcl::Detail::EnsureQtApp()) return result(SE_ERR_OOM);

    if (HasScheme(file)) {
        const QUrl url(QString::fromStdString(file));
        if (!url.isValid()) return result(SE_ERR_FNF);
        return result(OpenUrl(url) ? 42 : SE_ERR_NOASSOC);
    }
    const std::string program = ShellApi::FindProgram(file, dir);
    if (!program.empty()) {
        QStringList args;
        for (const auto& a : ShellApi::SplitParameters(params)) args << QString::fromStdString(a);
        // An empty working folder makes QProcess start the program in this process's current
        // directory.
        const QString workDir = QString::fromStdString(dir.empty() ? std::string() : SysUtils::ResolvePath(dir));
        return result(QProcess::startDetached(QString::fromStdString(program), args, workDir) ? 42
                                                                                              : SE_ERR_ACCESSDENIED);
    }
    // A document or folder: the desktop's opener for its type.
    const bool absolute = file[0] == '/' || file[0] == '\\';
    // A relative document is looked up beneath the given folder, or the current one when none is
    // given.
    const std::string path = SysUtils::ResolvePath(absolute ? file : Join(dir.empty() ? "." : dir, file));
    if (!SysUtils::FileExists(path) && !SysUtils::DirectoryExists(path)) return result(SE_ERR_FNF);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(SysUtils::ExpandFileName(path)));
    return result(OpenUrl(url) ? 42 : SE_ERR_NOASSOC);
}

// A name made only of digits is a stock icon index, mapped onto Qt's icon types as the branches
// show ("3" gives the folder icon); an index no branch takes, such as 14, leaves the icon null and
// the call returns false. Any other name is a file: its own icon when it exists, else one chosen
// by its extension.
bool ShellApi::GetSystemIcon(const AnsiString& Name, bool Large, TIcon* Icon) {
    if (!Icon || Name.empty() || !Vcl::Detail::EnsureQtApp()) return false;
    QFileIconProvider provider;
    QIcon icon;
    if (std::all_of(Name.begin(), Name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // More than four digits counts as -1, so long digit strings never reach strtol and are
        // refused.
        const long index = Name.size() > 4 ? -1 : std::strtol(Name.c_str(), nullptr, 10);
        using T = QAbstractFileIconProvider::IconType;
        if (index < 0) return false;
        if (index <= 2) icon = provider.icon(T::File);
        else if (index <= 4) icon = provider.icon(T::Folder);
        else if (index <= 12) icon = provider.icon(index == 9 || index == 10 ? T::Network : T::Drive);
        else if (index == 13) icon = provider.icon(T::Network);
        else if (index == 15) icon = provider.icon(T::Computer);
        else if (index == 31 || index == 32) icon = provider.icon(T::Trashcan);
        else if (index == 34) icon = provider.icon(T::Desktop);
    } else {
        const QFileInfo info(QString::fromStdString(SysUtils::ResolvePath(Name)));
        if (info.exists()) {
            icon = provider.icon(info);
        } else {
            // By the name alone: the icon of its kind in the desktop's theme, else a plain file's.
            const QMimeType type = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
            icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
            if (icon.isNull()) icon = provider.icon(QAbstractFileIconProvider::File);
        }
    }
    if (icon.isNull()) return false;
    const int size = QApplication::style()->pixelMetric(Large ? QStyle::PM_LargeIconSize : QStyle::PM_SmallIconSize);
    QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return false;
    // A theme may hand a smaller picture than asked: it sits in the middle of the icon's square.
    if (image.width() != size || image.height() != size) {
        QImage square(size, size, QImage::Format_ARGB32);
        square.fill(Qt::transparent);
        QPainter p(&square);
        p.drawImage((size - image.width()) / 2, (size - image.height()) / 2, image);
        p.end();
        image = square;
    }
    // After the image is replaced, the icon is marked modified and its OnChange handler, if set,
    // is called.
    Icon->ReleasePainter();
    Icon->Image()->image = image;
    Icon->SetModified(true);
    if (Icon->OnChange) Icon->OnChange(Icon);
    return true;
}

// Only HH_DISPLAY_TOPIC is served. "help.chm::/intro.htm" splits at the first "::" into the file
// "help.chm" and the topic "intro.htm", with leading slashes dropped. kchmviewer, when found in
// "." or on PATH, gets the topic; otherwise the desktop opens the file and the topic is not used.
HWND HtmlHelp(HWND, const char* pszFile, UINT uCommand, UINT_PTR) {
    if (!pszFile || uCommand != HH_DISPLAY_TOPIC || !Vcl::Detail::EnsureQtApp()) return nullptr;
    std::string file = pszFile, topic;
    if (const auto sep = file.find("::"); sep != std::string::npos) {
        topic = file.substr(sep + 2);
        file.erase(sep);
        while (!topic.empty() && (topic[0] == '/' || topic[0] == '\\')) topic.erase(0, 1);
    }
    const std::string path = SysUtils::ExpandFileName(SysUtils::ResolvePath(file));
    if (!SysUtils::FileExists(path)) return nullptr;
    // Any non-null value says the help went to its viewer.
    HWND const handedOn = reinterpret_cast<HWND>(std::intptr_t{1});
    const std::string viewer = ShellApi::FindProgram("kchmviewer", "");
    if (!viewer.empty()) {
        QStringList args;
        if (!topic.empty()) args << "-showPage" << QString::fromStdString(topic);
        args << QString::fromStdString(path);
        if (QProcess::startDetached(QString::fromStdString(viewer), args)) return handedOn;
    }
    return OpenUrl(QUrl::fromLocalFile(QString::fromStdString(path))) ? handedOn : nullptr;
}
