/*
 * Loads a character package, an INI file, and refuses it with a German message in error and a null
 * result at the first problem found. It reads the name and size, then checks every picture in two
 * passes. The first pass confirms each file lies inside the package's canonical folder and reads
 * only its header, adding up the decoded memory. The second pass decodes each picture and checks
 * that it still matches the size seen earlier. The rest picture, mouth, speaking sequence and
 * animations may name only loaded pictures, and all lookups ignore case.
 */
#include "CharacterPackage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <memory>

#include "IniFiles.h"
#include "SysUtils.h"

namespace Agent::Detail {
namespace {

// Splits at commas and trims each part. An empty text gives no parts, "a,,b" gives "a", "" and
// "b", and a trailing comma adds nothing, so "a," gives only "a".
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        parts.push_back(SysUtils::Trim(text.substr(from, comma - from)));
        from = comma + 1;
    }
    return parts;
}

// A package is shared data: whatever it names, loading it stays quick, small and inside its folder.
constexpr std::uintmax_t kMaxPackageBytes = SysUtils::MaxSettingsFileBytes;
constexpr std::size_t kMaxPictureBytes = SysUtils::MaxPictureFileBytes;
constexpr int kMaxPictures = 256;
constexpr int kMaxPictureSide = 2000; // no character is larger
// Counts decoded pixels at 4 bytes each: one 2000 x 2000 picture needs 16,000,000 bytes, so at
// most 16 pictures of that size fit.
constexpr std::uint64_t kMaxPictureMemory = 256ull * 1024 * 1024;

// Messages raised before the name is read use the file name; later ones use the package's own
// name.
std::string Refusal(const std::string& name, const std::string& why) {
    return "Die Figur \"" + name + "\" wurde nicht geladen: " + why;
}

// The bytes of a regular file, read without blocking on a FIFO or device; false with the reason.
bool ReadRegularFile(const std::string& path, std::size_t limit, QByteArray& bytes, std::string& why) {
    try {
        // The path has its links resolved: a link in its place now is one put there since.
        const auto file = SysUtils::TRegularFile::Open(path, limit, true);
        if (!file) {
            why = "fehlt oder ist unlesbar.";
            return false;
        }
        const std::string read = file->ReadAll();
        bytes = QByteArray(read.data(), static_cast<qsizetype>(read.size()));
        return true;
    } catch (const SysUtils::EFileRefused& e) {
        // Any refusal other than a non-regular file is reported as too large.
        why = e.Reason == SysUtils::EFileRefused::frNotRegular ? "ist keine gewöhnliche Datei." : "ist zu groß.";
    } catch (const std::exception&) {
        why = "fehlt oder ist unlesbar.";
    }
    return false;
}

// The picture's file with every link resolved, when it lies inside the package's folder.
bool InsideFolder(const std::filesystem::path& folder, const std::string& file, std::filesystem::path& resolved) {
    // Rejects empty, absolute and rooted names and any ".." part before resolving, so only plain
    // relative names reach ResolveInsideFolder. An empty result from it counts as outside.
    const std::filesystem::path relative(file);
    if (file.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    const AnsiString inside = SysUtils::ResolveInsideFolder(folder.string(), (folder / relative).string());
    resolved = std::string(inside);
    return !inside.empty();
}

} // namespace

// Each comma-separated item is a picture name and a duration, split at the last blank so names may
// contain blanks: "wave 120, idle 80" gives two frames. The duration must be 1 to 6 digits. Any
// bad item returns false and may leave earlier frames in the vector. An empty text returns false.
bool ParseFrames(const std::string& text, std::vector<Frame>& frames) {
    frames.clear();
    for (const std::string& part : SplitList(text)) {
        const auto blank = part.find_last_of(" \t");
        if (blank == std::string::npos) return false;
        Frame f;
        f.picture = SysUtils::Trim(part.substr(0, blank));
        const std::string ms = part.substr(blank + 1);
        if (f.picture.empty() || ms.empty() || ms.find_first_not_of("0123456789") != std::string::npos || ms.size() > 6)
            return false;
        // Cannot fail here: only digits reach it, and six of them are at most 999999.
        std::from_chars(ms.data(), ms.data() + ms.size(), f.durationMs);
        frames.push_back(f);
    }
    return !frames.empty();
}

