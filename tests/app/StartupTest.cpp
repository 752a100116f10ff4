// Start-up of the main window: the connection string, where the database is found, the debug log
// and the greeting.
#include "AppFixture.h"
#include "ExtCtrls.h"
#include "FileLocks.h"
#include "FileRights.h"
#include "HeldLock.h"
#include "NotStoredReports.h"
#include "SessionMessages.h"
#include "Splash1.h"
#include "StrangeFiles.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared so the spawner further down can hand the test's own environment on to the program,
// behind the variables a test adds.
extern char** environ;

using namespace apptest;

namespace {
// Settings key under which the program keeps DBPATH and BENUTZER; every ReadUserString and
// WriteUserString call here addresses values through it.
const char* const kZorbelin = "\\Software\\Hallowerk\\Zorbelin";
// Sub key of the one above; it holds the greeting texts and the stored window position values read
// back in the last test.
const char* const kTarvolin = "\\Software\\Hallowerk\\Zorbelin\\Tarvolin";
// The question shown when no database folder is found. Several tests compare whole dialog texts
// against it, so it has to match the program's text exactly.
const char* const kNotFound =
    "Die Datenbank wurde nicht gefunden!\n Wählen Sie bitte den Pfad, in welchem sich die Datei \"zorbelin.mde\" "
    "befindet.";
} // namespace

// The whole string is compared, so any setting added, dropped or reordered fails here, as does a
// semicolon after the last one.
TEST(ConnectionString, IsTheJetStringWithTheFolderAndNoClosingSemicolon) {
    // The folder is used as given: "/srv/zb/" already ends in its delimiter and the fixed file
    // name is appended directly, giving "/srv/zb/zorbelin.mde" as Data Source.
    EXPECT_EQ(ZorbelinConnectionString("/srv/zb/"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=/srv/zb/zorbelin.mde;"
              "Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
              "Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=4;"
              "Jet OLEDB:Database Locking Mode=0;Jet OLEDB:Global Partial Bulk Ops=2;"
              "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";"
              "Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;"
              "Jet OLEDB:Don't Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica Repair=False;"
              "Jet OLEDB:SFP=False");
}

// Checks that the data layer parses the same string back into keys, so values holding quotes and
// spaces must survive between the semicolons.
TEST(ConnectionString, NamesTheDatabaseFileToTheDataLayer) {
    TADOConnection connection(nullptr);
    connection.SetConnectionString(ZorbelinConnectionString("/srv/zb/"));
    // Data Source is the folder plus the fixed file name; the engine type comes back as the text
    // "4".
    EXPECT_EQ(connection.ConnectionStringValue("Data Source"), "/srv/zb/zorbelin.mde");
    EXPECT_EQ(connection.ConnectionStringValue("Jet OLEDB:Engine Type"), "4");
}

// No set-up of its own: each test lays out its folders and settings, while dialogs records the
// questions the start asks and presses answers them in order.
class DatabaseFolder : public AppTest {};

TEST_F(DatabaseFolder, UserFolderWithoutDelimiterGetsOneAndIsWrittenBack) {
    // LayOutDatabase returns the folder with a trailing delimiter, so cutting one character gives
    // the form a user might type, e.g. ".../zb/" becomes ".../zb".
    const std::string folder = LayOutDatabase("zb");
    TProgram form;
    const std::string withoutDelimiter = folder.substr(0, folder.size() - 1);
    // ConnectDatabase adds the delimiter back: both the folder it keeps and the DBPATH it writes
    // to the user's settings carry it, and no question is asked.
    EXPECT_TRUE(form.Startup().ConnectDatabase(withoutDelimiter));
    EXPECT_EQ(form.Startup().DatabaseFolder(), folder);
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), folder);
    EXPECT_TRUE(dialogs.empty());
}

// The machine-wide folder is stored without its delimiter; with an empty user folder passed in,
// the start falls back to it and writes the normalised form into the user's settings.
TEST_F(DatabaseFolder, MachineFolderServesWhenTheUserHasNoneAndIsNormalised) {
    const std::string folder = LayOutDatabase("machine");
    WriteMachineDbPath(folder.substr(0, folder.size() - 1));
    TProgram form;
    EXPECT_TRUE(form.Startup().ConnectDatabase(""));
    EXPECT_EQ(form.Startup().DatabaseFolder(), folder);
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), folder);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(DatabaseFolder, MachineSettingsAreOnlyRead) {
    const std::string folder = LayOutDatabase("zb");
    TProgram form;
    // A folder that holds the database comes back unchanged from ResolveDatabasePath.
    EXPECT_EQ(form.Startup().ResolveDatabasePath(folder), folder);
    // Settings live as .reg files under the test folder's registry directory; looking at the
    // machine settings must not create the machine's file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "registry" / "HKEY_LOCAL_MACHINE.reg"));
}

// Both folders hold a database; the user's folder passed in is returned and the machine's one is
// not taken.
TEST_F(DatabaseFolder, UserFolderWinsOverTheMachineFolder) {
    const std::string user = LayOutDatabase("user");
    WriteMachineDbPath(LayOutDatabase("machine"));
    TProgram form;
    EXPECT_EQ(form.Startup().ResolveDatabasePath(user), user);
}

TEST_F(DatabaseFolder, NothingFoundAndNoTakesTheFolderBesideTheProgram) {
    // "program/DB" is the DB folder beside the program; with no folder given and "Nein" answered,
    // the start takes it.
    const std::string beside = LayOutDatabase("program/DB");
    // One entry per dialog, in the order the start opens them; each entry is the button pressed.
    presses = {"Nein"};
    TProgram form;
    EXPECT_TRUE(form.Startup().ConnectDatabase(""));
    EXPECT_EQ(form.Startup().DatabaseFolder(), beside);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, kNotFound);
    // The question offers exactly "Ja" and "Nein", in that order.
    EXPECT_EQ(dialogs[0].buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), beside);
}

// Neither the stored folder nor the folder beside the program holds a database.
TEST_F(DatabaseFolder, NothingAnywhereKeepsTheUsersSettingAndSaysSo) {
    WriteUserString(kZorbelin, "DBPATH", "/media/stick/zb/");
    presses = {"Nein", "OK"};
    TProgram form;
    // An empty result means no database was found: "Nein" goes to the question, "OK" to the notice
    // that the named database does not exist.
    EXPECT_EQ(form.Startup().ResolveDatabasePath("/media/stick/zb/"), "");
    ASSERT_EQ(dialogs.size(), 2u);
    // This notice names a missing database only because the user had one stored; the cancel test
    // below shows it is absent otherwise.
    EXPECT_EQ(dialogs[1].text, "Die angegebene Datenbank existiert nicht!");
    // The stick is only unplugged: its folder must still be there next time.
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), "/media/stick/zb/");
}

TEST_F(DatabaseFolder, YesLetsTheUserChooseTheFile) {
    const std::string chosen = LayOutDatabase("elsewhere");
    // "Ja" opens the chooser and "Öffnen" accepts chosenFile; the folder of the chosen file, with
    // its delimiter, becomes the database folder and is stored.
    presses = {"Ja", "Öffnen"};
    chosenFile = chosen + "zorbelin.mde";
    TProgram form;
    EXPECT_TRUE(form.Startup().ConnectDatabase(""));
    EXPECT_EQ(form.Startup().DatabaseFolder(), chosen);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].text, "Datenbank wählen");
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), chosen);
}

