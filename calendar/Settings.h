#pragma once
// The program's settings: the values under one registry key, read in one place into one value with
// what a missing or unreadable value means and the numbers the settings dialog offers. Every part of
// the program acts on that value, so what the dialog shows is what the program does; a field is
// written through the registry, and who listens hears of each change, whether this program made it
// or another one changed the file.
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Colors.h"
#include "SysUtils.h"

namespace Gemeinsam {
class TQuoteOfTheDay;
}

// The program's settings key under HKEY_CURRENT_USER. Only TSettings opens it: every other part
// reads and writes the settings through TSettings (a test fails when another file names it).
inline constexpr const char* TarvolinKey = "\\Software\\Hallowerk\\Zorbelin\\Tarvolin";

// Every value of the program's settings key, one line each. A value's name is its registry name and
// the name of its field in TSettingsValue (other programs and stored files know these names).
//   FLAG(Name, default, caption)              a switch, stored as 0 or 1
//   NUMBER(Name, default, min, max, caption)  a number, held to min..max whatever the file holds
//   COLOUR(Name, default, caption)            a colour 0x00BBGGRR; keeps its 32 bits (the page masks them)
//   PLACE(Name)                               a place on the screen in pixels, 0 when missing; held to
//                                             the work area by who uses it
//   TEXT(Name, default, caption)              a text; "" when missing unless a default is given
// The default is what a missing or unreadable value means; the caption is what the settings dialog
// calls the value ("" for one it does not show), so the user knows which change a message means.
// A template tag of the page with a default of its own names it in TagDefault below.
#define ZB_SETTINGS(FLAG, NUMBER, COLOUR, PLACE, TEXT)                                                   \
    FLAG(MailonBirthday, false, "eMail am Geburtstag versenden")                                         \
    TEXT(Body, "Herzlichen Glückwunsch", "Text für Geburtstags-eMail") /* also when stored empty */      \
    TEXT(Wav, "", "Alarmton")                                                                            \
    /* The main window writes the week view at its first start, so that is what a missing view means. */ \
    NUMBER(VORLAGE, 1, 0, 2, "Ansicht") /* month, week, days view */                                     \
    /* A stored 0 or fewer leaves the days view empty, as it always did; the dialog offers 1 to 10. */   \
    NUMBER(xTage, 5, 0, 10, "Tage")                                                                      \
    FLAG(vorHeute, false, "Termine vor aktuellem Datum anzeigen")                                        \
    FLAG(showFullWeeksInMonthView, false, "Volle Wochen in der Monatsansicht zeigen")                    \
    TEXT(Design, "Standard", "Design") /* the design the page builder falls back to */                   \
    COLOUR(BackgroundColorDays, 0x00EDC2A9, "Hintergrund (Tage)")                                        \
    FLAG(BackgroundColorDaysTransparent, false, "Transparent (Tage)")                                    \
    COLOUR(BackgroundColorToday, 0x00FADCC9, "Farbe des heutigen Tages")                                 \
    FLAG(BackgroundColorTodayTransparent, false, "Transparent (heutiger Tag)")                           \
    COLOUR(WeekendColor, 0x000000FF, "Farbe der Wochenendtage")                                          \
    TEXT(Font, "Comic Sans Ms", "Schriftart")                                                            \
    COLOUR(FontColor, 0x00000000, "Schriftfarbe")                                                        \
    NUMBER(FontSize, 8, 5, 28, "Schriftgröße") /* the points the font dialog offers */                   \
    /* Written by no part of the program; the page's scripts may read it (tag OBJECTCOLOR). */           \
    COLOUR(BackgroundColor, 0x00808040, "")                                                              \
    FLAG(TransparenzOnActiveWindow, true, "Transparenz nur bei aktivem Fenster ändern")                  \
    /* An alpha of 0 would make the window invisible. */                                                 \
    NUMBER(Alpha, 240, 50, 255, "Transparenz Min")       /* the window's opacity at rest */              \
    NUMBER(AlphaAktive, 255, 50, 255, "Transparenz Max") /* ... and under the mouse */                   \
    FLAG(UseDelay, true, "Programm verzögert starten")                                                   \
    NUMBER(Delay, 3, 0, 60, "Verzögerung") /* seconds of the delayed start */                            \
    /* The character comes only once the user has switched it on (the main window writes "off" when the  \
       value is missing, so no check dialog greets a new user). */                                       \
    FLAG(CharacterUsed, false, "Microsoft® Agent benutzen")                                              \
    FLAG(CharacterSayTime, true, "Microsoft® Agent sagt Zeit an")                                        \
    /* Minutes between spoken times; 0 would divide by it. */                                            \
    NUMBER(CharacterSayTimeAll, 60, 5, 60, "Zeitansage alle ... Minuten")                                \
    FLAG(AgentZoom, false, "Größe der Figur")                                                            \
    TEXT(AgentFromFileSystem, "", "Figur")                                                               \
    TEXT(AgentVoiceModeID, "", "Speech Engine")                                                          \
    PLACE(AgentLastPositionX)                                                                            \
    PLACE(AgentLastPositionY)                                                                            \
    TEXT(SPAgentHalloFrueh, "Guten Morgen", "Begrüßung (Früh)")                                          \
    TEXT(SPAgentHalloMittag, "Mahlzeit", "Begrüßung (Mittag)")                                           \
    TEXT(SPAgentHalloAbend, "Guten Abend", "Begrüßung (Abend)")                                          \
    TEXT(SPAgentHallo, "Hallo|Guten Tag", "Begrüßung")                                                   \
    TEXT(SPAgentTime, "Die Zeit, es ist <TIME>", "Zeitansage")                                           \
    TEXT(SBAgentAppointments, "Heute sind Termine vorhanden|Sie haben heute Termine!", "Termine")        \
    /* The main window's place per view (month, and the others) and the offset of its frame. */          \
    PLACE(FormPosTopMonth)                                                                               \
    PLACE(FormPosLeftMonth)                                                                              \
    PLACE(FormPosWidthMonth)                                                                             \
    PLACE(FormPosHeightMonth)                                                                            \
    PLACE(FormPosTopNormal)                                                                              \
    PLACE(FormPosLeftNormal)                                                                             \
    PLACE(FormPosWidthNormal)                                                                            \
    PLACE(FormPosHeightNormal)                                                                           \
    PLACE(divL)                                                                                          \
    PLACE(divT)