std::unique_ptr<CharacterPackage> CharacterPackage::Load(const std::string& path, std::string& error) {
    if (path.empty() || !SysUtils::FileExists(path)) {
        error = "Die Figur \"" + path + "\" gibt es nicht.";
        return nullptr;
    }
    const std::string fileName = SysUtils::ExtractFileName(path);
    {
        // The package file itself: a regular file of bounded size, else the reader could wait forever.
        struct stat st {};
        // stat follows links, so a link to a regular file passes this check; the folder check
        // below decides where it may lead.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            error = Refusal(fileName, "die Datei ist keine gewöhnliche Datei.");
            return nullptr;
        }
        if (static_cast<std::uintmax_t>(st.st_size) > kMaxPackageBytes) {
            error = Refusal(fileName, "die Datei ist größer als 16 MB.");
            return nullptr;
        }
    }
    const std::string folder = SysUtils::ExtractFilePath(path);
    std::error_code ec;
    // An empty folder part means the package lies in the current directory.
    const std::filesystem::path realFolder = std::filesystem::canonical(folder.empty() ? "." : folder, ec);
    if (ec) {
        error = Refusal(fileName, "ihr Ordner ist unlesbar.");
        return nullptr;
    }
    // A link in the folder may lead only to a package of the same folder, as its pictures may.
    if (SysUtils::ResolveInsideFolder(realFolder.string(), path).empty()) {
        error = Refusal(fileName, "die Datei liegt außerhalb ihres Ordners.");
        return nullptr;
    }
    auto pkg = std::unique_ptr<CharacterPackage>(new CharacterPackage);
    pkg->path_ = path;
    TIniFile ini(path);

    pkg->name_ = ini.ReadString("Figur", "Name", "");
    pkg->width_ = ini.ReadInteger("Figur", "Breite", 0);
    pkg->height_ = ini.ReadInteger("Figur", "Hoehe", 0);
    // Both sides must be 1 to 2000, the same bound as each picture.
    if (pkg->name_.empty() || pkg->width_ <= 0 || pkg->height_ <= 0 || pkg->width_ > 2000 || pkg->height_ > 2000) {
        error = Refusal(fileName, "Name oder Größe fehlen.");
        return nullptr;
    }
    const std::string& shown = pkg->name_;

    TStringList keys;
    ini.ReadSection("Bilder", &keys);
    if (keys.Count() > kMaxPictures) {
        error = Refusal(shown, "sie nennt mehr als " + std::to_string(kMaxPictures) + " Bilder.");
        return nullptr;
    }
    // First every picture's place and size, from its header: a refused package decodes nothing.
    struct Entry {
        std::string name;
        std::string file;
        std::filesystem::path resolved;
        QSize size;
    };
    std::vector<Entry> entries;
    std::uint64_t memory = 0;
    // First pass: QImageReader reads only the header for the size, so a refused package never
    // decodes an image.
    for (int i = 0; i < keys.Count(); ++i) {
        Entry e;
        e.name = keys[i];
        e.file = ini.ReadString("Bilder", e.name, "");
        const std::string picture = "das Bild \"" + e.file + "\" ";
        // A key with no file skips this test and fails on the next one with "fehlt oder ist
        // unlesbar."
        if (!e.file.empty() && !InsideFolder(realFolder, e.file, e.resolved)) {
            error = Refusal(shown, picture + "liegt außerhalb ihres Ordners.");
            return nullptr;
        }
        QByteArray bytes;
        std::string why = "fehlt oder ist unlesbar.";
        if (e.file.empty() || !ReadRegularFile(e.resolved.string(), kMaxPictureBytes, bytes, why)) {
            error = Refusal(shown, picture + why);
            return nullptr;
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        e.size = QImageReader(&buffer).size();
        if (!e.size.isValid()) {
            error = Refusal(shown, picture + "fehlt oder ist unlesbar.");
            return nullptr;
        }
        if (e.size.width() > kMaxPictureSide || e.size.height() > kMaxPictureSide) {
            error = Refusal(shown, picture + "ist größer als " + std::to_string(kMaxPictureSide) + " x " +
                                       std::to_string(kMaxPictureSide) + " Bildpunkte.");
            return nullptr;
        }
        // For example, a 100 x 200 picture adds 80,000 bytes to the running total.
        memory += static_cast<std::uint64_t>(e.size.width()) * static_cast<std::uint64_t>(e.size.height()) * 4u;
        if (memory > kMaxPictureMemory) {
            error = Refusal(shown, "ihre Bilder brauchen mehr als 256 MB Speicher.");
            return nullptr;
        }
        entries.push_back(std::move(e));
    }
    // Second pass: each file is read again from disk, which is why the size is compared once more
    // before and after decoding.
    for (const Entry& e : entries) {
        QByteArray bytes;
        std::string why = "fehlt oder ist unlesbar.";
        QImage img;
        bool read = ReadRegularFile(e.resolved.string(), kMaxPictureBytes, bytes, why);
        if (read) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            // The file may have changed since its size was checked.
            read = reader.size() == e.size && reader.read(&img) && img.size() == e.size;
        }
        if (!read) {
            error = Refusal(shown, "das Bild \"" + e.file + "\" " + why);
            return nullptr;
        }
        // Keys are stored in lower case, so two names that differ only in case share one entry,
        // and the later one wins.
        pkg->pictures_[SysUtils::LowerCase(e.name)] = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        pkg->files_[SysUtils::LowerCase(e.name)] = e.resolved.string();
    }

    // The rest picture is required; an absent key gives an empty name, which matches no picture.
    pkg->rest_ = SysUtils::LowerCase(ini.ReadString("Figur", "Ruhe", ""));
    if (!pkg->Picture(pkg->rest_)) {
        error = Refusal(shown, "das Ruhebild fehlt.");
        return nullptr;
    }
    pkg->mouthPicture_ = SysUtils::LowerCase(ini.ReadString("Figur", "Mundbild", ""));
    const std::vector<std::string> mouth = SplitList(ini.ReadString("Figur", "Mund", ""));
    // The mouth point is set only from exactly two items; a non-numeric item becomes 0.
    if (mouth.size() == 2) {
        pkg->mouth_ = QPoint(SysUtils::StrToIntDef(mouth[0], 0), SysUtils::StrToIntDef(mouth[1], 0));
    }
    const std::string speaking = ini.ReadString("Figur", "Sprechen", "");
    // The sequence is lowercased before parsing so its picture names match the lowercase keys; an
    // absent sequence is allowed.
    if (!speaking.empty() && !ParseFrames(SysUtils::LowerCase(speaking), pkg->speaking_)) {
        error = Refusal(shown, "die Sprechfolge ist fehlerhaft.");
        return nullptr;
    }
    for (const std::string& n : SplitList(ini.ReadString("Figur", "OhneMund", "")))
        if (!n.empty()) pkg->noMouth_.insert(SysUtils::LowerCase(n));
    if (!pkg->mouthPicture_.empty() && !pkg->Picture(pkg->mouthPicture_)) {
        error = Refusal(shown, "das Mundbild fehlt.");
        return nullptr;
    }
    // Frames are checked only after all pictures are loaded, because any frame may name any
    // picture.
    for (const Frame& f : pkg->speaking_) {
        if (!pkg->Picture(f.picture)) {
            error = Refusal(shown, "das Bild \"" + f.picture + "\" der Sprechfolge fehlt.");
            return nullptr;
        }
    }

    keys.Clear();
    ini.ReadSection("Animationen", &keys);
    for (int i = 0; i < keys.Count(); ++i) {
        Animation a;
        a.name = keys[i];
        // Each animation must parse to at least one frame, and every frame must name a loaded
        // picture.
        if (!ParseFrames(SysUtils::LowerCase(ini.ReadString("Animationen", a.name, "")), a.frames)) {
            error = Refusal(shown, "die Animation \"" + a.name + "\" ist fehlerhaft.");
            return nullptr;
        }
        for (const Frame& f : a.frames) {
            if (!pkg->Picture(f.picture)) {
                error =
                    Refusal(shown, "die Animation \"" + a.name + "\" nennt das unbekannte Bild \"" + f.picture + "\".");
                return nullptr;
            }
        }
        // emplace keeps the first position for names that differ only in case, so FindAnimation
        // returns the earliest such animation while the later one stays in the list.
        pkg->index_.emplace(SysUtils::LowerCase(a.name), pkg->animations_.size());
        pkg->animations_.push_back(std::move(a));
    }
    return pkg;
}

// Case-insensitive lookup; returns null for an unknown name.
const Animation* CharacterPackage::FindAnimation(const std::string& name) const {
    const auto it = index_.find(SysUtils::LowerCase(name));
    return it == index_.end() ? nullptr : &animations_[it->second];
}

const QImage* CharacterPackage::Picture(const std::string& name) const {
    auto it = pictures_.find(SysUtils::LowerCase(name));
    return it == pictures_.end() ? nullptr : &it->second;
}

// Returns the resolved path stored at load time, or an empty string for an unknown name.
std::string CharacterPackage::PictureFile(const std::string& name) const {
    auto it = files_.find(SysUtils::LowerCase(name));
    return it == files_.end() ? std::string() : it->second;
}

} // namespace Agent::Detail