TEST_F(DatabaseFolder, TheChooserOpensWhereTheDatabaseWasLookedForElseBesideTheProgram) {
    // "leer" exists but holds only a text file; "gone" is never created, so the two lookups show
    // both cases of where the chooser opens.
    dir.write("leer/notiz.txt", "");
    // Each time: the question, the chooser cancelled, the question again, no sample beside the program.
    presses = {"Ja", "Abbrechen", "Nein", "OK", "Ja", "Abbrechen", "Nein", "OK"};
    TProgram form;
    EXPECT_EQ(form.Startup().ResolveDatabasePath(dir.str() + "leer/"), "");
    EXPECT_EQ(form.Startup().ResolveDatabasePath(dir.str() + "gone/"), "");
    // Four dialogs per lookup (question, chooser, question, notice), so indices 1 and 5 are the
    // two choosers.
    ASSERT_EQ(dialogs.size(), 8u);
    EXPECT_EQ(dialogs[1].text, "Datenbank wählen");
    EXPECT_EQ(dialogs[5].text, "Datenbank wählen");
    std::error_code ec;
    // equivalent compares the files the paths name, so a trailing delimiter or a link on either
    // side does not matter; with ec given, a missing path yields false instead of throwing.
    EXPECT_TRUE(std::filesystem::equivalent(dialogs[1].directory, dir.file("leer"), ec)) << dialogs[1].directory;
    // "gone" does not exist, so the chooser falls back to the program's own folder.
    EXPECT_TRUE(std::filesystem::equivalent(dialogs[5].directory, ProgramFolder(), ec)) << dialogs[5].directory;
}

TEST_F(DatabaseFolder, CancelledChoiceGoesBackToTheQuestionWithoutClaims) {
    const std::string beside = LayOutDatabase("program/DB");
    // After "Abbrechen" the question comes back instead of a notice about some database; "Nein"
    // then takes the folder beside the program.
    presses = {"Ja", "Abbrechen", "Nein"};
    TProgram form;
    EXPECT_TRUE(form.Startup().ConnectDatabase(""));
    EXPECT_EQ(form.Startup().DatabaseFolder(), beside);
    std::vector<std::string> texts;
    for (const Answer& a : dialogs) texts.push_back(a.text);
    // The user named no database: nothing is said about one.
    EXPECT_EQ(texts, (std::vector<std::string>{kNotFound, "Datenbank wählen", kNotFound}));
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), beside);
}

TEST_F(DatabaseFolder, StartWithoutAnyDatabaseEndsWithCodeOne) {
    // "Nein" to the question, then two "OK"s, the last one for the connection failure checked
    // below; Start then sets ExitCode to 1.
    presses = {"Nein", "OK", "OK"};
    TProgram form;
    form.Start();
    EXPECT_EQ(form.Startup().ExitCode, 1);
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[2].text, "Leider konnte keine Verbindung zur Datenbank hergestellt werden");
    EXPECT_FALSE(form.ADOConnection1->Connected());
    // The browser is never made, so no page is built after a failed start.
    EXPECT_EQ(form.Window().WebBrowser, nullptr);
}

TEST_F(DatabaseFolder, ABrokenDatabaseIsExplainedNeverRememberedAndLeadsBackToTheQuestion) {
    // An empty file under the database's name; the stored DBPATH points at its folder.
    dir.write("broken/zorbelin.mde", "");
    const std::string broken = dir.str() + "broken/";
    WriteUserString(kZorbelin, "DBPATH", broken);
    const std::string beside = LayOutDatabase("program/DB");
    // "OK" to the explanation of the broken file, "Nein" to the question that follows, which leads
    // to the database beside the program.
    presses = {"OK", "Nein"};
    TProgram form;
    EXPECT_TRUE(form.Startup().ConnectDatabase(broken));
    ASSERT_EQ(dialogs.size(), 2u);
    // rfind from position 0 tests only for a prefix, so the message may go on after the two lines
    // checked.
    EXPECT_EQ(dialogs[0].text.rfind("Leider konnte keine Verbindung zur Datenbank hergestellt werden\n"
                                    "Die Datenbankdatei ist leer (0 Byte) und keine Datenbank.",
                                    0),
              0u)
        << dialogs[0].text;
    EXPECT_EQ(dialogs[1].text, kNotFound);
    // The connection that stands at the end is the one to the folder beside the program, and that
    // folder replaces the broken one in the settings.
    EXPECT_TRUE(form.ADOConnection1->Connected());
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), beside);
    // The empty file stays empty and nothing else is created beside it: its folder holds exactly
    // one entry.
    EXPECT_EQ(dir.read("broken/zorbelin.mde"), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "broken"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(DatabaseFolder, WhenNoOfferedDatabaseOpensNothingIsRememberedAndTheStartEnds) {
    // Both databases are unusable: the stored file is empty, the sample beside the program holds
    // text that is no database.
    dir.write("broken/zorbelin.mde", "");
    const std::string broken = dir.str() + "broken/";
    WriteUserString(kZorbelin, "DBPATH", broken);
    dir.write("program/DB/zorbelin.mde", "kein SQLite");
    // Broken; the question; the sample, broken too; the question again; the sample once more.
    presses = {"OK", "Nein", "OK", "Nein", "OK"};
    TProgram form;
    form.Start();
    EXPECT_EQ(form.Startup().ExitCode, 1);
    // Five dialogs in the order of the presses; index 2 explains why the sample failed and names
    // its file.
    ASSERT_EQ(dialogs.size(), 5u);
    // In German throughout, with the file the user has to look at.
    EXPECT_EQ(dialogs[2].text,
              "Leider konnte keine Verbindung zur Datenbank hergestellt werden\nDie Datenbankdatei ist "
              "keine Datenbank oder beschädigt. (Die Datei \"" +
                  dir.str() + "program/DB/zorbelin.mde\" ist keine Datenbank.)");
    EXPECT_EQ(dialogs[3].text, kNotFound);
    EXPECT_EQ(dialogs[4].text, "Leider konnte keine Verbindung zur Datenbank hergestellt werden");
    // No offered database opened, so the stored folder is kept for the next start.
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), broken);
    // The first cause, the empty file, reaches the debug log in the test's TEMP folder even though
    // the start ended.
    EXPECT_NE(dir.read("temp/tarvolindebug.log").find("Die Datenbankdatei ist leer"), std::string::npos);
}

TEST_F(DatabaseFolder, ADamagedSettingsFileKeepsTheDatabaseFolderAndTellsTheUserOnce) {
    const std::string folder = LayOutDatabase("zb");
    // The file breaks off inside a quoted value with no closing quote or newline, while the DBPATH
    // line before it is whole.
    dir.write("registry/HKEY_CURRENT_USER.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin]\n\"DBPATH\"=\"" + folder +
                  "\"\n\"BENUTZER\"=\"an");
    TProgram form;
    const std::string path = ReadUserString(kZorbelin, "DBPATH");
    EXPECT_EQ(path, folder);
    EXPECT_TRUE(form.Startup().ConnectDatabase(path));
    // "<missing>" is what ReadUserString gives for an absent value, so the cut-off BENUTZER line
    // was dropped rather than kept in part.
    EXPECT_EQ(ReadUserString(kZorbelin, "BENUTZER"), "<missing>");
    ASSERT_EQ(dialogs.size(), 1u);
    // The message names the file and the line at which reading failed; only its start is compared.
    EXPECT_EQ(dialogs[0].text.rfind("Die Einstellungsdatei \"" + dir.file("registry/HKEY_CURRENT_USER.reg") +
                                        "\" enthielt unlesbare Zeilen (Zeile 5).",
                                    0),
              0u)
        << dialogs[0].text;
}

