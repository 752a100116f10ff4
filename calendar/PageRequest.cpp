#include "PageRequest.h"

#include <exception>

#include "Registry.h"

namespace {

AnsiString NotStored(const std::exception& e) {
    return AnsiString("Die Einstellungen können nicht gespeichert werden; der Kalender wird trotzdem gezeigt. (") +
           e.what() + ")";
}

AnsiString NotRead(const AnsiString& Why) {
    return "Die Einstellungen können nicht gelesen werden; der Kalender wird mit den bisherigen Werten gezeigt. (" +
           Why + ")";
}

// Takes the date of the previous build from the settings and stores today's in its place.
void StampBuild(PageRequest& Request, TUnstoredBuild& Unstored) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(TarvolinKey, true)) return;
    AnsiString text;
    TDateTime previous;
    bool hasPrevious = reg.TryReadString("Datum", text) && SysUtils::TryStrToDate(text, previous);
    const AnsiString settingsFile = TRegistry::HiveFileName(HKEY_CURRENT_USER);
    if (Unstored.settingsFile == settingsFile && (!hasPrevious || double(Unstored.date) > double(previous))) {
        previous = Unstored.date;
        hasPrevious = true;
    }
    Request.HasPreviousBuild = hasPrevious;
    if (hasPrevious) Request.PreviousBuild = previous;
    const TDateTime now = SysUtils::Now();
    try {
        // A settings folder that cannot be written must not cost the page.
        reg.WriteString("Datum", SysUtils::DateToStr(now));
        Unstored = TUnstoredBuild{};
    } catch (const std::exception& e) {
        Unstored = TUnstoredBuild{settingsFile, now};
        if (Request.SettingsFailure.empty()) Request.SettingsFailure = NotStored(e);
    }
}

} // namespace

void TakeSettings(PageRequest& Request, TSettings& Settings, TUnstoredBuild& Unstored) {
    try {
        StampBuild(Request, Unstored);
    } catch (const std::exception& e) {
        // What could not be read keeps the values the view block has.
        Request.SettingsFailure = NotRead(e.what());
        return;
    }
    Request.Settings = Settings.Current();
    if (!Request.Settings.Problem.empty()) {
        if (Request.SettingsFailure.empty()) Request.SettingsFailure = NotRead(Request.Settings.Problem);
        return;
    }
    // The page's colours of a day are written once, as the page takes them.
    for (const TSettingField<bool> transparent :
         {&TSettingsValue::BackgroundColorDaysTransparent, &TSettingsValue::BackgroundColorTodayTransparent})
        if (!Request.Settings.WasRead(TSettings::NameOf(transparent)) && !Settings.Write(transparent, false, true) &&
            Request.SettingsFailure.empty())
            Request.SettingsFailure = NotStored(ERegistryException(TSettings::NameOf(transparent)));
    Request.SettingsRead = true;
}
