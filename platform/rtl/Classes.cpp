/*
 * Implements the runtime's base classes: assignment between persistent objects, streams over
 * memory and POSIX file descriptors, string lists with sorting, delimited text and change events,
 * components that own and free their children, collections of numbered items, and threads that
 * hand calls to a main thread. Components keep free notifications on both sides, so whichever side
 * is destroyed clears the other's lists and nulls every TComponentRef aimed at it. String lists
 * and collections keep update counts that hold back change events until the outermost update ends.
 * Worker threads post requests into one mutex-guarded queue; the main thread runs them in
 * CheckSynchronize, and the same condition variable wakes both synchronising callers and threads
 * waiting for another thread to finish.
 */
#include "Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>

#include "TextEncoding.h"

using namespace SysUtils;

// ---- TPersistent -------------------------------------------------------------------------------------
void TPersistent::Assign(TPersistent* Source) {
    // The source is asked to copy itself into this object; with a null source this object's own
    // AssignTo runs with null, which in the base class throws.
    if (Source) Source->AssignTo(this);
    else AssignTo(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
    (void)Dest;
    // The base class can copy into no kind of object, so any assignment that no override handles
    // ends here.
    throw EConvertError("Cannot assign this object to another of a different kind");
}

// ---- streams -----------------------------------------------------------------------------------------
std::int64_t TStream::Size() {
    // The size is found by seeking to the end and then back; at position 5 of a 12-byte stream
    // this returns 12 and leaves the position at 5.
    const std::int64_t pos = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* Buffer, std::int64_t Count) {
    // A count of zero or below does nothing; a read that brings fewer bytes than asked, such as 10
    // of 16, is an error here rather than a partial result.
    if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count) {
    if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* Source, std::int64_t Count) {
    // A count of 0 means the whole source from its start, not nothing: a 100000-byte source is
    // rewound and copied in two chunks of 65536 and 34464 bytes.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    std::int64_t left = Count;
    char buf[65536];
    while (left > 0) {
        const std::int64_t n = std::min<std::int64_t>(left, sizeof buf);
        Source->ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        left -= n;
    }
    return Count;
}

std::string TStream::ReadAll() {
    std::string out;
    char buf[65536];
    while (true) {
        // Reading starts at the stream's current position, so callers that want everything rewind
        // first, as LoadFromStream does.
        const std::int64_t n = Read(buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
    // Reading at or past the end gives 0; Seek allows positions beyond the end, so this case is
    // reachable.
    if (Count <= 0 || pos_ >= Size()) return 0;
    const std::int64_t n = std::min(Count, Size() - pos_);
    std::memcpy(Buffer, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
    if (Count <= 0) return 0;
    // A write past the end grows the buffer to pos_ + Count; if Seek had left pos_ beyond the old
    // end, the bytes in between are the zero bytes resize adds.
    if (pos_ + Count > Size()) data_.resize(static_cast<std::size_t>(pos_ + Count));
    std::memcpy(data_.data() + pos_, Buffer, static_cast<std::size_t>(Count));
    pos_ += Count;
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    std::int64_t base = Origin == soBeginning ? 0 : (Origin == soCurrent ? pos_ : Size());
    // Negative results are clamped to 0, so Seek(-5, soBeginning) gives 0; positions past the end
    // are kept as they are.
    pos_ = std::max<std::int64_t>(0, base + Offset);
    return pos_;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
    data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, NewSize)));
    // Shrinking below the current position pulls the position back to the new end.
    if (pos_ > NewSize) pos_ = NewSize;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    // The source is read from its start whatever its position, and this stream's position ends at
    // 0.
    Stream->SetPosition(0);
    data_ = Stream->ReadAll();
    pos_ = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
    try {
        // Any I/O failure becomes EFOpenError naming the file; since the assignment only happens
        // on success, the old contents stay on failure.
        data_ = ReadFileBytes(FileName);
    } catch (const EInOutError&) {
        throw EFOpenError("Cannot open file \"" + FileName + "\"");
    }
    pos_ = 0;
}

// The whole buffer is written, whatever the current position.
void TMemoryStream::SaveToStream(TStream* Stream) { Stream->WriteBuffer(data_.data(), Size()); }

void TMemoryStream::SaveToFile(const AnsiString& FileName) {
    try {
        WriteFileBytes(FileName, data_);
    } catch (const EInOutError&) {
        throw EFCreateError("Cannot create file \"" + FileName + "\"");
    }
}

TStringStream::TStringStream(const std::string& s) {
    // Writing leaves the position at the end, so it is reset for the first Read to see the string.
    if (!s.empty()) Write(s.data(), static_cast<std::int64_t>(s.size()));
    SetPosition(0);
}

TFileStream::TFileStream(const AnsiString& FileName, Word Mode) : fileName_(FileName) {
    // fmCreate is compared as a whole value before the access bits are read: it creates or
    // truncates the file with mode 0644 and opens it for reading and writing.
    if (Mode == fmCreate) {
        const std::string path = ResolvePath(FileName);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
        return;
    }
    int flags = O_CLOEXEC;
    // The two low bits choose the access; any other value, including fmOpenRead, opens the file
    // read-only.
    switch (Mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    fd_ = ::open(ResolvePath(FileName).c_str(), flags);
    if (fd_ < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* Buffer, std::int64_t Count) {
    std::int64_t done = 0;
    while (done < Count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(Buffer) + done, static_cast<std::size_t>(Count - done));
        // Reads interrupted by a signal are retried; end of file or an error stops the loop and
        // the count read so far is returned, which ReadBuffer turns into EReadError when short.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count) {
    std::int64_t done = 0;
    while (done < Count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(Buffer) + done, static_cast<std::size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
    const off_t r = ::lseek(fd_, static_cast<off_t>(Offset), whence);
    // A failed seek is reported as -1 rather than thrown.
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

void TFileStream::SetSize(std::int64_t NewSize) {
    // ftruncate both shrinks and lengthens the file; a position past the new end is pulled back to
    // it.
    if (::ftruncate(fd_, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError("Cannot change the size of \"" + fileName_ + "\"");
    if (Position() > NewSize) SetPosition(NewSize);
}

// ---- TStrings ----------------------------------------------------------------------------------------------
void TStrings::Error(const char* message, int index) const {
    throw EStringListError(std::string(message) + " (" + std::to_string(index) + ")");
}

void TStrings::Put(int Index, const AnsiString& S) {
    // The generic replacement keeps the line's object by deleting the line and inserting the new
    // text with that object at the same index.
    TObject* obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const AnsiString& S) {
    const int i = Count();
    Insert(i, S);
    return i;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject) {
    const int i = Add(S);
    PutObject(i, AObject);
    return i;
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

int TStrings::IndexOf(const AnsiString& S) const {
    // Matching ignores case through AnsiCompareText, and the first match wins.
    for (int i = 0; i < Count(); ++i)
        if (AnsiCompareText(Get(i), S) == 0) return i;
    return -1;
}

void TStrings::AddStrings(const TStrings* Strings) {
    UpdateGuard update(*this);
    for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Assign(TPersistent* Source) {
    // Only another string list is copied line by line here; any other source goes through
    // TPersistent::Assign, which asks the source to copy itself.
    if (auto* src = dynamic_cast<TStrings*>(Source)) {
        UpdateGuard update(*this);
        Clear();
        AddStrings(src);
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::Exchange(int Index1, int Index2) {
    // Index1's text and object are saved first because the Put and PutObject calls below overwrite
    // them.
    const AnsiString s = Get(Index1);
    TObject* o = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s);
    PutObject(Index2, o);
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    const AnsiString s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
}

int TStrings::IndexOfName(const AnsiString& Name) const {
    for (int i = 0; i < Count(); ++i) {
        const AnsiString s = Get(i);
        // The name is the text before the first '=', so "a=b=c" has the name "a"; a line without
        // '=' has no name and never matches.
        const auto p = s.find('=');
        if (p != std::string::npos && AnsiCompareText(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

bool TStrings::Equals(const TStrings* Strings) const {
    if (Count() != Strings->Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

AnsiString TStrings::Names(int Index) const {
    const AnsiString s = Get(Index);
    const auto p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

AnsiString TStrings::ValueFromIndex(int Index) const {
    const AnsiString s = Get(Index);
    const auto p = s.find('=');
    // Everything after the first '=' is the value, so "a=b=c" gives "b=c"; a line without '='
    // gives an empty value.
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

AnsiString TStrings::Values(const AnsiString& Name) const {
    const int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(const AnsiString& Name, const AnsiString& Value) {
    const int i = IndexOfName(Name);
    // An empty value removes the pair: SetValue("x", "") deletes a line "x=1" if there is one and
    // otherwise does nothing.
    if (!Value.empty()) {
        if (i < 0) Add(Name + "=" + Value);
        else Put(i, Name + "=" + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

AnsiString TStrings::Text() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        out += Get(i);
        // Every line, the last included, ends in "\r\n"; an empty list gives an empty string.
        out += "\r\n";
    }
    return out;
}

void TStrings::SetText(const AnsiString& Value) {
    UpdateGuard update(*this);
    Clear();
    std::size_t i = 0;
    while (i < Value.size()) {
        std::size_t j = i;
        while (j < Value.size() && Value[j] != '\r' && Value[j] != '\n') ++j;
        Add(Value.substr(i, j - i));
        if (j < Value.size() && Value[j] == '\r') ++j;
        if (j < Value.size() && Value[j] == '\n') ++j;
        i = j;
    }
}

AnsiString TStrings::DelimitedText() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        const AnsiString s = Get(i);
        // A list holding a single empty item quotes it, so it reads back as one empty item instead
        // of an empty list; any byte up to a space, the delimiter or the quote character also
        // forces quotes.
        bool quote = s.empty() && Count() == 1;
        for (unsigned char c : s)
            if (c <= ' ' || c == static_cast<unsigned char>(Delimiter) || c == static_cast<unsigned char>(QuoteChar))
                quote = true;
        if (i > 0) out += Delimiter;
        if (quote) {
            out += QuoteChar;
            for (char c : s) {
                out += c;
                // Quote characters inside a quoted item are doubled: with ',' and '"', the items a
                // b and x"y give "a b","x""y".
                if (c == QuoteChar) out += QuoteChar;
            }
            out += QuoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

void TStrings::SetDelimitedText(const AnsiString& Value) {
    UpdateGuard update(*this);
    Clear();
    std::size_t i = 0;
    // Bytes up to and including a space count as blanks and are skipped before an item and around
    // each delimiter.
    auto skipBlanks = [&] {
        while (i < Value.size() && static_cast<unsigned char>(Value[i]) <= ' ') ++i;
    };
    skipBlanks();
    while (i < Value.size()) {
        std::string item;
        if (Value[i] == QuoteChar) {
            ++i;
            while (i < Value.size()) {
                if (Value[i] == QuoteChar) {
                    // Inside quotes a doubled quote character stands for one quote; a single one
                    // closes the item, and any text directly after it begins the next item, so
                    // "a"b gives a and b.
                    if (i + 1 < Value.size() && Value[i + 1] == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Value[i++];
            }
        } else {
            // An unquoted item ends at a blank or a delimiter, so a b,c parses as the three items
            // a, b and c.
            while (i < Value.size() && static_cast<unsigned char>(Value[i]) > ' ' && Value[i] != Delimiter)
                item += Value[i++];
        }
        Add(item);
        skipBlanks();
        if (i < Value.size() && Value[i] == Delimiter) {
            ++i;
            skipBlanks();
            // A delimiter at the end of the text adds a final empty item: "a," gives "a" and "".
            if (i == Value.size()) Add("");
        }
    }
}

AnsiString TStrings::CommaText() const {
    // Comma text is the delimited text with ',' and '"', whatever the list's own settings.
    TStringList copy;
    copy.AddStrings(this);
    return copy.DelimitedText();
}

void TStrings::SetCommaText(const AnsiString& Value) {
    // The text is parsed in a separate list with that list's own settings before this list is
    // cleared.
    TStringList parsed;
    parsed.SetDelimitedText(Value);
    UpdateGuard update(*this);
    Clear();
    AddStrings(&parsed);
}

void TStrings::LoadFromFile(const AnsiString& FileName) {
    std::string bytes;
    try {
        bytes = ReadFileBytes(FileName);
    } catch (const EInOutError&) {
        throw EFOpenError("Cannot open file \"" + FileName + "\"");
    }
    // The bytes are decoded by TextEncoding::DecodeText before they are split into lines; a file
    // that cannot be read gives EFOpenError.
    SetText(TextEncoding::DecodeText(bytes));
}

void TStrings::LoadFromStream(TStream* Stream) { SetText(TextEncoding::DecodeText(Stream->ReadAll())); }

void TStrings::SaveToFile(const AnsiString& FileName) const {
    try {
        // The text is written as the lines hold it, each ended by "\r\n", with no encoding step.
        WriteFileBytes(FileName, Text());
    } catch (const EInOutError&) {
        throw EFCreateError("Cannot create file \"" + FileName + "\"");
    }
}

void TStrings::SaveToStream(TStream* Stream) const {
    const std::string t = Text();
    Stream->WriteBuffer(t.data(), static_cast<std::int64_t>(t.size()));
}

void TStrings::BeginUpdate() {
    // Only the outermost BeginUpdate and the matching outermost EndUpdate reach SetUpdateState;
    // nested pairs only move the count, and an EndUpdate without a BeginUpdate does nothing.
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

// ---- TStringList -------------------------------------------------------------------------------------------
TStringList::~TStringList() {
    // The handlers are cleared first so nothing is told of changes while the list is torn down.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (OwnsObjects)
        for (auto& it : items_) delete it.obj;
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
}

AnsiString TStringList::Text() const {
    // The lines as they are held, without a copy of each one on the way.
    std::size_t size = 0;
    // Two bytes per line are counted for "\r\n": the lines "ab" and "" need 6 bytes, "ab\r\n\r\n".
    for (const auto& it : items_) size += it.s.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& it : items_) {
        out += it.s;
        out += "\r\n";
    }
    return out;
}

AnsiString TStringList::Get(int Index) const {
    CheckIndex(Index);
    return items_[static_cast<std::size_t>(Index)].s;
}

void TStringList::Put(int Index, const AnsiString& S) {
    // A sorted list refuses to replace text, since a new text could break the order.
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(Index);
    Changing();
    items_[static_cast<std::size_t>(Index)].s = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return items_[static_cast<std::size_t>(Index)].obj;
}

void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    items_[static_cast<std::size_t>(Index)].obj = AObject;
    Changed();
}

void TStringList::InsertItem(int Index, const AnsiString& S, TObject* AObject) {
    // No bounds check here: Insert checks its index, and Add passes either Count() or the position
    // Find returned.
    Changing();
    items_.insert(items_.begin() + Index, Item{S, AObject});
    Changed();
}

void TStringList::Insert(int Index, const AnsiString& S) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    // An index equal to Count() is allowed and appends.
    if (Index < 0 || Index > Count()) Error("List index out of bounds", Index);
    InsertItem(Index, S, nullptr);
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    TObject* obj = items_[static_cast<std::size_t>(Index)].obj;
    items_.erase(items_.begin() + Index);
    // The object is deleted only after its entry has left the list, so the list never holds a
    // freed pointer when OnChange runs.
    if (OwnsObjects) delete obj;
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    // Both indexes must name existing lines, and NewIndex is the final position: Move(0, 2) on a,
    // b, c gives b, c, a.
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    Changing();
    Item item = std::move(items_[static_cast<std::size_t>(CurIndex)]);
    items_.erase(items_.begin() + CurIndex);
    items_.insert(items_.begin() + NewIndex, std::move(item));
    Changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    Changing();
    if (OwnsObjects)
        for (auto& it : items_) delete it.obj;
    items_.clear();
    Changed();
}

int TStringList::Add(const AnsiString& S) {
    if (!sorted_) {
        InsertItem(Count(), S, nullptr);
        return Count() - 1;
    }
    int index;
    // Find supplies the insertion point: with dupIgnore an equal line's index comes back and
    // nothing is added, dupError throws, and dupAccept inserts at that point.
    if (Find(S, index)) {
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, S, nullptr);
    return index;
}

int TStringList::IndexOf(const AnsiString& S) const {
    if (!sorted_) {
        for (int i = 0; i < Count(); ++i)
            if (CompareStrings(items_[static_cast<std::size_t>(i)].s, S) == 0) return i;
        return -1;
    }
    int index;
    return Find(S, index) ? index : -1;
}

bool TStringList::Find(const AnsiString& S, int& Index) const {
    // A binary search that assumes the list is sorted; when nothing matches, Index is where S
    // would go, so searching b in a, c gives 1.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(items_[static_cast<std::size_t>(mid)].s, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Unless duplicates are accepted, the first match found ends the search; with
                // dupAccept the search keeps going left, so in a, b, b, c a search for b ends with
                // Index 1, the first b.
                if (duplicates_ != dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

int TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
    // The comparison follows the case setting, and both searching and sorting use it.
    return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int a, int b) { return list->CompareStrings(list->Get(a), list->Get(b)); });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    // Fewer than two items need no sorting and raise no change events.
    if (Count() < 2) return;
    Changing();
    // The comparison reads the list by index, so sort an index permutation and apply it after.
    std::vector<int> order(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // The sort is stable, so items that compare equal keep their earlier order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    // Whole items are moved, so each object stays with its string.
    for (int i : order) sorted.push_back(items_[static_cast<std::size_t>(i)]);
    items_ = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (sorted_ == Value) return;
    // The list is sorted while sorted_ is still false; turning sorting off leaves the order as it
    // is.
    if (Value) Sort();
    sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (caseSensitive_ == Value) return;
    caseSensitive_ = Value;
    // A sorted list is sorted again because the order depends on the comparison.
    if (sorted_) Sort();
}

// EndUpdate calls this once its count is back at zero, so Changed can report the whole batch as
// one change.
void TStringList::SetUpdateState(bool Updating) {
    if (Updating) Changing();
    else Changed();
}

void TStringList::Changed() {
    // Events are held back while an update is open.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// ---- TComponentRef ---------------------------------------------------------------------------------------------
TComponentRefBase::TComponentRefBase(TComponent* Holder) : holder_(Holder) { holder_->refs_.push_back(this); }

TComponentRefBase::~TComponentRefBase() {
    auto& refs = holder_->refs_;
    // The reference leaves its holder's list, so the holder's Notification no longer reaches it.
    refs.erase(std::remove(refs.begin(), refs.end(), this), refs.end());
}

// The holder subscribes to the new target's destruction; the old target's subscription is dropped
// only when no other reference of the same holder still points at it, so with two references to
// one data set, repointing one keeps the link.
void TComponentRefBase::Point(TComponent* Target, void* Typed) {
    TComponent* before = target_;
    target_ = Target;
    typed_ = Typed;
    if (Target) Target->FreeNotification(holder_);
    if (!before || before == Target) return;
    const auto& refs = holder_->refs_;
    if (std::none_of(refs.begin(), refs.end(), [before](const TComponentRefBase* r) { return r->target_ == before; }))
        before->RemoveFreeNotification(holder_);
}

// ---- TComponent ------------------------------------------------------------------------------------------------
TComponent::TComponent(TComponent* AOwner) {
    // Taking an owner here means the owner will delete this component.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // This component and every child are marked as being destroyed before anything is freed.
    Destroying();
    // Tell everyone who asked that this component goes.
    while (!freeNotifies_.empty()) {
        // Each entry is popped before its handler runs, and RemoveNotification removes the other
        // side's entry for this component, so neither list holds a pointer to it afterwards.
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    // When an owner's DestroyComponents deletes this component, owner_ is already null, so the
    // component is not removed from that list twice.
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const AnsiString& Value) {
    if (Value == name_) return;
    // Names must be unique within the owner, compared without case through FindComponent; an empty
    // name never conflicts, and setting the same name again does nothing.
    if (!Value.empty() && owner_) {
        TComponent* other = owner_->FindComponent(Value);
        if (other && other != this) throw EComponentError("A component named " + Value + " already exists");
    }
    name_ = Value;
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    const auto& list = owner_->components_;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
    // An empty name finds nothing, so unnamed children never match.
    if (AName.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, AName)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // A component owned elsewhere is first removed from its old owner.
    if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
    components_.push_back(AComponent);
    AComponent->owner_ = this;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    const auto it = std::find(components_.begin(), components_.end(), AComponent);
    if (it == components_.end()) return;
    // The notification goes out while the component is still in the list, and only then is it
    // erased.
    Notification(AComponent, opRemove);
    components_.erase(std::find(components_.begin(), components_.end(), AComponent));
    AComponent->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Null or this component itself is ignored. The link is two-way: A.FreeNotification(B) records
    // B in A, then B records A, and the third call finds B already recorded and stops.
    if (!AComponent || AComponent == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
        freeNotifies_.push_back(AComponent);
        AComponent->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    // Both directions are removed, so neither side is told when the other goes.
    RemoveNotification(AComponent);
    if (AComponent) AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), AComponent), freeNotifies_.end());
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // owner_ is cleared before the delete so the child's destructor does not call
        // RemoveComponent on this list again.
        c->owner_ = nullptr;
        c->BeforeDestruction();
        delete c;
    }
}

void TComponent::Destroying() {
    // The flag stops a second pass through a tree already being destroyed.
    if (state_ & csDestroying) return;
    state_ |= csDestroying;
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::Loaded() { state_ &= ~static_cast<unsigned>(csLoading); }

void TComponent::EndLoading() {
    state_ &= ~static_cast<unsigned>(csLoading);
    Loaded();
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // On removal the component is dropped from the free-notification list and every reference of
    // this component aimed at it is set to null.
    if (Operation == opRemove && AComponent) {
        RemoveNotification(AComponent);
        for (TComponentRefBase* r : refs_)
            if (r->target_ == AComponent) {
                r->target_ = nullptr;
                r->typed_ = nullptr;
            }
    }
    // A copy: a handler may free components.
    const auto children = components_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (std::find(components_.begin(), components_.end(), *it) != components_.end())
            (*it)->Notification(AComponent, Operation);
}

// OnDestroy runs at most once, however often this is called.
void TDataModule::DoDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (OnDestroy) OnDestroy(this);
}

// ---- collections -------------------------------------------------------------------------------------------------
TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
    // An item destroyed while in a collection removes itself, which is how Delete and Clear work.
    if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (collection_ == Value) return;
    if (collection_) collection_->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!collection_) return -1;
    const auto& items = collection_->items_;
    const auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
    const int cur = Index();
    // A target that is unchanged or out of range, or an item without a collection, is ignored
    // silently.
    if (cur < 0 || Value == cur || Value < 0 || Value >= collection_->Count()) return;
    auto& items = collection_->items_;
    items.erase(items.begin() + cur);
    items.insert(items.begin() + Value, this);
    Changed(true);
}

AnsiString TCollectionItem::DisplayName() const { return {}; }

void TCollectionItem::Changed(bool AllItems) {
    // Update is held back during an update of the collection; null tells it that all items
    // changed.
    if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(ItemFactory factory) : factory_(std::move(factory)) {}

TCollection::~TCollection() {
    // The count is raised so the deletions below send no Notify or Update; it is never lowered
    // because the collection is going away.
    ++updateCount_;
    while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Add() {
    // The factory builds the item; one the factory did not put into this collection is put in
    // here.
    TCollectionItem* item = factory_(this);
    if (item->collection_ != this) item->SetCollection(this);
    Changed();
    return item;
}

TCollectionItem* TCollection::Insert(int Index) {
    // The count is raised so Add does not report the new item at the end of the list before it
    // reaches its place.
    ++updateCount_;
    TCollectionItem* item;
    try {
        item = Add();
    } catch (...) {
        --updateCount_;
        throw;
    }
    --updateCount_;
    // The index is clamped to the items there are: with 3 items after adding, Insert(10) puts the
    // new one at 2 and Insert(-1) at 0.
    item->SetIndex(std::clamp(Index, 0, Count() - 1));
    Changed();
    return item;
}

void TCollection::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    // Deleting the item lets its destructor remove it from items_.
    delete items_[static_cast<std::size_t>(Index)];
}

void TCollection::Clear() {
    if (items_.empty()) return;
    UpdateGuard update(*this);
    while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return items_[static_cast<std::size_t>(Index)];
}

// IDs come from a counter in InsertItem, so they differ within the collection and are not reused
// after a delete.
TCollectionItem* TCollection::FindItemID(int ID) const {
    for (auto* it : items_)
        if (it->id_ == ID) return it;
    return nullptr;
}

void TCollection::Exchange(int Index1, int Index2) {
    // at() throws std::out_of_range for an index outside the list.
    std::swap(items_.at(static_cast<std::size_t>(Index1)), items_.at(static_cast<std::size_t>(Index2)));
    Changed();
}

void TCollection::Reorder(const std::vector<int>& newOrder) {
    std::vector<TCollectionItem*> sorted;
    sorted.reserve(items_.size());
    // Each entry is an old index in the new order: {2, 0, 1} on a, b, c gives c, a, b; a list of
    // another length raises EListError and leaves the items unchanged.
    for (int i : newOrder) sorted.push_back(items_.at(static_cast<std::size_t>(i)));
    if (sorted.size() != items_.size()) throw EListError("Invalid order for a collection");
    items_ = std::move(sorted);
    Changed();
}

void TCollection::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TCollection*>(Source)) {
        // Assigning a collection to itself would clear the source too, so it does nothing.
        if (src == this) return;
        UpdateGuard update(*this);
        Clear();
        // Each new item copies its source item through Assign.
        for (auto* it : src->items_) Add()->Assign(it);
        return;
    }
    TPersistent::Assign(Source);
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
    // Only the outermost EndUpdate reports a change.
    if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Update(TCollectionItem*) {}
void TCollection::Notify(TCollectionItem*, bool) {}

void TCollection::InsertItem(TCollectionItem* Item) {
    items_.push_back(Item);
    Item->collection_ = this;
    // Items get increasing IDs in the order they join.
    Item->id_ = nextId_++;
    Notify(Item, true);
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    // Looked for from the end: a collection that is cleared or destroyed lets go of its last item
    // first, and finding each from the start would take as long as the whole list each time.
    const auto rit = std::find(items_.rbegin(), items_.rend(), Item);
    if (rit == items_.rend()) return;
    // Notify is skipped during an update, and Changed below is silent then as well.
    if (updateCount_ == 0) Notify(Item, false);
    // std::next(rit).base() turns the reverse iterator into a forward one at the same element.
    items_.erase(std::next(rit).base());
    Item->collection_ = nullptr;
    Changed();
}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

// ---- threads ----------------------------------------------------------------------------------------------------
namespace {

// One call handed to the main thread; done is set under the shared mutex, and error holds a
// failure only for a caller that waits.
struct SyncRequest {
    TThreadMethod method;
    bool waited = false;
    bool done = false;
    std::exception_ptr error;
};

// The thread that loaded the program, before any other could start: the main thread unless
// SetMainThread says otherwise. Taking the first thread that asks would let a worker that
// synchronises early become the main thread and run its calls itself.
const std::thread::id g_loadingThread = std::this_thread::get_id();

struct SyncState {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<SyncRequest>> queue;
    std::function<void()> wake;
    std::function<void()> unhandled;
    std::thread::id main = g_loadingThread;
    bool mainSet = false;
};

SyncState& Sync() {
    // Built on first use; a function-local static is initialised once even when several threads
    // reach it together.
    static SyncState state;
    return state;
}

void Enqueue(const std::shared_ptr<SyncRequest>& request) {
    auto& s = Sync();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queue.push_back(request);
        // The wake function is copied under the lock and called after releasing it, so it may
        // itself call functions that take this mutex.
        wake = s.wake;
    }
    s.cv.notify_all();
    if (wake) wake();
}

} // namespace

namespace Classes {

bool CheckSynchronize() {
    auto& s = Sync();
    bool ran = false;
    while (true) {
        std::shared_ptr<SyncRequest> request;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // The lock is held only to take one request; each method runs unlocked, so it may
            // queue more calls and workers can keep adding.
            if (s.queue.empty()) break;
            request = s.queue.front();
            s.queue.pop_front();
        }
        ran = true;
        try {
            request->method();
        } catch (...) {
            // A caller that waits takes its failure back; nobody waits for a queued call.
            if (request->waited) request->error = std::current_exception();
            else HandleUnhandledFailure();
        }
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // done is set under the mutex so a caller waiting in StaticSynchronize sees it when
            // its wait's predicate is checked.
            request->done = true;
        }
        s.cv.notify_all();
    }
    return ran;
}

void SetUnhandledFailureHandler(std::function<void()> Handler) {
    auto& s = Sync();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.unhandled = std::move(Handler);
}

void HandleUnhandledFailure() {
    std::function<void()> handler;
    {
        auto& s = Sync();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The handler is copied under the lock and called outside it.
        handler = s.unhandled;
    }
    try {
        if (handler) {
            handler();
            return;
        }
        // Without a handler the exception being handled is thrown again so the catch clauses below
        // can print it to stderr; this is meant to be called from inside a catch.
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unbehandelte Ausnahme: %s\n", e.what());
    } catch (...) {
        std::fputs("Unbehandelte Ausnahme\n", stderr);
    }
}

void SetWakeMainThread(std::function<void()> wake) {
    auto& s = Sync();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wake = std::move(wake);
}

bool IsMainThread() {
    auto& s = Sync();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.main == std::this_thread::get_id();
}

void SetMainThread() {
    auto& s = Sync();
    std::lock_guard<std::mutex> lock(s.mutex);
    // From now on the calling thread counts as the main thread for IsMainThread, WaitFor and
    // StaticSynchronize.
    s.main = std::this_thread::get_id();
    s.mainSet = true;
}

void QueueOnMainThread(TThreadMethod method) {
    auto request = std::make_shared<SyncRequest>();
    request->method = std::move(method);
    // Nobody waits for a queued call, so its failure goes to HandleUnhandledFailure rather than
    // back to the caller.
    Enqueue(request);
}

} // namespace Classes

// No thread runs yet whatever CreateSuspended says: each thread starts at its first Resume.
TThread::TThread(bool CreateSuspended) {
    // A thread cannot start before its derived object is built; Resume starts it.
    (void)CreateSuspended;
}

TThread::~TThread() {
    try {
        if (thread_.joinable()) {
            // An unfinished thread is told to terminate, released if it is suspended, and waited
            // for.
            if (!finished_) {
                Terminate();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    suspended_ = false;
                }
                resumed_.notify_all();
                WaitFor();
            }
            if (thread_.joinable()) {
                // When the thread deletes itself through FreeOnTerminate the destructor runs on
                // that thread, which cannot join itself, so it is detached.
                if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
                else thread_.join();
            }
        }
    } catch (...) {
        // A wait the system refused (a lock or a join): the thread is let go rather than the
        // program ended from a destructor.
        if (thread_.joinable()) thread_.detach();
    }
}

void TThread::Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first Resume starts the thread while holding the lock, so Run waits until thread_ is
    // assigned; a later Resume only wakes a thread suspended in Suspend.
    if (!started_) {
        started_ = true;
        suspended_ = false;
        thread_ = std::thread([this] { Run(); });
        return;
    }
    if (suspended_) {
        suspended_ = false;
        resumed_.notify_all();
    }
}

void TThread::Suspend() {
    // Only a thread can suspend itself here: stopping another thread at an arbitrary point is unsafe.
    if (!started_ || std::this_thread::get_id() != thread_.get_id()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    suspended_ = true;
    // The thread sleeps until Resume clears suspended_.
    resumed_.wait(lock, [this] { return !suspended_; });
}

void TThread::Run() {
    {
        // Resume holds the lock until thread_ is assigned.
        std::lock_guard<std::mutex> lock(mutex_);
    }
    try {
        // A thread terminated before it started skips Execute.
        if (!terminated_) Execute();
    } catch (...) {
        // The failure stays in fatal_, and the queued copy rethrows it on the main thread, where
        // CheckSynchronize passes it to HandleUnhandledFailure.
        fatal_ = std::current_exception();
        // Kept for whoever asks, and reported where every failure nobody takes goes.
        Classes::QueueOnMainThread([fatal = fatal_] { std::rethrow_exception(fatal); });
    }
    if (OnTerminate) {
        // Its failure is the main thread's to report: this thread has nobody to hand it to.
        Synchronize([this] {
            try {
                OnTerminate(this);
            } catch (...) {
                Classes::HandleUnhandledFailure();
            }
        });
    }
    // FreeOnTerminate is read before finished_ is set, because once WaitFor sees finished_ the
    // owner may delete the object.
    const bool freeSelf = FreeOnTerminate;
    {
        auto& s = Sync();
        std::lock_guard<std::mutex> lock(s.mutex);
        // finished_ is set under the shared mutex so WaitFor's condition wait cannot miss the
        // change.
        finished_ = true;
    }
    Sync().cv.notify_all();
    if (freeSelf) delete this;
}

int TThread::WaitFor() {
    // A thread that was never started returns its stored value at once.
    if (!started_) return returnValue_;
    if (std::this_thread::get_id() == thread_.get_id()) throw EThread("A thread cannot wait for itself");
    auto& s = Sync();
    const bool onMain = Classes::IsMainThread();
    while (!finished_) {
        // On the main thread the wait keeps running queued calls, so a thread blocked in
        // Synchronize, for instance for OnTerminate, can finish; without this both threads would
        // wait on each other.
        if (onMain && Classes::CheckSynchronize()) continue;
        std::unique_lock<std::mutex> lock(s.mutex);
        // The 50 ms limit makes the loop look again even if a wakeup is missed.
        s.cv.wait_for(lock, std::chrono::milliseconds(50),
                      [&] { return finished_.load() || (onMain && !s.queue.empty()); });
    }
    if (thread_.joinable()) thread_.join();
    return returnValue_;
}

void TThread::Synchronize(const TThreadMethod& Method) { StaticSynchronize(Method); }

void TThread::StaticSynchronize(const TThreadMethod& Method) {
    // On the main thread the method runs directly, since a queued request would wait for this very
    // thread to run it.
    if (Classes::IsMainThread()) {
        Method();
        return;
    }
    auto request = std::make_shared<SyncRequest>();
    request->method = Method;
    request->waited = true;
    Enqueue(request);
    auto& s = Sync();
    // The failure is taken out under the lock, so this thread alone holds it from here on and the
    // main thread, dropping its share of the request, never frees what this thread still reads.
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        // The wait ends when CheckSynchronize on the main thread marks the request done.
        s.cv.wait(lock, [&] { return request->done; });
        error = std::move(request->error);
    }
    if (error) std::rethrow_exception(error);
}