TEST_F(DatabaseFolder, OneForeignByteInTheSettingsGarblesNoOtherValueAndTheFileIsKeptBeforeItChanges) {
    // A folder name with a non-ASCII character, written as UTF-8, sits beside a BENUTZER value
    // holding one byte that is not valid UTF-8.
    const std::string folder = LayOutDatabase("Büro");
    const std::string file = dir.file("registry/HKEY_CURRENT_USER.reg");
    const std::string original = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin]\n\"DBPATH\"=\"" +
                                 folder + "\"\n\"BENUTZER\"=\"J\xFCrgen\"\n";
    dir.write("registry/HKEY_CURRENT_USER.reg", original);
    TProgram form;
    const std::string path = ReadUserString(kZorbelin, "DBPATH");
    EXPECT_EQ(path, folder);
    // Connecting writes the settings: the other values stay as they were, the foreign one is UTF-8 now.
    EXPECT_TRUE(form.Startup().ConnectDatabase(path));
    // The foreign value now reads back in UTF-8, and DBPATH with its UTF-8 folder name is
    // untouched by the conversion.
    EXPECT_EQ(ReadUserString(kZorbelin, "BENUTZER"), "Jürgen");
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), folder);
    // The file on disk holds the converted value, not only the settings in memory.
    EXPECT_NE(dir.read("registry/HKEY_CURRENT_USER.reg").find("\"BENUTZER\"=\"Jürgen\"\n"), std::string::npos);
    ASSERT_EQ(dialogs.size(), 1u);
    // The message ends with the copy's path in quotes; the text after the last "unter \"" (7
    // characters) is that path plus two closing characters.
    const std::string aside = dialogs[0].text.substr(dialogs[0].text.rfind("unter \"") + 7);
    // The whole message is rebuilt around that tail, so only the copy's name is left free.
    EXPECT_EQ(dialogs[0].text,
              "Die Einstellungsdatei \"" + file +
                  "\" enthielt Werte, die kein UTF-8 waren (Zeile 5); "
                  "sie wurden als Windows-1252 gelesen und als UTF-8 gespeichert. Die Datei, wie sie war, "
                  "liegt unter \"" +
                  aside);
    ASSERT_GE(aside.size(), 2u);
    // The path, minus its two closing characters, is made relative to the test folder so dir.read
    // can open it; its bytes must equal the file before the write.
    EXPECT_EQ(dir.read(std::filesystem::relative(aside.substr(0, aside.size() - 2), dir.path()).string()), original);
}

TEST_F(DatabaseFolder, ASettingAnotherProgramKeepsLockedIsReadAtOnceAndToldOnlyWhenItCannotBeStored) {
    const std::string folder = LayOutDatabase("zb");
    const std::string file = dir.file("registry/HKEY_CURRENT_USER.reg");
    // The test moves this clock on with Advance, so the write limit passes without real waiting.
    testsupport::PendingClock clock;
    TProgram form;
    // The lock file beside the settings is taken with flock, as another program would, before the
    // connect tries to write.
    auto other = testsupport::HeldLock::Flock(file + ".lock");
    ASSERT_TRUE(other.Held());
    // The connect succeeds and DBPATH reads back at once, though the write to disk is still
    // waiting for the lock.
    EXPECT_TRUE(form.Startup().ConnectDatabase(folder));
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), folder);
    // The file on disk still lacks DBPATH while the lock is held.
    EXPECT_EQ(dir.read("registry/HKEY_CURRENT_USER.reg").find("DBPATH"), std::string::npos);
    // Held up past the minute, the change is given up and told once.
    clock.Advance(PendingWrites::Limit);
    EXPECT_TRUE(testsupport::SleepUntil([&] {
        Application->ProcessMessages();
        return !dialogs.empty();
    }));
    // Exactly one notice, naming the value that was not stored.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "Die Einstellungsdatei \"" + file +
                                   "\" ist seit über einer Minute von einem anderen "
                                   "Programm gesperrt. Nicht gespeichert wurde: \"DBPATH\".");
    // Still held up at the end, it goes to the debug log.
    EXPECT_TRUE(form.Startup().ConnectDatabase(folder));
    // Calling OnClose directly runs the end of the program's window; caHide is only the value
    // passed in.
    TCloseAction action = caHide;
    form.Window().OnClose(&form.Window(), action);
    Application->ProcessMessages();
    // No second dialog at the end: a write still held up then goes to the debug log instead.
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dir.read("temp/tarvolindebug.log")
                  .find("Die Einstellungsdatei \"" + file +
                        "\" war beim Beenden von "
                        "einem anderen Programm gesperrt. Nicht gespeichert wurde: \"DBPATH\""),
              std::string::npos)
        << dir.read("temp/tarvolindebug.log");
    // Even at the end the file never received DBPATH.
    EXPECT_EQ(dir.read("registry/HKEY_CURRENT_USER.reg").find("DBPATH"), std::string::npos);
}

TEST_F(DatabaseFolder, AReadOnlyDatabaseIsOnlyReadWithoutAMessageAndTheLogSaysSo) {
    // The design is laid out because Start goes on to build the page.
    LayOutDesign();
    const std::string folder = LayOutDatabase("readonly");
    WriteUserString(kZorbelin, "DBPATH", folder);
    WriteUserString(kZorbelin, "BENUTZER", "hans");
    {
        // Another program asked for a new page: each build would clear the request.
        TADOCommand c(nullptr);
        c.SetConnectionString(ZorbelinConnectionString(folder));
        // A row with NeedUpdate set asks for a rebuild; a build would clear it, which a read-only
        // database does not allow.
        c.SetCommandText("insert into BenutzerEinstellungen (Benutzer, NeedUpdate) values ('hans', 1)");
        c.Execute();
    }
    // 0555 leaves the folder readable and enterable for everyone but writable for no one, so
    // neither the database nor its folder can change.
    std::filesystem::permissions(dir.path() / "readonly", std::filesystem::perms(0555));
    {
        testsupport::ScopedUserFileRights user; // the main thread meets the folder as a user does
        TProgram form;
        form.Start();
        // -1 is what the starts in this file that reach the page leave; 1 marks a failed start and
        // 0 an end the user chose.
        EXPECT_EQ(form.Startup().ExitCode, -1);
        // The connection opened read-only rather than failing.
        EXPECT_TRUE(form.ADOConnection1->ReadOnly());
        ASSERT_TRUE(WaitUntil(
            [&] {
                return form.Window().WebBrowser && !form.Window().WebBrowser->Busy() &&
                       form.Window().WebBrowser->LocationURL().rfind("zorbelin://", 0) == 0;
            },
            60000));
        // The page shows the appointments, and the rebuild after the window settled comes too.
        EXPECT_TRUE(WaitUntil([&] { return form.BuildCount() >= 2 && !form.Frame().ResizeTimer->Enabled(); }));
        Application->ProcessMessages();
    }
    // Rights are given back before the checks, so the test folder can be removed even when a check
    // fails.
    std::filesystem::permissions(dir.path() / "readonly", std::filesystem::perms(0755));
    // The streamed text is only evaluated when the check fails, so dialogs[0] is read only when a
    // dialog exists.
    EXPECT_TRUE(dialogs.empty()) << dialogs[0].text;
    EXPECT_NE(dir.read("temp/tarvolindebug.log").find("kann nicht geändert werden; sie wird nur gelesen"),
              std::string::npos)
        << dir.read("temp/tarvolindebug.log");
    // Nothing was written beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "readonly"),
                            std::filesystem::directory_iterator()),
              1);
}

