// Reminders of rows another program wrote oddly: a row without a subject, or with a value larger
// than any read takes, rings with what can be read, and the user is told which row and column.
#include "AppFixture.h"

#include <sqlite3.h>

#include "ADODB.h"
#include "Reminders.h"
#include "ShowAlarm.h"

using namespace apptest;

namespace {

const char* const kZorbelin = "\\Software\\Hallowerk\\Zorbelin";

class OddRows : public AppTest {
protected:
    std::string db;
    void SetUp() override {
        AppTest::SetUp();
        db = LayOutDatabase();
        Execute("delete from termine");
        WriteUserString(kZorbelin, "BENUTZER", "hans");
    }
    void TearDown() override {
        for (int i = 0; i < 5; ++i) Application->ProcessMessages();
        AppTest::TearDown();
    }
    // As another program writes the shared database: with SQLite itself, without this program's
    // bound on the size of a value.
    void Execute(const std::string& sql) {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open_v2((db + "zorbelin.mde").c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        ASSERT_EQ(rc, SQLITE_OK) << sql;
    }
    static std::vector<std::string> Subjects(TProgram& form) {
        std::vector<std::string> v;
        for (ShowAlarm* a : form.Reminders().Open()) v.push_back(a->AlarmHtml()->Strings(2));
        return v;
    }
};

} // namespace

TEST_F(OddRows, ARowWithoutSubjectOrWithAValueOverTheBoundRingsAndTheUserHearsWhichValueOnce) {
    const std::string at = SysUtils::FloatToCText(double(D(2026, 12, 7, 10.25)), 10, true); // 10:15
    const std::string over = std::to_string(TADOConnection::MaxValueBytes + 1000);
    Execute("insert into termine (Subject, StartTime, Benutzer, Notes, Alarm) values "
            "(NULL, " +
            at + ", 'hans', 'Unterlagen', 1), ('Lange Notizen', " + at +
            " + 0.00001, 'hans', "
            "printf('%." +
            over + "c', 'n'), 1), ('Zahnarzt', " + at + " + 0.00002, 'hans', 'Bohrer', 1)");
    TProgram form(MakeCharacter<CountingCharacter>);
    form.ADOConnection1->SetConnectionString(ZorbelinConnectionString(db));
    now = D(2026, 12, 7, 10 + 14 / 60.0 + 50 / 3600.0);
    form.DayClock().Tick();
    now = D(2026, 12, 7, 10 + 15 / 60.0 + 5 / 3600.0);
    form.DayClock().Tick();
    ASSERT_TRUE(WaitUntil([&] { return form.Reminders().Open().size() >= 3 && !dialogs.empty(); }, 10000))
        << form.Reminders().Open().size() << " " << dialogs.size();
    EXPECT_EQ(Subjects(form), (std::vector<std::string>{"", "Lange Notizen", "Zahnarzt"}));
    EXPECT_EQ(form.Reminders().Open()[0]->AlarmNotes(), "Unterlagen");
    EXPECT_EQ(form.Reminders().Open()[1]->AlarmNotes(), "");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text,
              "Erinnerung: Der Termin am 07.12.2026 um 10:15 hat in der Spalte \"Subject\" keinen Wert (keinen "
              "Betreff); er wird ohne diesen Wert gezeigt. Der Termin \"Lange Notizen\" am 07.12.2026 um 10:15 hat in "
              "der Spalte \"Notes\" einen Wert über 4 MB; er wird ohne diesen Wert gezeigt.");
    // The next minutes ring nothing again and tell nothing more.
    for (int second : {10, 20}) {
        now = D(2026, 12, 7, 10 + 16 / 60.0 + second / 3600.0);
        form.DayClock().Tick();
    }
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
    EXPECT_EQ(form.Reminders().Open().size(), 3u);
    EXPECT_EQ(dialogs.size(), 1u);
}
