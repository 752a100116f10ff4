// Rows of the shared database with a value that is no valid one, or one larger than any read takes:
// the page shows them with what can be read, and the user is told once which row and column are odd.
#include "ModuleFixture.h"

using namespace caltest;

namespace {

// Writes a time as the text of its double value, so the SQL inserts below put raw numbers into the
// time columns.
std::string Number(TDateTime t) { return SysUtils::FloatToCText(double(t), 10, true); }

class OddValues : public CalendarTest {
protected:
    void SetUp() override {
        CalendarTest::SetUp();
        Design design;
        // The week design is just two bracketed day cells, offsets 0 and 1, so one expected string
        // can match the first and second day of the page, each in its own brackets.
        design.woche = "[<#DAYTEXT DATEOFFSET=0>][<#DAYTEXT DATEOFFSET=1>]";
        WriteDesign(design);
    }
    // The page's only message, or "" when it has none.
    std::string Message() const {
        // A second message fails the test here, because all odd values of a build must come in one
        // message.
        EXPECT_LE(host.messages.size(), 1u);
        return host.messages.empty() ? std::string() : host.messages[0];
    }
    // Callers assert that a page exists before calling this, since back() on an empty list is
    // undefined.
    const std::string& Page() const { return host.pages.back(); }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// kNoNotes is the title of an entry without notes. kNotesUnread is the title when the notes were
// too large to read; it differs from kNoNotes only by the missing space after the dots.
const std::string kPrefix = "Der Kalender konnte nicht vollständig aufgebaut werden. ";
const std::string kNoNotes = "<p TITLE=\"... kein Zusatztext vorhanden\" >";
const std::string kNotesUnread = "<p TITLE=\"...kein Zusatztext vorhanden\" >";

} // namespace

TEST_F(OddValues, AnAppointmentWithoutSubjectShowsWithItsAlarmAndIsNamed) {
    // Subject is NULL and Alarm is 1. The row must still show at its start time with an empty
    // subject, and its alarm must still count.
    Sql("insert into termine (StartTime, EndTime, Subject, Notes, Terminart, Alarm, Benutzer) values (" +
        Number(D(2007, 3, 5, 10)) + ", " + Number(D(2007, 3, 5, 11)) + ", NULL, 'Raum 3', 0, 1, 'anna')");
    AddAppointment(D(2007, 3, 5, 12), D(2007, 3, 5, 13), "Mittag");
    SetSetting("VORLAGE", vmWeek);
    Build(D(2007, 3, 5));
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_TRUE(
        Has(Page(), "[<p TITLE=\"Raum 3\" >\r\n10:00\r\nUhr \r\n</p>\r\n" + kNoNotes + "\r\n12:00\r\nUhr Mittag"))
        << Page();
    // Its alarm counts: the reminders look at today.
    EXPECT_TRUE(host.alarms);
    // Without a subject, the row is named by day and time only, with no quoted subject as rows
    // with one get.
    EXPECT_EQ(Message(), kPrefix + "Der Termin am 05.03.2007 um 10:00 hat in der Spalte \"Subject\" keinen Wert "
                                   "(keinen Betreff); er wird ohne diesen Wert gezeigt.");
    // Told once: the next build of the same page says nothing new.
    Build(D(2007, 3, 5));
    EXPECT_EQ(host.pages.size(), 2u);
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(OddValues, ValuesOfTheWrongTypeReadAsTheirDefaultAndAreNamedWithTheirColumn) {
    // Another program's words where numbers and times belong.
    Sql("insert into termine (StartTime, EndTime, Subject, Notes, Terminart, Alarm, Benutzer) values (" +
        Number(D(2007, 3, 5, 10)) + ", 'morgen', 'Zahnarzt', 'Bohrer', 'Geburtstag', 'ja', 'anna')");
    AddAppointment(D(2007, 3, 6, 9), D(2007, 3, 6, 9), "Dienstag");
    SetSetting("VORLAGE", vmWeek);
    // Mail on birthdays is switched on, so if 'Geburtstag' had been read as a type, a mail would
    // appear; the empty mails list below shows that it was not.
    host.mailOnBirthday = true;
    Build(D(2007, 3, 5));
    ASSERT_EQ(host.pages.size(), 1u);
    // No alarm (the flag's default), no birthday, and an end that is unknown: the start is shown.
    EXPECT_TRUE(Has(Page(), "[<p TITLE=\"Bohrer\" >\r\n10:00\r\nUhr Zahnarzt\r\n</p>\r\n][" + kNoNotes +
                                "\r\nDienstag\r\n</p>\r\n]"))
        << Page();
    EXPECT_FALSE(host.alarms);
    EXPECT_TRUE(host.mails.empty());
    // Each bad column gets its own sentence with the same row prefix, in the order EndTime,
    // Terminart, Alarm. StartTime holds a valid number and is not named.
    const std::string row = "Der Termin \"Zahnarzt\" am 05.03.2007 um 10:00 hat in der Spalte ";
    EXPECT_EQ(Message(), kPrefix + row +
                             "\"EndTime\" den ungültigen Wert \"morgen\"; er wird ohne diesen Wert "
                             "gezeigt. " +
                             row +
                             "\"Terminart\" den ungültigen Wert \"Geburtstag\"; er wird ohne diesen Wert "
                             "gezeigt. " +
                             row + "\"Alarm\" den ungültigen Wert \"ja\"; er wird ohne diesen Wert gezeigt.");
    // None of the three values is reported as an unexpected failure; each is handled as a named
    // odd value.
    EXPECT_FALSE(Has(Message(), "unerwartet"));
}

TEST_F(OddValues, ValuesOverTheSizeBoundCostOnlyThemselves) {
    // Two rows will be overgrown below. The third, on the next day, shows that the build goes on
    // past them.
    AddAppointment(D(2007, 3, 5, 9), D(2007, 3, 5, 9.5), "Lange Notizen", "kurz");
    AddAppointment(D(2007, 3, 5, 11), D(2007, 3, 5, 12), "Langer Betreff", "Ordner mitnehmen");
    AddAppointment(D(2007, 3, 6, 9), D(2007, 3, 6, 9), "Dienstag");
    // over is the bound plus 1000, as decimal text used as the printf precision in the two updates
    // below.
    const std::string over = std::to_string(TADOConnection::MaxValueBytes + 1000);
    SqlAsAnotherProgram("update termine set Notes = printf('%." + over + "c', 'n') where Subject = 'Lange Notizen'");
    SqlAsAnotherProgram("update termine set Subject = printf('%." + over + "c', 's') where Subject = 'Langer Betreff'");
    SetSetting("VORLAGE", vmWeek);
    Build(D(2007, 3, 5));
    ASSERT_EQ(host.pages.size(), 1u);
    // Notes over the bound give the kNotesUnread title while the subject still shows. A Subject
    // over the bound leaves nothing after 'Uhr' while its notes still show as the title.
    EXPECT_TRUE(Has(Page(), "[" + kNotesUnread +
                                "\r\n09:00\r\nUhr Lange Notizen\r\n</p>\r\n"
                                "<p TITLE=\"Ordner mitnehmen\" >\r\n11:00\r\nUhr \r\n</p>\r\n][" +
                                kNoNotes + "\r\nDienstag\r\n</p>\r\n]"))
        << Page().substr(0, 3000);
    // The page stays under 100000 bytes, which keeps the long values out of it.
    EXPECT_LT(Page().size(), 100000u);
    // The Notes row is named with its subject. The Subject row is named without one, because its
    // subject was the unread value.
    EXPECT_EQ(Message(), kPrefix + "Der Termin \"Lange Notizen\" am 05.03.2007 um 09:00 hat in der Spalte \"Notes\" "
                                   "einen Wert über 4 MB; er wird ohne diesen Wert gezeigt. Der Termin am 05.03.2007 "
                                   "um 11:00 hat in der Spalte \"Subject\" einen Wert über 4 MB; er wird ohne diesen "
                                   "Wert gezeigt.");
    // The refresh request is served: the page is whole but for the two values.
    EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(OddValues, ManyOddRowsNameTheFirstAndCountTheRest) {
    // Ten rows, each with one odd value ('ja' in Alarm); row i starts at 8 + i o'clock, so rows 0
    // to 9 run from 8:00 to 17:00.
    for (int i = 0; i < 10; ++i)
        Sql("insert into termine (StartTime, EndTime, Subject, Alarm, Benutzer) values (" +
            Number(D(2007, 3, 5, 8 + i)) + ", " + Number(D(2007, 3, 5, 8 + i)) + ", 'Termin " + std::to_string(i) +
            "', 'ja', 'anna')");
    SetSetting("VORLAGE", vmWeek);
    Build(D(2007, 3, 5));
    ASSERT_EQ(host.pages.size(), 1u);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Has(Page(), "Termin " + std::to_string(i) + "\r\n</p>")) << i;
    const std::string message = Message();
    EXPECT_TRUE(Has(message, "Der Termin \"Termin 0\" am 05.03.2007 um 08:00 hat in der Spalte \"Alarm\"")) << message;
    // Rows 0 to 2 (8:00 to 10:00) are named in full, and row 3 onward is not.
    EXPECT_TRUE(Has(message, "\"Termin 2\" am 05.03.2007 um 10:00")) << message;
    EXPECT_FALSE(Has(message, "\"Termin 3\"")) << message;
    // The rest are only counted: 10 odd values minus 3 named gives 7.
    EXPECT_TRUE(Has(message, "gezeigt. Dazu kommen 7 weitere ungültige Werte.")) << message;
}