// What a missing or unreadable value means, named like the value.
namespace SettingDefault {
// Name is the name declared, which no parentheses may enclose.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZB_DEFAULT_FLAG(Name, Default, Caption) constexpr bool Name = (Default);
#define ZB_DEFAULT_NUMBER(Name, Default, Min, Max, Caption) constexpr int Name = (Default);
#define ZB_DEFAULT_COLOUR(Name, Default, Caption) constexpr TColor Name = (Default);
#define ZB_DEFAULT_PLACE(Name) constexpr int Name = 0;
#define ZB_DEFAULT_TEXT(Name, Default, Caption) inline constexpr const char* Name = (Default);
// NOLINTEND(bugprone-macro-parentheses)
ZB_SETTINGS(ZB_DEFAULT_FLAG, ZB_DEFAULT_NUMBER, ZB_DEFAULT_COLOUR, ZB_DEFAULT_PLACE, ZB_DEFAULT_TEXT)
#undef ZB_DEFAULT_FLAG
#undef ZB_DEFAULT_NUMBER
#undef ZB_DEFAULT_COLOUR
#undef ZB_DEFAULT_PLACE
#undef ZB_DEFAULT_TEXT
} // namespace SettingDefault

// The few template tags of the page that have a default of their own, which differs from the
// value's (the tag says when it applies).
namespace TagDefault {
// OBJECTFONT, when the font cannot be read (the page's own font, tag FONT, is the value's).
inline constexpr const char* Font = "Arial";
// XTAGE, the days of the days view when there is no settings key at all.
constexpr int xTage = 6;
} // namespace TagDefault

// The numbers the program acts on for each value that is a number, by the value's name. Whatever a
// settings file holds (a damaged or foreign one may hold any 32 bits), the program acts on a number
// within them, as the dialog shows it. Colours, switches and places are held elsewhere (to 24 bits,
// to on and off, to the work area).
struct TSettingRange {
    const char* Name;
    int Min, Max;
    constexpr int Hold(int Value) const { return Value < Min ? Min : Value > Max ? Max : Value; }
};

#define ZB_RANGE_NUMBER(Name, Default, Min, Max, Caption) {#Name, Min, Max},
#define ZB_RANGE_NONE(...)
inline constexpr TSettingRange SettingRanges[] = {
    ZB_SETTINGS(ZB_RANGE_NONE, ZB_RANGE_NUMBER, ZB_RANGE_NONE, ZB_RANGE_NONE, ZB_RANGE_NONE)};
#undef ZB_RANGE_NUMBER
#undef ZB_RANGE_NONE

// The range of the value Name, or null when it has none.
constexpr const TSettingRange* FindSettingRange(std::string_view Name) {
    for (const TSettingRange& r : SettingRanges)
        if (Name == r.Name) return &r;
    return nullptr;
}

// The same for a name written in the program; a name without a range does not compile.
consteval const TSettingRange& SettingRange(const char* Name) {
    for (const TSettingRange& r : SettingRanges)
        if (std::string_view(Name) == r.Name) return r;
    throw "no range for this setting";
}

