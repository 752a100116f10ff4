/*
 * Ties each setting listed in ZB_SETTINGS to its registry name through tables of member pointers,
 * and uses them to read, cache, write and announce the values. Read walks the tables over the key.
 * Current serves a cached value until the registry's stamp changes. Each Write goes through
 * WriteField, which reads again through Current so that listeners hear of the change. StampBuild
 * keeps a build date that could not be stored, per settings file, so it still counts at the next
 * build. One mutex guards the cache, the listener list and that unstored date.
 */
#include "Settings.h"

#include <algorithm>

#include "Gemeinsam.h"
#include "Registry.h"

namespace {

using V = TSettingsValue;

struct FlagField {
    TSettingField<bool> field;
    const char* name;
};
// Numbers, colours and places; a number with a range is held to it.
struct NumberField {
    TSettingField<int> field;
    const char* name;
};
struct TextField {
    TSettingField<AnsiString> field;
    const char* name;
};
struct Caption {
    const char* name;
    const char* caption;
};

// Drops the rows of a kind that a table does not take.
#define ZB_NONE(...)
#define ZB_FLAG_ENTRY(Name, Default, Caption) {&V::Name, #Name},
#define ZB_NUMBER_ENTRY(Name, Default, Min, Max, Caption) {&V::Name, #Name},
#define ZB_COLOUR_ENTRY(Name, Default, Caption) {&V::Name, #Name},
#define ZB_PLACE_ENTRY(Name) {&V::Name, #Name},
#define ZB_TEXT_ENTRY(Name, Default, Caption) {&V::Name, #Name},
#define ZB_CAPTION_FLAG(Name, Default, Caption) {#Name, Caption},
#define ZB_CAPTION_NUMBER(Name, Default, Min, Max, Caption) {#Name, Caption},

constexpr FlagField kFlags[] = {ZB_SETTINGS(ZB_FLAG_ENTRY, ZB_NONE, ZB_NONE, ZB_NONE, ZB_NONE)};
// Colours and places share the number table; only NUMBER rows have a range, so FindSettingRange
// gives null for the others and they keep what the key holds.
constexpr NumberField kNumbers[] = {ZB_SETTINGS(ZB_NONE, ZB_NUMBER_ENTRY, ZB_COLOUR_ENTRY, ZB_PLACE_ENTRY, ZB_NONE)};
constexpr TextField kTexts[] = {ZB_SETTINGS(ZB_NONE, ZB_NONE, ZB_NONE, ZB_NONE, ZB_TEXT_ENTRY)};
// The three-argument shape of the flag caption serves colours and texts too; places get no row, so
// CaptionOf gives "" for them.
constexpr Caption kCaptions[] = {
    ZB_SETTINGS(ZB_CAPTION_FLAG, ZB_CAPTION_NUMBER, ZB_CAPTION_FLAG, ZB_NONE, ZB_CAPTION_FLAG)};

#undef ZB_NONE
#undef ZB_FLAG_ENTRY
#undef ZB_NUMBER_ENTRY
#undef ZB_COLOUR_ENTRY
#undef ZB_PLACE_ENTRY
#undef ZB_TEXT_ENTRY
#undef ZB_CAPTION_FLAG
#undef ZB_CAPTION_NUMBER

// A linear search by member pointer; a field found in no row gives "".
template <class Table, class Field>
const char* NameIn(const Table& table, Field field) {
    for (const auto& entry : table)
        if (entry.field == field) return entry.name;
    return "";
}

bool Listed(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool TSettingsValue::WasRead(std::string_view Name) const { return !Listed(NotRead, Name); }
bool TSettingsValue::IsAbsent(std::string_view Name) const { return Listed(Absent, Name); }

TSettings::TSettings() : quotes_(std::make_unique<Gemeinsam::TQuoteOfTheDay>()) {}
TSettings::~TSettings() = default;

TSettings& TSettings::Program() {
    static TSettings settings;
    return settings;
}

TSettingsValue TSettings::Read() {
    TSettingsValue v;
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        const bool open = reg.OpenKey(TarvolinKey, false);
        v.KeyFound = open;
        // A value that exists but cannot be read as its type is NotRead but not Absent; with no
        // key open, every value is both.
        auto notRead = [&](const char* name) {
            v.NotRead.push_back(name);
            if (!open || !reg.ValueExists(name)) v.Absent.push_back(name);
        };
        int number = 0;
        AnsiString text;
        for (const FlagField& f : kFlags) {
            // Any nonzero integer counts as on.
            if (open && reg.TryReadInteger(f.name, number)) v.*f.field = number != 0;
            else notRead(f.name);
        }
        for (const NumberField& f : kNumbers) {
            if (open && reg.TryReadInteger(f.name, number)) {
                const TSettingRange* range = FindSettingRange(f.name);
                // A stored FontSize of 40 is held to 28, and one of 2 is held to 5.
                v.*f.field = range ? range->Hold(number) : number;
            } else {
                notRead(f.name);
            }
        }
        for (const TextField& f : kTexts) {
            if (open && reg.TryReadString(f.name, text)) v.*f.field = text;
            else notRead(f.name);
        }
        // An empty birthday text is no text: the mail and the dialog say the default.
        if (v.Body.empty()) v.Body = SettingDefault::Body;
    } catch (const std::exception& e) {
        // All fields go back to their defaults and the read lists are emptied, so Problem alone
        // tells what happened.
        v = TSettingsValue();
        v.Problem = e.what();
    }
    return v;
}

TSettingsValue TSettings::Current() {
    // Stays null when the stamp cannot be taken, which fails the cache check below and forces a
    // read.
    std::shared_ptr<const void> stamp;
    try {
        stamp = TRegistry::Stamp(HKEY_CURRENT_USER);
    } catch (const std::exception&) {
        // Unreadable now: read again, and again next time.
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The cache serves only while Stamp hands back the very object stored at the last read.
        if (read_ && stamp && stamp == stamp_) return value_;
    }
    // Read runs outside the lock, so registry access does not hold up other callers.
    TSettingsValue now = Read();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first read tells nobody; later reads tell only on a difference.
        changed = read_ && !(now == value_);
        value_ = now;
        stamp_ = std::move(stamp);
        read_ = true;
    }
    if (changed) Tell(now);
    return now;
}

