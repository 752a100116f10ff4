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
void StampBuild(PageRequest& Request, TSettings& Settings) {
    const TSettings::TBuildStamp stamp = Settings.StampBuild(Request.Now);
    if (!stamp.KeyOpened) return;
    Request.HasPreviousBuild = stamp.HasPrevious;
    if (stamp.HasPrevious) Request.PreviousBuild = stamp.Previous;
    if (!stamp.NotStored.empty() && Request.SettingsFailure.empty())
        Request.SettingsFailure = NotStored(ERegistryException(stamp.NotStored));
}

} // namespace

void TakeSettings(PageRequest& Request, TSettings& Settings) {
    Request.Quotes = &Settings.QuoteOfTheDay();
    try {
        StampBuild(Request, Settings);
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
    // So is the design, which the page falls back to when none is stored.
    if (!Request.Settings.WasRead("Design")) Settings.Write(&TSettingsValue::Design, SettingDefault::Design, true);
    Request.SettingsRead = true;
}