// The settings as the program acts on them: each field is named like its value, holds what the
// settings key holds, or its default when the value is missing or unreadable, and a number within
// its range.
struct TSettingsValue {
#define ZB_FIELD_FLAG(Name, Default, Caption) bool Name = SettingDefault::Name;
#define ZB_FIELD_NUMBER(Name, Default, Min, Max, Caption) int Name = SettingDefault::Name;
#define ZB_FIELD_COLOUR(Name, Default, Caption) TColor Name = SettingDefault::Name;
#define ZB_FIELD_PLACE(Name) int Name = SettingDefault::Name;
#define ZB_FIELD_TEXT(Name, Default, Caption) AnsiString Name = SettingDefault::Name;
    ZB_SETTINGS(ZB_FIELD_FLAG, ZB_FIELD_NUMBER, ZB_FIELD_COLOUR, ZB_FIELD_PLACE, ZB_FIELD_TEXT)
#undef ZB_FIELD_FLAG
#undef ZB_FIELD_NUMBER
#undef ZB_FIELD_COLOUR
#undef ZB_FIELD_PLACE
#undef ZB_FIELD_TEXT

    // The values of the key that could not be read (missing, or of another type), by name; and of
    // those, the ones that are not there at all. Their fields hold the defaults.
    std::vector<std::string> NotRead, Absent;
    bool WasRead(std::string_view Name) const;
    bool IsAbsent(std::string_view Name) const;
    // The settings key is there.
    bool KeyFound = false;
    // Why the settings could not be read at all ("" when they could); the fields hold the defaults.
    AnsiString Problem;

    bool operator==(const TSettingsValue&) const = default;
};

template <class T>
using TSettingField = T TSettingsValue::*;

class TSettings {
public:
    TSettings();
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // The settings of this program's user (the key under HKEY_CURRENT_USER).
    static TSettings& Program();

    // The value as the settings key holds it now. The key is read again only when its file changed
    // since the last read (this program's own writes among the changes); who listens hears of a
    // difference.
    TSettingsValue Current();
    // Reads the key as it is, without creating it.
    static TSettingsValue Read();

    // Writes one field's value under its name; on success the value holds it and who listens hears
    // of it. A key that does not exist is created only when CreateKey; false when nothing was
    // written (no key, or the file cannot be written for good). A change another program's lock or
    // the disk (full, read-only, not writable) holds up counts as written: reads see it at once, it
    // is written as soon as it can be, and the user hears of it once (Registry.h).
    bool Write(TSettingField<bool> Field, bool Value, bool CreateKey = false);
    bool Write(TSettingField<int> Field, int Value, bool CreateKey = false);
    bool Write(TSettingField<AnsiString> Field, const AnsiString& Value, bool CreateKey = false);
    // The registry name of a field.
    static const char* NameOf(TSettingField<bool> Field);
    static const char* NameOf(TSettingField<int> Field);
    static const char* NameOf(TSettingField<AnsiString> Field);
    // What the settings dialog calls the value Name; "" for a value it does not show.
    static const char* CaptionOf(std::string_view Name);

    // Makes the settings key when it is missing, so the parts of the program can write their values
    // into it; false when it is not there after all. Throws what the settings file meets.
    bool CreateKey();

    // The date of the previous page build, taken from the settings, with today's stored in its place.
    struct TBuildStamp {
        bool KeyOpened = false;   // false: nothing was read or stored
        bool HasPrevious = false; // the settings held a valid date, or this program's unstored one
        TDateTime Previous;
        AnsiString NotStored; // why today's date could not be stored; "" when it was
    };
    // Throws when the settings cannot be read. A date that could not be stored (another program held
    // the settings, or they cannot be written) counts as the previous build until it is stored, so the
    // day's first build (and its birthday mails) comes once.
    TBuildStamp StampBuild(TDateTime Now);

    // The page's quote of the day, drawn at most every twelve hours: it lives as long as the settings.
    Gemeinsam::TQuoteOfTheDay& QuoteOfTheDay() { return *quotes_; }

    // Called with the new value after each change, on the thread that met it, outside every lock.
    using TListener = std::function<void(const TSettingsValue&)>;
    int Listen(TListener Listener);
    void Unlisten(int Id);

private:
    template <class T, class W>
    bool WriteField(TSettingField<T> Field, const T& Value, bool CreateKey, W&& WriteIt);
    void Tell(const TSettingsValue& Value);

    std::mutex mutex_;
    bool read_ = false;
    std::shared_ptr<const void> stamp_;
    TSettingsValue value_;
    std::vector<std::pair<int, std::shared_ptr<TListener>>> listeners_;
    int nextListener_ = 1;
    // The date of this program's latest build while it is not stored, with the settings file it
    // belongs to ("" when there is none).
    AnsiString unstoredBuildFile_;
    TDateTime unstoredBuild_;
    std::unique_ptr<Gemeinsam::TQuoteOfTheDay> quotes_;
};