// A stored database that another program keeps locked, or whose folder is not there yet, at the start.
class DatabaseAway : public AppTest {
protected:
    // The end of the lock question after the database's path; tests build the full text as opening
    // words, path and this end.
    const std::string kLockQuestionEnd = "\" wird weiterhin von einem anderen Programm gesperrt.\nSoll Tarvolin "
                                         "weiter warten? (\"Nein\" beendet Tarvolin.)";
    // Runs on the events of the start's wait, every few milliseconds.
    TTimer watch{nullptr};

    // The design and a user are set because these tests run Start up to the page; each test lays
    // out its own database.
    void SetUp() override {
        AppTest::SetUp();
        LayOutDesign();
        WriteUserString(kZorbelin, "BENUTZER", "hans");
        // 20 ms keeps the watch checking often; it only fires while the event loop runs, which is
        // what these tests measure.
        watch.SetInterval(20);
    }
    void TearDown() override {
        // The watch is stopped first because its OnTimer handlers refer to locals of the test
        // body, which are gone by now.
        watch.SetEnabled(false);
        AppTest::TearDown();
    }
    // The window of the test, started with the splash the program starts with.
    TProgram* window = nullptr;
    std::string SplashText() const {
        // Empty when no window is set or its splash has gone, e.g. after the first page removed
        // it.
        return window && window->SplashScreen ? window->SplashScreen->Message->Caption() : std::string();
    }
    static bool PageShown(TProgram& form) {
        return WaitUntil(
            [&] {
                return form.Window().WebBrowser && !form.Window().WebBrowser->Busy() &&
                       form.Window().WebBrowser->LocationURL().rfind("zorbelin://", 0) == 0;
            },
            60000);
    }
};

TEST_F(DatabaseAway, ALockLongerThanTheStartOnceWaitedIsWaitedOutWithTheEventsRunning) {
    const std::string db = LayOutDatabase("zb");
    WriteUserString(kZorbelin, "DBPATH", db);
    // An exclusive lock on the database file, as another program would hold it, so the start
    // cannot open it.
    auto other = testsupport::HeldLock::ExclusiveDatabase(db + "zorbelin.mde");
    ASSERT_TRUE(other.Held());
    const auto taken = std::chrono::steady_clock::now();
    // The other program lets go once it has held the database longer than the five seconds the
    // start used to wait at most, and once the splash said why the start waits.
    bool saidWhy = false;
    // last and longestStill keep the largest gap between two watch ticks; a long gap would mean
    // the start blocked the event loop.
    std::optional<std::chrono::steady_clock::time_point> last;
    std::chrono::steady_clock::duration longestStill{};
    watch.OnTimer = [&](TObject*) {
        const auto now = std::chrono::steady_clock::now();
        // Gaps count only while the lock is held, i.e. while the start is waiting.
        if (other.Held() && last) longestStill = std::max(longestStill, now - *last);
        last = now;
        if (SplashText() == "Datenbank gesperrt, warte...") saidWhy = true;
        // Release needs both the message seen and more than six seconds held, so the wait outlasts
        // five seconds and its reason was shown.
        if (other.Held() && saidWhy && now - taken > std::chrono::seconds(6)) other.Release();
    };
    watch.SetEnabled(true);
    TProgram form(nullptr, new TSplashScreen(nullptr));
    window = &form;
    // Start returns only once the lock is gone and the start went on.
    form.Start();
    EXPECT_EQ(form.Startup().ExitCode, -1);
    EXPECT_TRUE(saidWhy);
    EXPECT_FALSE(other.Held());
    // The splash was repainted and the signals served all along: the events never stood still
    // for as long as the start once did.
    EXPECT_LT(longestStill, std::chrono::milliseconds(testsupport::ScaledBelow(1500, 4000)));
    EXPECT_EQ(form.Startup().DatabaseFolder(), db);
    EXPECT_TRUE(PageShown(form));
    for (const Answer& a : dialogs) ADD_FAILURE() << a.text;
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), db);
}

TEST_F(DatabaseAway, AStoredFolderThatAppearsAfterAWhileIsWaitedFor) {
    // The stored folder does not exist when the start begins.
    const std::string folder = dir.str() + "netz/zb/";
    WriteUserString(kZorbelin, "DBPATH", folder);
    // The network folder is mounted a second after the splash said the start waits for it.
    std::optional<std::chrono::steady_clock::time_point> saidWhy;
    watch.OnTimer = [&](TObject*) {
        // Records the first tick on which the splash shows the folder wait message.
        if (!saidWhy && SplashText() == "Warte auf den Datenbankordner...") saidWhy = std::chrono::steady_clock::now();
        // A second after that message the database is laid out under another name and renamed into
        // place, so the folder appears whole at once rather than file by file.
        if (saidWhy && !std::filesystem::exists(folder) &&
            std::chrono::steady_clock::now() - *saidWhy > std::chrono::seconds(1)) {
            LayOutDatabase("netz/eingehaengt");
            std::filesystem::rename(dir.path() / "netz" / "eingehaengt", dir.path() / "netz" / "zb");
        }
    };
    watch.SetEnabled(true);
    TProgram form(nullptr, new TSplashScreen(nullptr));
    window = &form;
    form.Start();
    EXPECT_EQ(form.Startup().ExitCode, -1);
    EXPECT_TRUE(saidWhy);
    // The folder waited for is taken, not the sample beside the program.
    EXPECT_EQ(form.Startup().DatabaseFolder(), folder);
    EXPECT_TRUE(PageShown(form));
    for (const Answer& a : dialogs) ADD_FAILURE() << a.text;
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), folder);
}

TEST_F(DatabaseAway, AFolderAwayPastTheLimitIsAskedAboutAndTheSampleTakenDoesNotReplaceIt) {
    const std::string beside = LayOutDatabase("program/DB");
    const std::string folder = dir.str() + "netz/zb/";
    WriteUserString(kZorbelin, "DBPATH", folder);
    // "Nein" to the question, so the sample beside the program is taken.
    presses = {"Nein"};
    TProgram form(nullptr, new TSplashScreen(nullptr));
    window = &form;
    // A 300 ms limit makes the start give up on the missing folder quickly; it is set before
    // ConnectDatabase, which uses it.
    form.Startup().DatabaseWaitLimit = std::chrono::milliseconds(300);
    EXPECT_TRUE(form.Startup().ConnectDatabase(folder));
    EXPECT_EQ(form.Startup().DatabaseFolder(), beside);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, kNotFound);
    // The sample serves this run, but the stored DBPATH still names the missing folder for the
    // next start.
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), folder);
}

TEST_F(DatabaseAway, ALockPastTheLimitAsksWhetherToWaitOnAndNeverClaimsNoConnection) {
    const std::string db = LayOutDatabase("zb");
    LayOutDatabase("program/DB");
    WriteUserString(kZorbelin, "DBPATH", db);
    auto other = testsupport::HeldLock::ExclusiveDatabase(db + "zorbelin.mde");
    ASSERT_TRUE(other.Held());
    // Wait on once, then end.
    presses = {"Ja", "Nein", "OK", "OK"};
    TProgram form(nullptr, new TSplashScreen(nullptr));
    window = &form;
    form.Startup().DatabaseWaitLimit = std::chrono::milliseconds(300);
    form.Start();
    // Ending from the lock question gives exit code 0 and terminates the application, unlike the
    // code 1 of a start that found nothing.
    EXPECT_EQ(form.Startup().ExitCode, 0);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(form.ADOConnection1->Connected());
    std::vector<std::string> texts;
    for (const Answer& a : dialogs) texts.push_back(a.text);
    const std::string question = "Die Datenbank \"" + db + "zorbelin.mde" + kLockQuestionEnd;
    // Only the lock question appears, twice: no message says there is no connection.
    EXPECT_EQ(texts, (std::vector<std::string>{question, question}));
    EXPECT_EQ(dialogs[0].buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), db);
}

