/*
 * Sets each calendar test up in a temporary program folder: the clock stands at 5 March 2007,
 * 14:00, the shared quote of the day starts fresh, settings go to a registry the environment
 * points into that folder, and an empty database gets the appointment, address and user tables.
 * Helpers write design templates, run SQL through the program's data layer or through SQLite
 * directly, and read or write values under one registry key. Build makes a request from the host's
 * values and the stored settings, runs a builder thread to its end, then Take files the result
 * into host as the program would, and Drain runs the queued synchronized calls.
 */
#include "CalendarFixture.h"

#include "EmptyDatabase.h"

namespace caltest {

void CalendarTest::SetUp() {
    Classes::SetMainThread();
    // A fixed clock keeps "today" and every date tag the same on each run; tests that need another
    // moment set their own clock.
    SysUtils::SetClock([] { return D(2007, 3, 5, 14); });
    // The quote of the day belongs to the program's settings and outlives a test, so its state and
    // random source are cleared before each one.
    Quotes().Reset();
    Quotes().SetRandom(nullptr);
    // Set before any registry access, so every TRegistry of the test lands in the temporary
    // folder; the unique_ptr holds it for the fixture's life.
    registryEnv = std::make_unique<testsupport::ScopedEnv>("ZORBELIN_REGISTRY", dir.file("registry"));
    std::filesystem::create_directories(dir.path() / "registry");
    host.exeDir = dir.str();
    // The database file must exist before the connection string below can open it.
    testsupport::CreateEmptyDatabase(dir.file("zorbelin.mde"));
    host.connectionString = "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=" + dir.file("zorbelin.mde") +
                            ";Mode=Share Deny None;Persist Security Info=False";
    // NOCASE on Benutzer makes the user match ignore letter case.
    Sql("CREATE TABLE termine (StartTime DATETIME, EndTime DATETIME, Subject TEXT, Notes LONGTEXT, "
        "Terminart INTEGER, Alarm INTEGER, Adressnummer INTEGER, Benutzer TEXT COLLATE NOCASE)");
    Sql("CREATE TABLE adressen (AdressenNr INTEGER PRIMARY KEY, EmailAdresse1 TEXT)");
    Sql("CREATE TABLE BenutzerEinstellungen (Benutzer TEXT COLLATE NOCASE PRIMARY KEY, "
        "NeedUpdate BOOLEAN DEFAULT 0)");
    // The default host user starts with a pending refresh request, which a served refresh in Take
    // clears.
    Sql("insert into BenutzerEinstellungen (Benutzer, NeedUpdate) values ('anna', true)");
    // Take carries this key over every build, so it stays 8 whatever the builds return.
    host.main.ColorKey = 8;
}

void CalendarTest::TearDown() {
    // Synchronized calls still queued from a build run here, while the clock and the quote's
    // random source are still the test's.
    Drain();
    SysUtils::ResetClock();
    Quotes().SetRandom(nullptr);
}

void CalendarTest::WriteDesign(const Design& design, const std::string& folder) {
    std::filesystem::create_directories(dir.path() / folder);
    const std::pair<const char*, const std::string*> files[] = {
        {"haupt.zbn", &design.haupt}, {"monat.zbn", &design.monat}, {"tag.zbn", &design.tag},
        {"woche.zbn", &design.woche}, {"xtage.zbn", &design.xtage}, {"xtagetag.zbn", &design.xtagetag}};
    // Only the non-empty texts become files, so a test can leave a template out by emptying its
    // string.
    for (const auto& [name, text] : files)
        if (!text->empty()) dir.write(folder + "/" + name, *text);
}

// Each statement opens its own connection, so nothing stays open between calls.
void CalendarTest::Sql(const std::string& statement) {
    TADOConnection connection(nullptr);
    connection.SetConnectionString(host.connectionString);
    connection.Open();
    connection.Execute(statement);
}

void CalendarTest::SqlAsAnotherProgram(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.file("zorbelin.mde").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it.
    const std::string why = error ? error : "";
    sqlite3_free(error);
    // The handle is closed before the result is checked, because a failing ASSERT returns from
    // this function at once.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

std::string CalendarTest::Query(const std::string& statement) {
    TADODataSet data(nullptr);
    data.SetConnectionString(host.connectionString);
    data.SetCommandText(statement);
    data.Open();
    return data.Eof() ? std::string("<none>") : data.Fields()->Fields(0)->AsString();
}

void CalendarTest::AddAppointment(TDateTime start, TDateTime end, const std::string& subject, const std::string& notes,
                                  int terminart, int alarm, const std::string& user, const std::string& addressNr) {
    auto text = [](const std::string& v) {
        // Single quotes are doubled for SQL: O'Brien becomes 'O''Brien'.
        return "'" + SysUtils::StringReplace(v, "'", "''", SysUtils::rfReplaceAll) + "'";
    };
    // SQL takes numbers with '.', whatever the process locale is.
    const std::string times =
        SysUtils::FloatToCText(double(start), 10, true) + ", " + SysUtils::FloatToCText(double(end), 10, true);
    Sql("insert into termine (StartTime, EndTime, Subject, Notes, Terminart, Alarm, Adressnummer, Benutzer) "
        "values (" +
        times + ", " + text(subject) + ", " + text(notes) + ", " + std::to_string(terminart) + ", " +
        std::to_string(alarm) + ", " + (addressNr.empty() ? std::string("NULL") : addressNr) + ", " + text(user) + ")");
}

namespace {
const char* const kKey = "\\Software\\Hallowerk\\Zorbelin\\Tarvolin";
}

void CalendarTest::SetSetting(const std::string& name, int value) {
    TRegistry reg;
    // The true argument creates the key when it is missing, so the first write works on an empty
    // registry.
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger(name, value);
}

void CalendarTest::SetSetting(const std::string& name, const std::string& value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(name, value);
}

bool CalendarTest::HasSetting(const std::string& name) {
    TRegistry reg;
    // A missing key counts as a missing value.
    return reg.OpenKey(kKey, false) && reg.ValueExists(name);
}

int CalendarTest::IntSetting(const std::string& name) {
    TRegistry reg;
    reg.OpenKey(kKey, false);
    return reg.ReadInteger(name);
}

std::string CalendarTest::StringSetting(const std::string& name) {
    TRegistry reg;
    reg.OpenKey(kKey, false);
    return reg.ReadString(name);
}

// The view starts from host.main with both its calendar and start date moved to date, so Take's
// result of one build feeds the next request.
PageRequest CalendarTest::Request(TDateTime date) {
    PageRequest r;
    r.View = host.main;
    r.View.CalendarDate = date;
    r.View.StartDate = date;
    r.User = host.user;
    r.ExeDir = host.exeDir;
    r.ConnectionString = host.connectionString;
    r.WindowWidth = host.width;
    r.WindowHeight = host.height;
    r.ScreenWidth = host.screenWidth;
    r.ScreenHeight = host.screenHeight;
    r.AnnouncePending = host.announcePending;
    r.MailOnBirthday = host.mailOnBirthday;
    TakeSettings(r, TSettings::Program());
    return r;
}

void CalendarTest::Build(TDateTime date, int viewMode) {
    // A negative viewMode leaves the stored view setting as it is.
    if (viewMode >= 0) SetSetting("VORLAGE", viewMode);
    BuildTarvolan builder(true);
    builder.Request = Request(date);
    builder.SetPriority(tpHighest);
    builder.Resume();
    // WaitFor blocks until the thread finishes, so Result is complete before Take reads it.
    builder.WaitFor();
    Take(builder.Result, builder.Request);
    Drain();
}

void CalendarTest::Take(const PageResult& result, const PageRequest& request) {
    host.lastRequest = request;
    for (const AnsiString& text : result.SplashTexts) host.splash.push_back(text);
    for (const AnsiString& line : result.LogLines) host.WriteDebugLog(line);
    if (result.TemplatesMissingExitCode >= 0) {
        host.messages.push_back(TemplatesMissingMessage);
        host.closeRequests.push_back(result.TemplatesMissingExitCode);
        // A missing template ends the handling here: no page, alarms, mails or detail are noted
        // for that build.
        return;
    }
    if (result.AlarmsToday) host.alarms = true;
    if (!result.Announcement.empty()) host.announcements.push_back(result.Announcement);
    for (const AnsiString& address : result.BirthdayAddresses) host.mails.push_back(address);
    if (!result.Page.empty()) host.pages.push_back(result.Page);
    if (result.RefreshServed) {
        host.commands.push_back("refresh served: " + request.User);
        TADOConnection connection(nullptr);
        connection.SetConnectionString(host.connectionString);
        connection.Open();
        // The refresh request is cleared with the same user name the request carried.
        UserTable::ClearRefreshRequest(&connection, request.User);
    }
    std::vector<AnsiString> problems = result.Problems;
    if (!request.SettingsFailure.empty()) problems.push_back(request.SettingsFailure);
    // A message is added only when the joined problems differ from what was told before, so one
    // failure repeated over builds is told once.
    if (told.Changed(JoinProblems(problems))) host.messages.push_back(JoinProblems(problems));
    host.details.push_back(result.Detail);
    // A build without a view leaves host.main as it was.
    if (!result.ViewBuilt) return;
    const TColor key = host.main.ColorKey;
    const TDateTime asked = host.main.CalendarDate;
    // The built view replaces the host's, but the color key and the date that was asked for are
    // put back.
    host.main = result.View;
    host.main.ColorKey = key;
    host.main.CalendarDate = asked;
}

} // namespace caltest
