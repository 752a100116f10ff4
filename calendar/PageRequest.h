#pragma once
// A calendar page is a request and a result, values both. The program makes one PageRequest with all
// a build needs; the page is built from it alone (BuildPage), on the builder's thread, into one
// PageResult, which the program applies to its parts. Nothing else passes between them.
#include <string>
#include <vector>

#include "Gemeinsam.h"
#include "Settings.h"
#include "SysUtils.h"
#include "ViewParameters.h"

struct PageRequest {
    // The program's view block with the date asked for (as CalendarDate and StartDate).
    ViewParameters View;
    // The settings as they are when the page is asked for; SettingsRead is false when they could not
    // be read, and the view block then keeps what the program handed over.
    TSettingsValue Settings;
    bool SettingsRead = false;
    AnsiString User;
    // The time the page is built for: what its tags call today and now.
    TDateTime Now = SysUtils::Now();
    AnsiString ExeDir;
    AnsiString ConnectionString;
    int WindowWidth = 0, WindowHeight = 0, ScreenWidth = 0, ScreenHeight = 0;
    // The date of the build before this one, when the settings held a valid one; a build on another
    // day is the day's first (its birthdays are mailed).
    bool HasPreviousBuild = false;
    TDateTime PreviousBuild;
    bool AnnouncePending = false;
    bool MailOnBirthday = false;
    // Why the settings could not be read or stored; told with the page's problems.
    AnsiString SettingsFailure;
    // The program's quote of the day, which lasts from build to build (null: the build draws its own).
    Gemeinsam::TQuoteOfTheDay* Quotes = nullptr;
};

struct PageResult {
    // The whole page, each line ended by CR LF; empty when there is none to show.
    std::string Page;
    // Why the page is missing or incomplete, for the user (German), and the technical words behind
    // a failure, for the log only.
    std::vector<AnsiString> Problems;
    AnsiString Detail;
    // A template the design needs is missing: the user is told so, and the program ends with this
    // code (-1: none missing). Nothing else of the result counts then.
    int TemplatesMissingExitCode = -1;
    // Today has an appointment with an alarm.
    bool AlarmsToday = false;
    // Today's appointments to be spoken ("" for none), and the addresses of today's birthday mails.
    AnsiString Announcement;
    std::vector<AnsiString> BirthdayAddresses;
    // The page of the request's user was built from the data as it is now: another program's
    // request for a new page of that user is served, and is to be cleared.
    bool RefreshServed = false;
    // Progress texts of the splash screen and lines for the debug log, in their order.
    std::vector<AnsiString> SplashTexts;
    std::vector<AnsiString> LogLines;
    // Another program held the database: nothing was read, and the request is to be made again once
    // the lock has ended.
    bool DatabaseLocked = false;
    // The view block as the build left it (settings taken, first day moved), and whether the build
    // got that far.
    ViewParameters View;
    bool ViewBuilt = false;
};

// Takes the settings into Request as a build takes them: the value as stored, and the date of the
// previous build (today's is stored in its place), and the program's quote of the day; the page's
// colours of a day and its design are written once. Why they could not be read or stored goes to
// Request.SettingsFailure; SettingsRead says they were read.
void TakeSettings(PageRequest& Request, TSettings& Settings);

// The message for a design whose templates are missing.
inline constexpr const char* TemplatesMissingMessage = "Eine oder mehrere der Vorlagen wurden nicht gefunden";