// Something other than a file under the database's name: a pipe, a link to a device, a folder.
class NotAFile : public AppTest {
protected:
    // The same set-up as DatabaseAway, without its watch member.
    void SetUp() override {
        AppTest::SetUp();
        LayOutDesign();
        WriteUserString(kZorbelin, "BENUTZER", "hans");
    }

    // The start with DBPATH on a folder where Make put something in the database's place; the user
    // reads the message and takes the sample beside the program. What stands there is named at once.
    void Start(const std::function<bool(const std::string&)>& Make, const std::string& What) {
        // The "odd" folder exists, so the start has no folder to wait for.
        const std::string odd = dir.str() + "odd/";
        std::filesystem::create_directories(odd);
        // Make builds the odd thing at the database's path and returns whether it did.
        ASSERT_TRUE(Make(odd + "zorbelin.mde"));
        WriteUserString(kZorbelin, "DBPATH", odd);
        const std::string beside = LayOutDatabase("program/DB");
        presses = {"OK", "Nein"};
        TProgram form(nullptr, new TSplashScreen(nullptr));
        // With a 2-second limit a wait would show on the splash; waited must stay false because
        // the cause is known at once.
        form.Startup().DatabaseWaitLimit = std::chrono::milliseconds(2000);
        bool waited = false;
        TTimer watch(nullptr);
        watch.SetInterval(20);
        watch.OnTimer = [&](TObject*) {
            if (form.SplashScreen && form.SplashScreen->Message->Caption() == "Warte auf den Datenbankordner...")
                waited = true;
        };
        watch.SetEnabled(true);
        form.Start();
        watch.SetEnabled(false);
        EXPECT_EQ(form.Startup().ExitCode, -1);
        EXPECT_FALSE(waited);
        const std::string cause = "Die Datenbank \"" + odd + "zorbelin.mde\" ist keine Datei, sondern " + What + ".";
        std::vector<std::string> texts;
        for (const Answer& a : dialogs) texts.push_back(a.text);
        // The cause is named inside the connection failure, then the usual question leads to the
        // sample.
        EXPECT_EQ(texts, (std::vector<std::string>{
                             "Leider konnte keine Verbindung zur Datenbank hergestellt werden\n" + cause, kNotFound}));
        EXPECT_EQ(form.Startup().DatabaseFolder(), beside);
        // The connection points at the sample beside the program.
        EXPECT_EQ(form.ADOConnection1->ConnectionStringValue("Data Source"), beside + "zorbelin.mde");
        const std::string log = dir.read("temp/tarvolindebug.log");
        EXPECT_NE(log.find(cause), std::string::npos) << log;
        // The log names the cause but never says that the start waits.
        EXPECT_EQ(log.find("der Start wartet"), std::string::npos) << log;
        // What stood there is left as it was.
        struct stat st {};
        // lstat does not follow links, so this checks that the thing itself, not what it may point
        // to, is still there.
        EXPECT_EQ(lstat((odd + "zorbelin.mde").c_str(), &st), 0);
    }
};

TEST_F(NotAFile, APipeIsNamedAtOnceAndTheStartGoesOnAsForADatabaseThatDoesNotOpen) {
    // A FIFO has no writer here, so a start that opened it would block.
    Start(testsupport::MakeFifo, "eine Pipe (FIFO)");
}

TEST_F(NotAFile, ALinkToADeviceIsNamedAtOnceWithItsTarget) {
    // The message names the link's target.
    Start(testsupport::MakeZeroLink, "ein Verweis auf ein Gerät (\"/dev/zero\")");
}

TEST_F(NotAFile, AFolderOfThatNameIsNamedAtOnce) {
    // create_directory returns true only when it made the folder.
    Start([](const std::string& path) { return std::filesystem::create_directory(path); }, "ein Ordner");
}

class DebugLog : public AppTest {};

TEST_F(DebugLog, FirstWriteOfARunEmptiesTheFileLaterOnesAppendEachAsALine) {
    // "xyz" stands for a log left by an earlier run; the run's first write drops it.
    dir.write("temp/tarvolindebug.log", "xyz");
    TProgram form;
    form.WriteDebugLog("abc");
    // Each text gets its newline; the second write appends.
    EXPECT_EQ(dir.read("temp/tarvolindebug.log"), "abc\n");
    form.WriteDebugLog("def");
    EXPECT_EQ(dir.read("temp/tarvolindebug.log"), "abc\ndef\n");
}

// A cause that lasts (a settings folder that stays full, met at every tick) is written once while it
// says the same; each line ends with its newline, so the next one starts on its own.
TEST_F(DebugLog, ACauseThatLastsIsWrittenOnceUntilItSaysSomethingElse) {
    TProgram form;
    const std::string full = "LoadDesign - Fehler -> Die Datei \"/home/u/.config/zorbelin/HKEY_CURRENT_USER.reg\" kann "
                             "nicht geschrieben werden: auf dem Datenträger ist kein Platz mehr frei.";
    // Each cause is compared with its own last line, so 44 alternating writes still give only two
    // lines.
    for (int tick = 0; tick < 22; ++tick) {
        form.WriteDebugLog(full);
        // Another cause between the ticks keeps its own last line.
        form.WriteDebugLog("Benutzerprüfung: database is locked\n");
    }
    // Unlike the user-check line, this one makes full count as new again when it follows.
    form.WriteDebugLog("LoadDesign - Fehler -> Die Vorlage fehlt.");
    form.WriteDebugLog(full);
    // An empty text adds nothing, not even a newline.
    form.WriteDebugLog("");
    EXPECT_EQ(dir.read("temp/tarvolindebug.log"), full +
                                                      "\nBenutzerprüfung: database is locked\n"
                                                      "LoadDesign - Fehler -> Die Vorlage fehlt.\n" +
                                                      full + "\n");
}

TEST_F(DebugLog, AFailedFirstOpenStillMakesTheNextWriteAppend) {
    // With TEMP gone the first write fails.
    std::filesystem::remove_all(dir.path() / "temp");
    TProgram form;
    form.WriteDebugLog("lost");
    std::filesystem::create_directories(dir.path() / "temp");
    dir.write("temp/tarvolindebug.log", "old");
    form.WriteDebugLog("new");
    // "oldnew\n" shows no emptying: the run's one emptying counts as done even though its open
    // failed.
    EXPECT_EQ(dir.read("temp/tarvolindebug.log"), "oldnew\n");
}