// Field and Value only fix T; WriteIt does the writing with the opened key.
template <class T, class W>
bool TSettings::WriteField(TSettingField<T>, const T&, bool CreateKey, W&& WriteIt) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(TarvolinKey, CreateKey)) return false;
        WriteIt(reg);
    } catch (const std::exception&) {
        return false;
    }
    // Read back as the program acts on it (held to its range), and told.
    Current();
    return true;
}

bool TSettings::Write(TSettingField<bool> Field, bool Value, bool CreateKey) {
    const char* name = NameOf(Field);
    return WriteField(Field, Value, CreateKey, [&](TRegistry& r) { r.WriteBool(name, Value); });
}

bool TSettings::Write(TSettingField<int> Field, int Value, bool CreateKey) {
    const char* name = NameOf(Field);
    return WriteField(Field, Value, CreateKey, [&](TRegistry& r) { r.WriteInteger(name, Value); });
}

bool TSettings::Write(TSettingField<AnsiString> Field, const AnsiString& Value, bool CreateKey) {
    const char* name = NameOf(Field);
    return WriteField(Field, Value, CreateKey, [&](TRegistry& r) { r.WriteString(name, Value); });
}

const char* TSettings::NameOf(TSettingField<bool> Field) { return NameIn(kFlags, Field); }
const char* TSettings::NameOf(TSettingField<int> Field) { return NameIn(kNumbers, Field); }
const char* TSettings::NameOf(TSettingField<AnsiString> Field) { return NameIn(kTexts, Field); }

const char* TSettings::CaptionOf(std::string_view Name) {
    for (const Caption& c : kCaptions)
        if (Name == c.name) return c.caption;
    return "";
}

bool TSettings::CreateKey() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    return reg.OpenKey(TarvolinKey, true);
}

TSettings::TBuildStamp TSettings::StampBuild(TDateTime Now) {
    TBuildStamp stamp;
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The key is created if missing; when it cannot be opened, the stamp returns with KeyOpened
    // false and nothing is read or stored.
    if (!reg.OpenKey(TarvolinKey, true)) return stamp;
    stamp.KeyOpened = true;
    AnsiString text;
    stamp.HasPrevious = reg.TryReadString("Datum", text) && SysUtils::TryStrToDate(text, stamp.Previous);
    const AnsiString settingsFile = TRegistry::HiveFileName(HKEY_CURRENT_USER);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A date this program could not store counts as the previous build when it belongs to the
        // same settings file and is newer than the stored one: with Monday stored and Tuesday
        // unstored, Previous is Tuesday.
        if (!unstoredBuildFile_.empty() && unstoredBuildFile_ == settingsFile &&
            (!stamp.HasPrevious || double(unstoredBuild_) > double(stamp.Previous))) {
            stamp.Previous = unstoredBuild_;
            stamp.HasPrevious = true;
        }
    }
    AnsiString notStored;
    try {
        // A settings folder that cannot be written must not cost the page.
        reg.WriteString("Datum", SysUtils::DateToStr(Now));
    } catch (const std::exception& e) {
        notStored = e.what();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept only while the write fails; a successful write clears the file name, so the registry's
    // date counts again.
    unstoredBuildFile_ = notStored.empty() ? AnsiString() : settingsFile;
    unstoredBuild_ = Now;
    stamp.NotStored = notStored;
    return stamp;
}

int TSettings::Listen(TListener Listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ids run up from 1 and are not reused.
    listeners_.emplace_back(nextListener_, std::make_shared<TListener>(std::move(Listener)));
    return nextListener_++;
}

void TSettings::Unlisten(int Id) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [Id](const auto& l) { return l.first == Id; }),
        listeners_.end());
}

void TSettings::Tell(const TSettingsValue& Value) {
    std::vector<std::shared_ptr<TListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copying the shared pointers lets a listener Unlisten, even itself, while it is being
        // called, without the list changing under the loop.
        for (const auto& l : listeners_) listeners.push_back(l.second);
    }
    for (const auto& l : listeners) (*l)(Value);
}
