#pragma once
// A temporary program folder with a design, a registry of its own, a real SQLite database and a
// fake main window, for the page builder and its tag handlers.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ADODB.h"
#include "BuildCalendar.h"
#include "CalendarHost.h"
#include "Failures.h"
#include "Feiertage.h"
#include "Gemeinsam.h"
#include "PageRequest.h"
#include "Registry.h"
#include "Settings.h"
#include "TarvolinDaten.h"
#include "TempDir.h"
#include "UserTable.h"

namespace caltest {

inline TDateTime D(Word y, Word m, Word d, double hours = 0) {
    return TDateTime(double(SysUtils::EncodeDate(y, m, d)) + hours / 24.0);
}

// What a page build's module asks while it expands a page (for the module's own tests), and what
// the builds' results told: the fixture plays the program that makes each request and takes each
// result, with values of its own in place of a window.
class FakeHost : public ICalendarHost {
public:
    AnsiString exeDir, connectionString, user = "anna";
    int width = 800, height = 600, screenWidth = 1024, screenHeight = 768;
    // Pages built; the user's problems of each build (a missing template's message among them);
    // refresh requests served; splash texts, announcements, birthday addresses.
    std::vector<std::string> messages, pages, commands, splash, announcements, mails;
    // Each build's technical words behind a failure ("" for none).
    std::vector<std::string> details;
    // The exit codes of builds whose templates were missing.
    std::vector<int> closeRequests;
    // The view block each request starts from, and what the last build left of it.
    ViewParameters main;
    // The request of the last build.
    PageRequest lastRequest;
    std::atomic<bool> alarms{false}, announcePending{false}, mailOnBirthday{false};
    TFeiertage feiertage{nullptr};
    std::mutex logMutex;
    std::string log;

    AnsiString ExeDir() const override { return exeDir; }
    AnsiString ConnectionString() const override { return connectionString; }
    void SetSplashStatus(const AnsiString& Text) override { splash.push_back(Text); }
    void SetAnnouncementText(const AnsiString& Text) override { announcements.push_back(Text); }
    void SendBirthdayMail(const AnsiString& Address) override { mails.push_back(Address); }
    void WriteDebugLog(const AnsiString& Text) override {
        std::lock_guard<std::mutex> lock(logMutex);
        log += Text;
    }
    void SetAlarmsPresent(bool Value) override { alarms = Value; }
    bool AnnouncePending() override { return announcePending; }
    bool MailOnBirthday() override { return mailOnBirthday; }
    TFeiertage* Feiertage1() override { return &feiertage; }
};

// Templates of a small design: every view tag of the page shows up in the text.
struct Design {
    std::string haupt = "<html><body font=\"<#FONT>\" size=\"<#FONTSIZE>\" bg=\"<#BGCOLOR>\">\n"
                        "<div x=<#TRVX> y=<#TRVY> w=<#TRVW> h=<#TRVH>><#KW> <#DATUM></div>\n"
                        "<#TARVOLIN>\n</body></html>\n";
    std::string monat = "MONAT <#MONTH>";
    std::string tag = "<#DAY>";
    std::string woche = "WOCHE <#KW>";
    std::string xtage = "XTAGE <#KW>";
    std::string xtagetag = "<#DAY>";
};

class CalendarTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedEnv> registryEnv;
    FakeHost host;

    void SetUp() override;
    void TearDown() override;

    // Writes the templates into "Vorlagen" of the program folder (empty texts are left out).
    void WriteDesign(const Design& design, const std::string& folder = "Vorlagen");
    // Runs a statement on the test database.
    void Sql(const std::string& statement);
    // Runs a statement with SQLite itself, as another program writes the shared database: without
    // the bound this program puts on the size of a value.
    void SqlAsAnotherProgram(const std::string& statement);
    // The first column of the first row of a query, as text.
    std::string Query(const std::string& statement);
    void AddAppointment(TDateTime start, TDateTime end, const std::string& subject, const std::string& notes = "",
                        int terminart = 0, int alarm = 0, const std::string& user = "anna",
                        const std::string& addressNr = "");
    void SetSetting(const std::string& name, int value);
    void SetSetting(const std::string& name, const std::string& value);
    bool HasSetting(const std::string& name);
    int IntSetting(const std::string& name);
    std::string StringSetting(const std::string& name);

    // The program's quote of the day, which page builds share.
    static Gemeinsam::TQuoteOfTheDay& Quotes() { return TSettings::Program().QuoteOfTheDay(); }
    // The settings as the registry holds them now, as a page request would carry them; a module
    // made here reads them, and the tag handlers read them again at each call.
    TSettingsValue settings;
    const TSettingsValue& StoredSettings() { return settings = TSettings::Read(); }

    // The request for a page of date as the program makes it: the stored settings, the host's user,
    // folders and sizes.
    PageRequest Request(TDateTime date);
    // Builds one page on a builder thread from a request made here, and notes its result in host.
    void Build(TDateTime date, int viewMode = -1);
    // Notes what a build's result tells in host, as the program takes it.
    void Take(const PageResult& result, const PageRequest& request);
    // What was told of the builds' problems, as the program keeps it.
    TToldOnce told;
    void Drain() {
        while (Classes::CheckSynchronize()) {
        }
    }
};

} // namespace caltest