TEST_F(DebugLog, IsTheUsersAloneAndNeverFollowsALinkOrTakesAnotherUsersFile) {
    TProgram form;
    form.WriteDebugLog("eins");
    const auto log = dir.path() / "temp" / "tarvolindebug.log";
    // The log is created with mode 0600, read and write for its owner only.
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A log someone made readable for all becomes private again with the next write.
    std::filesystem::permissions(log, std::filesystem::perms::all);
    // The next write sets 0600 again on a log opened for all.
    form.WriteDebugLog("zwei");
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Changing the rights does not touch the content or the append order.
    EXPECT_EQ(dir.read("temp/tarvolindebug.log"), "eins\nzwei\n");

    // A link put in its place is left alone, and so is the file it points to.
    std::filesystem::remove(log);
    dir.write("elsewhere.txt", "fremd");
    std::filesystem::create_symlink(dir.path() / "elsewhere.txt", log);
    // A second form starts a new run, whose first write would empty the file; the link standing at
    // the log's name must neither be followed nor replaced.
    TProgram second(nullptr);
    second.WriteDebugLog("drei");
    EXPECT_EQ(dir.read("elsewhere.txt"), "fremd");
    EXPECT_TRUE(std::filesystem::is_symlink(log));

    // Another user's file in its place is neither emptied nor written (only root can make one).
    if (geteuid() == 0) {
        std::filesystem::remove(log);
        dir.write("temp/tarvolindebug.log", "seins");
        ASSERT_EQ(chown(log.c_str(), 4242, 4242), 0);
        TProgram third(nullptr);
        third.WriteDebugLog("vier");
        // Neither emptied by the run's first write nor appended to.
        EXPECT_EQ(dir.read("temp/tarvolindebug.log"), "seins");
    }
}

TEST_F(DebugLog, FolderIsTempThenTmpdirThenTheUsersRuntimeFolderThenTmp) {
    // ScopedEnv sets each variable for this test and puts it back afterwards; TEMP is set by the
    // fixture to the test folder.
    testsupport::ScopedEnv tmpdir{"TMPDIR", "/var/tmpdir"};
    testsupport::ScopedEnv runtime{"XDG_RUNTIME_DIR", "/run/user/4242"};
    // Each unsetenv removes the next choice; every result ends in a delimiter, e.g. "/var/tmpdir"
    // becomes "/var/tmpdir/".
    EXPECT_EQ(TProgram().TempDir, dir.str() + "temp/");
    unsetenv("TEMP");
    EXPECT_EQ(TProgram().TempDir, "/var/tmpdir/");
    unsetenv("TMPDIR");
    EXPECT_EQ(TProgram().TempDir, "/run/user/4242/");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(TProgram().TempDir, "/tmp/");
}

class Greeting : public AppTest {};

TEST_F(Greeting, DependsOnTheHour) {
    WriteUserString(kTarvolin, "SPAgentHalloFrueh", "Guten Morgen");
    WriteUserString(kTarvolin, "SPAgentHalloMittag", "Mahlzeit");
    WriteUserString(kTarvolin, "SPAgentHallo", "Hallo|Guten Tag");
    WriteUserString(kTarvolin, "SPAgentHalloAbend", "Guten Abend");
    TProgram form;
    // Hours 2–11 give the morning text, 12 midday, 13–17 the day text, 19–23 the evening; 0, 1 and
    // 18 give "Hallo".
    const std::vector<std::pair<int, std::string>> expected = {{0, "Hallo"},
                                                               {1, "Hallo"},
                                                               {2, "Guten Morgen"},
                                                               {11, "Guten Morgen"},
                                                               {12, "Mahlzeit"},
                                                               {13, "Hallo|Guten Tag"},
                                                               {17, "Hallo|Guten Tag"},
                                                               {18, "Hallo"},
                                                               {19, "Guten Abend"},
                                                               {23, "Guten Abend"}};
    // The day text comes back as stored, bar included: no part of it is chosen.
    for (const auto& [hour, greeting] : expected)
        EXPECT_EQ(form.Character().Greeting(hour), greeting) << "hour " << hour;
}

TEST_F(Greeting, AMissingTextIsTheDialogsAndAnEmptyOneGivesHallo) {
    // Only the morning text is set, and it is empty, so hour 8 gives "Hallo"; unset midday and
    // evening texts give the dialog's defaults.
    WriteUserString(kTarvolin, "SPAgentHalloFrueh", "");
    TProgram form;
    EXPECT_EQ(form.Character().Greeting(8), "Hallo");
    EXPECT_EQ(form.Character().Greeting(12), "Mahlzeit");
    EXPECT_EQ(form.Character().Greeting(20), "Guten Abend");
}

TEST_F(Greeting, IsSpokenAtStartOnlyWhenTheCharacterIsThere) {
    LayOutDesign();
    WriteUserString(kZorbelin, "DBPATH", LayOutDatabase());
    WriteUserString(kTarvolin, "SPAgentHalloAbend", "Guten Abend");
    // 18:30 falls in hour 18, which gives "Hallo" even though an evening text is stored.
    now = D(2007, 3, 10, 18.5);
    // It comes once the first page has been shown.
    {
        // CountingForm records what the character says in spoken; agentInstalled marks the
        // character as present.
        CountingForm form;
        form.agentInstalled = true;
        form.Start();
        form.Window().Show();
        EXPECT_TRUE(WaitUntil([&] { return !form.spoken.empty(); }, 60000));
        EXPECT_EQ(form.spoken, (std::vector<std::string>{"Hallo"}));
    }
    // 20:00 would give the evening text, but this form has no character installed, so nothing may
    // be said even after the page shows.
    now = D(2007, 3, 10, 20);
    CountingForm form;
    form.Start();
    form.Window().Show();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return form.Window().WebBrowser && form.Window().WebBrowser->LocationURL().rfind("zorbelin://", 0) == 0 &&
                   !form.Window().WebBrowser->Busy();
        },
        60000));
    // Lets any greeting still queued arrive before checking that none came.
    Application->ProcessMessages();
    EXPECT_TRUE(form.spoken.empty());
}

// The greeting waits for the first page on screen; the day's appointments, ready with that page,
// wait for the greeting.
TEST_F(Greeting, ComesBeforeTheDaysAppointmentsAreAnnounced) {
    LayOutDesign();
    const std::string db = LayOutDatabase();
    WriteUserString(kZorbelin, "DBPATH", db);
    now = D(2007, 3, 10, 18.5);
    {
        TADOCommand c(nullptr);
        c.SetConnectionString(ZorbelinConnectionString(db));
        // An appointment at 19:00 on the same day, half an hour after the set time, with alarm
        // off.
        c.SetCommandText("insert into termine (StartTime, EndTime, Subject, Terminart, Alarm, Benutzer) values (" +
                         SysUtils::FloatToCText(double(D(2007, 3, 10, 19)), 10, true) + ", " +
                         SysUtils::FloatToCText(double(D(2007, 3, 10, 20)), 10, true) +
                         ", 'Abendessen', 0, 0, 'alle')");
        c.Execute();
    }
    CountingForm form;
    form.agentInstalled = true;
    form.Start();
    form.Window().Show();
    const auto said = [&](const std::string& text) {
        return std::find(form.spoken.begin(), form.spoken.end(), text) != form.spoken.end();
    };
    // Waits for the appointment's announcement, then requires the greeting to have come first.
    ASSERT_TRUE(WaitUntil([&] { return said("19:00 Uhr - Abendessen"); }, 60000));
    ASSERT_FALSE(form.spoken.empty());
    EXPECT_EQ(form.spoken.front(), "Hallo");
}

