// Template expansion in one pass over the text: find "<#", copy what lies before, replace the tag.
#include "HTTPProd.h"

#include <sys/stat.h>

#include <cerrno>

#include "FileErrors.h"
#include "TextEncoding.h"

using namespace SysUtils;

namespace {

// ASCII only: any other byte ends a tag name, including every byte of a multibyte UTF-8 character.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// These are the blanks of isspace in the C locale, tested directly so that no locale setting
// changes where parameters split.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

} // namespace

TPageProducer::TPageProducer(TComponent* AOwner) : TComponent(AOwner), htmlDoc_(std::make_unique<TStringList>()) {}

TPageProducer::~TPageProducer() = default;

TTag TPageProducer::TagKind(const AnsiString& TagString) {
    static const struct {
        const char* name;
        TTag tag;
    } kinds[] = {{"LINK", tgLink},         {"IMAGE", tgImage},   {"TABLE", tgTable},
                 {"IMAGEMAP", tgImageMap}, {"OBJECT", tgObject}, {"EMBED", tgEmbed}};
    // Without allocating: this runs once per tag.
    for (const auto& k : kinds) {
        const std::size_t n = std::char_traits<char>::length(k.name);
        if (TagString.size() != n) continue;
        // Clearing bit 0x20 upper-cases a letter, so "image" and "Image" match "IMAGE". The table
        // holds only capitals, so no digit or "_" can match. "LINKS" fails the length check and
        // becomes tgCustom.
        std::size_t i = 0;
        while (i < n && (TagString[i] & ~0x20) == k.name[i]) ++i;
        if (i == n) return k.tag;
    }
    return tgCustom;
}

// Entries split at blanks. A quoted part may sit anywhere in an entry and contributes its inner
// text, so a=1 b="x y" gives "a=1" and "b=x y". A quote never closed takes the rest of the text,
// blanks included.
void TPageProducer::ExtractTagParams(std::string_view ParamText, TStrings* Params) {
    Params->Clear();
    std::size_t i = 0;
    const std::size_t n = ParamText.size();
    std::string entry;
    while (i < n) {
        while (i < n && IsBlank(ParamText[i])) ++i;
        if (i >= n) break;
        entry.clear();
        while (i < n && !IsBlank(ParamText[i])) {
            if (ParamText[i] == '"') {
                const std::size_t close = ParamText.find('"', i + 1);
                const std::size_t end = close == std::string_view::npos ? n : close;
                entry.append(ParamText.substr(i + 1, end - i - 1));
                i = close == std::string_view::npos ? n : close + 1;
            } else {
                entry += ParamText[i++];
            }
        }
        Params->Add(entry);
    }
}

void TPageProducer::DoTagEvent(TTag Tag, const AnsiString& TagString, TStrings* TagParams, AnsiString& ReplaceText) {
    // Without a handler ReplaceText stays empty, so the tag vanishes from the page.
    if (OnHTMLTag) OnHTMLTag(this, Tag, TagString, TagParams, ReplaceText);
}

// The parameter list and buffers are locals, which lets a handler expand a producer meanwhile.
// Tracing "a<#X k=v>b": the tag starts at 1, its name ends at 4 and ">" is at 8. So "a" is copied,
// the handler gets "X" with "k=v", and scanning resumes at 9 to copy "b".
AnsiString TPageProducer::ContentFromString(const AnsiString& Template) {
    const std::string_view text(Template);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    TStringList params;
    std::string tagName, replace;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = text.find("<#", pos);
        if (start == std::string_view::npos) break;
        std::size_t nameEnd = start + 2;
        while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
        // The first ">" after the name ends the tag, even one inside a quoted value. A tag with no
        // name, as in "<# x>", still reaches the handler as an empty, custom name.
        const std::size_t close = text.find('>', nameEnd);
        if (close == std::string_view::npos) break; // no tag can end any more: the rest is text
        out.append(text.substr(pos, start - pos));
        tagName.assign(text.substr(start + 2, nameEnd - start - 2));
        ExtractTagParams(text.substr(nameEnd, close - nameEnd), &params);
        replace.clear();
        DoTagEvent(TagKind(tagName), tagName, &params, replace);
        out += replace;
        // The search goes on in the template and never in out, which is why a replacement is not
        // scanned again.
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

AnsiString TPageProducer::ContentFromStream(TStream* Stream) {
    return ContentFromString(TextEncoding::DecodeText(Stream->ReadAll()));
}

namespace {
template <typename Stamp>
Stamp StampOf(const AnsiString& Path, const struct stat& St) {
    return Stamp{Path,
                 static_cast<unsigned long long>(St.st_dev),
                 static_cast<unsigned long long>(St.st_ino),
                 static_cast<long long>(St.st_size),
                 static_cast<long long>(St.st_mtim.tv_sec) * 1000000000LL + St.st_mtim.tv_nsec,
                 static_cast<long long>(St.st_ctim.tv_sec) * 1000000000LL + St.st_ctim.tv_nsec};
}
} // namespace

AnsiString TPageProducer::Content() {
    if (htmlFile_.empty()) return ContentFromString(htmlDoc_->Text());
    const AnsiString path = ResolvePath(htmlFile_);
    // Held here, so a handler that expands this producer again cannot pull the text away.
    std::shared_ptr<const AnsiString> text = fileText_;
    struct stat st {};
    // The cached text is used only when the path, device, inode, size and both times all equal
    // those of the last read.
    if (text && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && StampOf<FileStamp>(path, st) == stamp_)
        return ContentFromString(*text);

    // Read anew: only a regular file of template size, inside its folder.
    stamp_ = FileStamp();
    // Named as it is on disk, in German like every text the user may read.
    const auto fail = [&path](const AnsiString& why) {
        return EFOpenError("Die Datei \"" + path + "\" kann nicht geöffnet werden" + why);
    };
    if (!htmlFolder_.empty() && ResolveInsideFolder(htmlFolder_, htmlFile_).empty())
        throw fail(": sie liegt außerhalb ihres Ordners " + ResolvePath(htmlFolder_));
    std::unique_ptr<TRegularFile> file;
    try {
        file = TRegularFile::Open(path, MaxHTMLFileBytes);
    } catch (const EFileRefused& e) {
        throw fail(e.Reason == EFileRefused::frNotRegular ? ": sie ist keine gewöhnliche Datei" : ": sie ist zu groß");
    }
    if (!file) throw fail(errno == ENOENT ? AnsiString(": sie existiert nicht") : ": " + FileErrorText(errno));
    const FileStamp now = StampOf<FileStamp>(path, file->Status());
    std::string bytes;
    try {
        bytes = file->ReadAll();
    } catch (const EInOutError&) {
        throw fail("");
    }
    text = std::make_shared<const AnsiString>(TextEncoding::DecodeText(bytes));
    // Remembered only when the file did not change while it was read.
    fileText_ = text;
    // A byte count different from the size at open means the file changed while it was read. The
    // text is still returned, but stamp_ stays empty, so the next call reads the file again.
    if (static_cast<long long>(bytes.size()) == now.size) stamp_ = now;
    return ContentFromString(*text);
}