TEST(ProgramFolder, ReadmeNamesWhatTheBuildLaysBesideTheProgram) {
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The README item starting "- Program folder:" runs up to the next item; the names quoted
    // before "beside it", plus the binary, must equal the program folder's entries.
    const auto start = readme.find("- Program folder:");
    ASSERT_NE(start, std::string::npos);
    // For the last item find gives npos, and substr then takes the rest of the file.
    const std::string item = readme.substr(start, readme.find("\n- ", start + 1) - start);
    // The names in quotes up to "beside it", and the binary.
    const std::string listed = item.substr(0, item.find("beside it"));
    std::set<std::string> named{"tarvolin"};
    // Each pass takes an opening quote, finds its closing one and sets q to it, so the increment
    // starts after the pair; an unmatched quote fails the test.
    for (std::size_t q = listed.find('"'); q != std::string::npos; q = listed.find('"', q + 1)) {
        const std::size_t end = listed.find('"', q + 1);
        ASSERT_NE(end, std::string::npos);
        named.insert(listed.substr(q + 1, end - q - 1));
        q = end;
    }
    std::set<std::string> laid;
    for (const auto& entry : std::filesystem::directory_iterator(ZB_PROGRAM_DIR)) {
        const std::string name = entry.path().filename().string();
        // Written by the program when it runs, not by the build.
        if (SysUtils::SameText(name, "zorbelin.ini")) continue;
        laid.insert(name);
    }
    EXPECT_EQ(named, laid);
}

namespace {

// The program itself, started as the user starts it, with the test's settings and folders, and
// with Env added to its environment. What it traces of its steps goes into a file the test reads.
class RunningProgram {
public:
    // The added variables come first and the inherited ones after, so an added name precedes any
    // inherited one of the same name.
    RunningProgram(const std::string& traceFile, const std::vector<std::string>& env) : trace_(traceFile) {
        std::vector<std::string> vars = env;
        vars.push_back("ZORBELIN_TRACE=1");
        std::vector<char*> envp;
        // vars lives until the constructor ends, so the pointers data() gives stay valid while
        // posix_spawn reads them.
        for (auto& v : vars) envp.push_back(v.data());
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(nullptr);
        std::string program = ZB_TARVOLIN;
        // The program's path and no arguments.
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard error goes into the trace file, emptied first and readable only by
        // its owner.
        posix_spawn_file_actions_addopen(&actions, 2, trace_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed spawn leaves pid_ at -1, so Started reports false and the destructor does
        // nothing.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningProgram() {
        // A program that has not ended by now is killed and then reaped, so no child is left
        // behind.
        if (pid_ <= 0 || exited_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { kill(pid_, signal); }

    // Waits until the program traced Step; false when it ended or the time ran out first.
    bool WaitForStep(const std::string& step, int timeoutMs = 120000) {
        // Checks every 20 ms; the default of 120000 ms gives about 6000 checks.
        for (int waited = 0; waited <= timeoutMs; waited += 20) {
            if (Traced(step)) return true;
            // After the end the trace is read once more, since the last line may have been written
            // just before exiting.
            if (Ended()) return Traced(step);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool Traced(const std::string& step) const {
        std::ifstream in(trace_);
        for (std::string line; std::getline(in, line);)
            if (line.size() >= step.size() + 2 &&
                line.compare(line.size() - step.size() - 2, std::string::npos, "  " + step) == 0)
                return true;
        return false;
    }
    // The exit code, -2000 for an end by signal, -1000 while it still runs after the time.
    int WaitExit(int timeoutMs) {
        // Polls like WaitForStep; a program that ended before the call returns its code at the
        // first check.
        for (int waited = 0; waited <= timeoutMs; waited += 20) {
            if (Ended()) return status_;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1000;
    }

private:
    bool Ended() {
        if (exited_) return true;
        int status = 0;
        // WNOHANG makes waitpid return at once; only a return equal to pid_ means the child ended,
        // and its status is kept since it can be collected just once.
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        exited_ = true;
        // A normal exit gives its code, 0 to 255; any other end becomes -2000.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
        return true;
    }
    std::string trace_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

class WholeProgram : public AppTest {
protected:
    // The session's lock and message socket belong to this test alone.
    testsupport::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.str() + "runtime"};

    void SetUp() override {
        AppTest::SetUp();
        // The runtime folder gets owner-only rights before the program uses it for its session
        // lock and socket.
        std::filesystem::create_directories(dir.path() / "runtime");
        std::filesystem::permissions(dir.path() / "runtime", std::filesystem::perms::owner_all);
    }
    std::string Trace() const { return dir.file("trace.txt"); }
};

} // namespace

TEST_F(WholeProgram, AReminderDueWhileAMessageOfTheStartIsOpenComesAllTheSame) {
    // An appointment at 19:00 with its alarm on, for the user set in the settings below.
    const std::string db = LayOutDatabase();
    {
        TADOCommand c(nullptr);
        c.SetConnectionString(ZorbelinConnectionString(db));
        char when[40] = {};
        // to_chars writes the date number with a decimal point whatever the locale, and at most 39
        // characters, so the last byte of when stays zero and ends the string.
        std::to_chars(when, when + sizeof when - 1, double(D(2026, 3, 10, 19)), std::chars_format::fixed, 10);
        c.SetCommandText(std::string("insert into termine (Subject, StartTime, Benutzer, Alarm) values ('Zahnarzt', ") +
                         when + ", 'hans', 1)");
        c.Execute();
    }
    // A damaged line in the settings: the start has something to tell.
    dir.write("registry/HKEY_CURRENT_USER.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin]\n"
                                                "\"DBPATH\"=\"" +
                                                    db + "\"\n\"BENUTZER\"=\"hans\"\n\"Kaputt\"=\"ohne Ende");
    // The program's clock starts a quarter of a minute before the appointment, and nobody answers
    // the message.
    RunningProgram program(Trace(), {"ZORBELIN_CLOCK=2026-03-10 18:59:45"});
    ASSERT_TRUE(program.Started());
    // The reminder must come although nobody answered the message.
    EXPECT_TRUE(program.WaitForStep("reminder shown")) << dir.read("trace.txt");
    EXPECT_TRUE(program.WaitForStep("message shown")) << dir.read("trace.txt");
    program.Signal(SIGTERM);
    // SIGTERM with the message still open ends the program with code 0.
    EXPECT_EQ(program.WaitExit(60000), 0);
}

TEST_F(WholeProgram, TheEndOfTheSessionClosesTheDatabaseQuestionAndKeepsNothingOfIt) {
    // A first start: nothing says where the database is, so the program asks.
    RunningProgram program(Trace(), {});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForStep("message shown")) << dir.read("trace.txt");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(30000), 0) << dir.read("trace.txt");
    // Ending from the question stores no folder.
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), "<missing>");
    // Nor did it go on with the sample beside the program.
    EXPECT_FALSE(program.Traced("database open"));
}

TEST_F(WholeProgram, TheEndOfTheSessionEndsTheWaitForALockedDatabaseAndKeepsItsFolder) {
    const std::string db = LayOutDatabase();
    WriteUserString(kZorbelin, "DBPATH", db);
    // The lock stays held for the whole run, so the program can only end by giving up the wait.
    auto other = testsupport::HeldLock::ExclusiveDatabase(db + "zorbelin.mde");
    ASSERT_TRUE(other.Held());
    RunningProgram program(Trace(), {});
    ASSERT_TRUE(program.Started());
    // The Scaled waits grow on slow machines.
    ASSERT_TRUE(program.WaitForStep("database wait", testsupport::Scaled(30000))) << dir.read("trace.txt");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(testsupport::Scaled(10000)), 0) << dir.read("trace.txt");
    // The test's lock is still held: the program ended without the database.
    EXPECT_TRUE(other.Held());
    EXPECT_FALSE(program.Traced("message shown"));
    EXPECT_FALSE(program.Traced("database open"));
    EXPECT_EQ(ReadUserString(kZorbelin, "DBPATH"), db);
}

TEST_F(WholeProgram, EndlessViewsInPlaceOfTheTablesNeitherHoldTheMinuteCheckNorTheEnd) {
    const std::string db = LayOutDatabase();
    {
        TADOCommand c(nullptr);
        c.SetConnectionString(ZorbelinConnectionString(db));
        // Counts up from 1 with no end, so a query on these views never finishes by itself.
        const std::string endless = " AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT ";
        for (const std::string& sql : std::vector<std::string>{
                 "drop table BenutzerEinstellungen",
                 "create view BenutzerEinstellungen" + endless + "'hans' AS Benutzer, 1 AS NeedUpdate FROM r",
                 "drop table termine",
                 "create view termine" + endless +
                     "n AS ID, 'x' AS Subject, n AS StartTime, n AS EndTime, 'hans' AS "
                     "Benutzer, '' AS Notes, 1 AS Alarm FROM r"}) {
            c.SetCommandText(sql);
            c.Execute();
        }
    }
    WriteUserString(kZorbelin, "DBPATH", db);
    WriteUserString(kZorbelin, "BENUTZER", "hans");
    RunningProgram program(Trace(), {});
    ASSERT_TRUE(program.Started());
    // The page builder's queries fail; the first minute's user check comes back.
    ASSERT_TRUE(program.WaitForStep("user check done", 180000)) << dir.read("trace.txt");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(60000), 0) << dir.read("trace.txt");
}

TEST_F(WholeProgram, ReportsThatComeAgainAndAgainOpenOneWindowAndKeepAFewCopiesAside) {
    const std::string db = LayOutDatabase();
    {
        TADOCommand c(nullptr);
        c.SetConnectionString(ZorbelinConnectionString(db));
        // Without termine every page build fails.
        c.SetCommandText("drop table termine");
        c.Execute();
    }
    const std::string settings = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin]\n\"DBPATH\"=\"" + db +
                                 "\"\n\"BENUTZER\"=\"hans\"\n";
    const std::string file = dir.file("registry/HKEY_CURRENT_USER.reg");
    // A tool of a colleague damages the settings file, whole, as another program writes it.
    const auto damage = [&](int round) {
        // The value's quote is never closed, so the line cannot be read.
        dir.write("registry/damaged.tmp", settings + "\"Kaputt\"=\"Runde " + std::to_string(round));
        std::filesystem::rename(dir.file("registry/damaged.tmp"), file);
    };
    damage(0);
    RunningProgram program(Trace(), {});
    ASSERT_TRUE(program.Started());
    // Nobody answers: the first message stays open.
    ASSERT_TRUE(program.WaitForStep("message shown")) << dir.read("trace.txt");
    // Every round the file is damaged again and another program asks for a new page, which cannot
    // be built; the program reads the file and keeps it aside each time.
    for (int round = 1; round <= 20; ++round) {
        damage(round);
        // Posts a redraw request to the running instance by its session name, as another program
        // asking for a page would.
        ASSERT_TRUE(PostSessionMessage(TarvolinInstanceName, WM_REDRAWCALENDAR)) << round;
        // "Kaputt" gone means the program read the file, set the damaged copy aside and wrote it
        // again.
        ASSERT_TRUE(testsupport::SleepUntil(
            [&] { return dir.read("registry/HKEY_CURRENT_USER.reg").find("Kaputt") == std::string::npos; }, 30000))
            << round << "\n"
            << dir.read("trace.txt");
    }
    // What it had to tell is told before it ends.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(60000), 0) << dir.read("trace.txt");
    // Only the first message window opens; later rounds add none.
    EXPECT_FALSE(program.Traced("message 2 shown")) << dir.read("trace.txt");
    std::size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "registry"))
        if (e.path().filename().string().rfind("HKEY_CURRENT_USER.reg.unreadable-", 0) == 0) ++aside;
    // 21 damaged files, but only KeptAsideCopies copies remain aside.
    EXPECT_EQ(aside, static_cast<std::size_t>(FileLocks::KeptAsideCopies));
}

TEST_F(WholeProgram, ASecondHangUpDuringTheEndIsIgnored) {
    WriteUserString(kZorbelin, "DBPATH", LayOutDatabase());
    RunningProgram program(Trace(), {});
    ASSERT_TRUE(program.Started());
    // Hangs up only after the first page is painted, so the end runs from a full start.
    ASSERT_TRUE(program.WaitForStep("first page painted")) << dir.read("trace.txt");
    // Closing a terminal hangs up twice: the second comes while the program ends.
    program.Signal(SIGHUP);
    // The second hang-up is sent only once the end is under way.
    ASSERT_TRUE(program.WaitForStep("session end", 30000)) << dir.read("trace.txt");
    program.Signal(SIGHUP);
    EXPECT_EQ(program.WaitExit(60000), 0) << dir.read("trace.txt");
}

// The user's settings file is a FIFO nobody writes to: the program neither waits for a writer nor
// writes over it. It starts with the machine's settings, shows its page, says why once, and ends in
// order on SIGTERM.
TEST_F(WholeProgram, AFifoInPlaceOfTheSettingsHoldsNeitherTheStartNorTheEnd) {
    // The user's settings are unusable, so the database comes from the machine's DBPATH.
    WriteMachineDbPath(LayOutDatabase());
    const std::string fifo = dir.file("registry/HKEY_CURRENT_USER.reg");
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    RunningProgram program(Trace(), {});
    ASSERT_TRUE(program.Started());
    // Both waits run before the signal and the checks come after it, so the program is ended in
    // any case.
    const bool painted = program.WaitForStep("first page painted", 60000);
    const bool told = program.WaitForStep("message shown", 30000);
    program.Signal(SIGTERM);
    const int exit = program.WaitExit(30000);
    EXPECT_TRUE(painted) << dir.read("trace.txt");
    EXPECT_TRUE(told) << dir.read("trace.txt");
    EXPECT_EQ(exit, 0) << dir.read("trace.txt");
    // The FIFO stays a FIFO: it was not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(WholeProgram, ASettingsFileWithHugeWindowSizesStartsAndEndsInsideTheWorkArea) {
    const std::string db = LayOutDatabase();
    // As a damaged or foreign settings file may hold them: once a start that never ended.
    dir.write("registry/HKEY_CURRENT_USER.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin]\n\"DBPATH\"=\"" + db +
                  "\"\n\"BENUTZER\"=\"hans\"\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin\\Tarvolin]\n"
                  "\"VORLAGE\"=dword:00000001\n\"FormPosLeftNormal\"=dword:80000000\n"
                  "\"FormPosTopNormal\"=dword:7fffffff\n\"FormPosWidthNormal\"=dword:7fffffff\n"
                  "\"FormPosHeightNormal\"=dword:7fffffff\n");
    RunningProgram program(Trace(), {});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForStep("first page painted")) << dir.read("trace.txt");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(60000), 0) << dir.read("trace.txt");
    // The place it kept at its end is where the window was: inside the work area.
    const TRect work = Screen->WorkAreaRect();
    // Reads what the program stored at its end.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTarvolin));
    const int left = reg.ReadInteger("FormPosLeftNormal"), top = reg.ReadInteger("FormPosTopNormal");
    const int width = reg.ReadInteger("FormPosWidthNormal"), height = reg.ReadInteger("FormPosHeightNormal");
    // The rectangle kept at the end must lie inside the work area and be at least 250 by 400.
    EXPECT_GE(left, work.Left);
    EXPECT_GE(top, work.Top);
    EXPECT_LE(left + width, work.Right);
    EXPECT_LE(top + height, work.Bottom);
    EXPECT_GE(width, 250);
    EXPECT_GE(height, 400);
}
