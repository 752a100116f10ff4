// The calendar's statements, exactly as the system writes them, against a real file.
#include <vector>

#include "DbFixture.h"

namespace {

using dbtest::Db;

// Adds the time-of-day value to the date value, so a later hour on the same day gives a larger
// number. With h and n left out the result is that day's midnight, which the boundary cases below
// rely on.
double At(int y, int m, int d, int h = 0, int n = 0) {
    return SysUtils::EncodeDate(y, m, d).Val + SysUtils::EncodeTime(h, n, 0, 0).Val;
}

// Writes start times into insert statements as plain numbers rather than as date literals, so the
// stored value is exactly what At computed.
std::string Num(double v) {
    // SQL takes the number with '.', whatever the process locale is.
    return SysUtils::FloatToCText(v, 12, true);
}

// The format keeps only month, day and year between '#' signs and drops the time of day. So
// At(2007,3,4,10) and At(2007,3,4) both give #3/4/2007#, and every range bound built from it falls
// on midnight of that day.
std::string Literal(double date) { return SysUtils::FormatDateTime("#m'/'d'/'yyyy#", TDateTime(date)); }

// The text must match the calendar's statement character for character, including the space before
// ')' and the double space after AND, because the week case compares the whole string. The user
// name is inserted as given, so a name holding an apostrophe must go through Quoted first.
std::string RangeStatement(const std::string& user, double lower, double upper) {
    return "select * from termine where (Benutzer = 'alle' OR Benutzer = '" + user + "' ) AND  StartTime > " +
           Literal(lower) + " AND StartTime < " + Literal(upper) + " order by StartTime";
}

// Picks month m by requiring MONTH above m-1 and below m+1, which leaves only m itself; for m=3
// that is > 2 AND < 4. Unlike RangeStatement, there is no space before ')'.
std::string MonthStatement(const std::string& user, int m, int y) {
    return "select * from termine where (Benutzer = 'alle' OR Benutzer = '" + user + "') AND  MONTH(StartTime) > " +
           std::to_string(m - 1) + " AND MONTH(StartTime) < " + std::to_string(m + 1) +
           " AND YEAR(StartTime) = " + std::to_string(y) + " order by StartTime";
}

// Doubles each apostrophe, which is how a single quote is written inside an SQL string literal:
// O'Brien becomes O''Brien.
std::string Quoted(const std::string& s) { return SysUtils::StringReplace(s, "'", "''", SysUtils::rfReplaceAll); }

class Calendar : public Db {
protected:
    // The end time is one hour (1/24 of a day) after the start, and Alarm is always 0. Subject and
    // user are quoted as text, while the times are written as numbers through Num.
    void Add(double start, const std::string& subject, const std::string& user, int kind = 0) {
        Sql("insert into termine (StartTime, EndTime, Subject, Terminart, Alarm, Benutzer) values (" + Num(start) +
            ", " + Num(start + 1.0 / 24) + ", '" + Quoted(subject) + "', " + std::to_string(kind) + ", 0, '" +
            Quoted(user) + "')");
    }

    // Opens a fresh read-mode connection for each statement and collects Subject in row order.
    // Callers can therefore compare it with a list ordered by StartTime.
    std::vector<std::string> Subjects(const std::string& sql) {
        TADOConnection c(nullptr);
        c.SetConnectionString(connectionString());
        c.SetMode(cmRead);
        TADODataSet ds(nullptr);
        ds.SetConnection(&c);
        ds.SetCommandText(sql);
        ds.Open();
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("Subject")->AsString());
        return out;
    }

    using List = std::vector<std::string>;
};

// The lower bound is #3/4/2007#, which is midnight, so the strict '>' drops the entry at exactly
// midnight but keeps the one at 10 o'clock. The upper bound, midnight of 12 March, drops the
// Monday after.
TEST_F(Calendar, WeekSelectsBetweenTheSundayBeforeAndTheMondayAfter) {
    // The week of Sunday 11 March 2007 starts on Monday 5 March.
    Add(At(2007, 3, 4), "Sonntag davor, Mitternacht", "alle");
    Add(At(2007, 3, 4, 10), "Sonntag davor, 10 Uhr", "alle");
    Add(At(2007, 3, 5, 8, 30), "Montag", "anna");
    Add(At(2007, 3, 7), "Mittwoch ganztags", "ANNA");
    // Another user's entry falls inside the range but must not appear.
    Add(At(2007, 3, 8, 9), "fremd", "bert");
    Add(At(2007, 3, 11, 23, 59), "Sonntag spät", "Alle");
    Add(At(2007, 3, 12), "Montag danach", "alle");
    // Both bounds come out as whole days even though At passed no hour; ANNA and Alle still match
    // later, so the user comparison ignores case.
    std::string sql = RangeStatement("anna", At(2007, 3, 4), At(2007, 3, 12));
    EXPECT_EQ(sql, "select * from termine where (Benutzer = 'alle' OR Benutzer = 'anna' ) AND  StartTime > #3/4/2007# "
                   "AND StartTime < #3/12/2007# order by StartTime");
    EXPECT_EQ(Subjects(sql), (List{"Sonntag davor, 10 Uhr", "Montag", "Mittwoch ganztags", "Sonntag spät"}));
}

// start - 5 is midnight of 2 March and start + 30 is midnight of 6 April. Both bounds are
// exclusive: an entry at either midnight is out, while one minute after the lower one and 23:00 on
// the last day are in.
TEST_F(Calendar, XDaysRangeFromFiveDaysBeforeToThirtyAfter) {
    double start = At(2007, 3, 7);
    Add(At(2007, 3, 2), "Grenze unten", "alle");
    Add(At(2007, 3, 2, 0, 1), "knapp drin", "alle");
    Add(At(2007, 4, 5, 23, 0), "letzter Tag", "anna");
    Add(At(2007, 4, 6), "Grenze oben", "anna");
    std::string sql = RangeStatement("anna", start - 5, start + 30);
    EXPECT_NE(sql.find("StartTime > #3/2/2007# AND StartTime < #4/6/2007#"), std::string::npos);
    EXPECT_EQ(Subjects(sql), (List{"knapp drin", "letzter Tag"}));
}

// The entries at 23:59 on 28 February and at midnight on 1 April sit right beside March but fall
// outside. YEAR keeps the March of the year before out, and bert's entry is dropped by the user
// filter.
TEST_F(Calendar, MonthSelectsExactlyItsMonth) {
    Add(At(2007, 2, 28, 23, 59), "Februar", "alle");
    Add(At(2007, 3, 1), "erster März", "alle");
    Add(At(2007, 3, 15, 12), "Mitte", "anna");
    Add(At(2007, 3, 31, 23, 59), "letzter März", "anna");
    Add(At(2007, 4, 1), "April", "alle");
    Add(At(2006, 3, 10), "März im Vorjahr", "alle");
    Add(At(2007, 3, 10), "fremd", "bert");
    std::string sql = MonthStatement("anna", 3, 2007);
    EXPECT_EQ(sql, "select * from termine where (Benutzer = 'alle' OR Benutzer = 'anna') AND  MONTH(StartTime) > 2 "
                   "AND MONTH(StartTime) < 4 AND YEAR(StartTime) = 2007 order by StartTime");
    EXPECT_EQ(Subjects(sql), (List{"erster März", "Mitte", "letzter März"}));
}

// The month bounds do not wrap: January compares with 0 and 2, December with 11 and 13. Only the
// YEAR term keeps the December before and the January and December after out of the results.
TEST_F(Calendar, JanuaryAndDecemberCompareWithZeroAndThirteen) {
    Add(At(2006, 12, 31, 23, 59), "Silvester davor", "alle");
    Add(At(2007, 1, 1), "Neujahr", "alle");
    Add(At(2007, 1, 31, 18), "Ende Januar", "alle");
    Add(At(2007, 2, 1), "Februar", "alle");
    Add(At(2007, 11, 30, 23, 59), "November", "alle");
    Add(At(2007, 12, 1), "erster Dezember", "alle");
    Add(At(2007, 12, 31, 23, 59), "Silvester", "alle");
    Add(At(2008, 1, 1), "Neujahr danach", "alle");
    Add(At(2008, 12, 24), "Dezember danach", "alle");
    std::string jan = MonthStatement("anna", 1, 2007);
    EXPECT_NE(jan.find("MONTH(StartTime) > 0 AND MONTH(StartTime) < 2 AND YEAR(StartTime) = 2007"), std::string::npos);
    EXPECT_EQ(Subjects(jan), (List{"Neujahr", "Ende Januar"}));
    std::string dec = MonthStatement("anna", 12, 2007);
    EXPECT_NE(dec.find("MONTH(StartTime) > 11 AND MONTH(StartTime) < 13 AND YEAR(StartTime) = 2007"),
              std::string::npos);
    EXPECT_EQ(Subjects(dec), (List{"erster Dezember", "Silvester"}));
}

TEST_F(Calendar, UserNamesWithQuotesAndCase) {
    // Two names differ only in case, and a third shares the letters after the apostrophe. These
    // rows show which comparison the statements make.
    Add(At(2007, 3, 6, 9), "von O'Brien", "O'Brien");
    Add(At(2007, 3, 6, 10), "von o'brien klein", "o'brien");
    Add(At(2007, 3, 6, 11), "von Brien", "Brien");
    Add(At(2007, 3, 6, 12), "für alle", "alle");
    // Quoted once, so both statements contain 'O''Brien'. The o'brien row also matches, which
    // shows the comparison ignores case, while Brien does not match.
    std::string user = Quoted("O'Brien");
    EXPECT_EQ(Subjects(RangeStatement(user, At(2007, 3, 4), At(2007, 3, 12))),
              (List{"von O'Brien", "von o'brien klein", "für alle"}));
    EXPECT_EQ(Subjects(MonthStatement(user, 3, 2007)), (List{"von O'Brien", "von o'brien klein", "für alle"}));
    // A '#' in a user name is text, not a date literal.
    Add(At(2007, 3, 6, 13), "Raute", "#3/7/2007#");
    // The name stays inside the string literal, so it matches the one row stored under it. The row
    // for everyone is still returned, ahead of it by start time.
    EXPECT_EQ(Subjects(MonthStatement("#3/7/2007#", 3, 2007)), (List{"für alle", "Raute"}));
}

TEST_F(Calendar, DatesOtherProgramsWroteAsTextReadAsDates) {
    // Ordering by Benutzer (a to f) fixes the order in which the loop and the two failing rows are
    // read.
    Sql("insert into termine (StartTime, Benutzer) values ('2007-03-09 18:30', 'a'), ('2007-03-10', 'b'), "
        "('2007-03-11T07:05:09', 'c'), ('09.03.2007 06:00', 'd'), ('2007-03-12 8', 'e'), ('2007-13-01', 'f')");
    TADOConnection c(nullptr);
    c.SetConnectionString(connectionString());
    TADODataSet ds(nullptr);
    ds.SetConnection(&c);
    ds.SetCommandText("select StartTime from termine order by Benutzer");
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 6);
    // Seconds count as a fraction of a day, so the 9 seconds add 9/86400. The dotted day-first
    // text reads as 9 March, 06:00.
    for (double expected :
         {At(2007, 3, 9, 18, 30), At(2007, 3, 10), At(2007, 3, 11, 7, 5) + 9 / 86400.0, At(2007, 3, 9, 6, 0)}) {
        EXPECT_NEAR(ds.FieldByName("StartTime")->AsDateTime().Val, expected, 1e-9);
        ds.Next();
    }
    // An hour without minutes and a thirteenth month are no dates.
    EXPECT_THROW(ds.FieldByName("StartTime")->AsDateTime(), SysUtils::EConvertError);
    // The cursor now stands on the thirteenth-month row written for 'f'.
    ds.Next();
    EXPECT_THROW(ds.FieldByName("StartTime")->AsDateTime(), SysUtils::EConvertError);
}

TEST_F(Calendar, FieldsReadAsTheirColumnsAreDeclared) {
    // The first row fills every column; the second gives only start, kind and user, leaving the
    // rest null for the checks after Next.
    Sql("insert into termine (StartTime, EndTime, Subject, Notes, Terminart, Alarm, Adressnummer, Benutzer) values (" +
        Num(At(2007, 3, 7, 8, 30)) + ", " + Num(At(2007, 3, 7, 9, 30)) +
        ", 'Zahnarzt', '  Bohrer  ', 4, 1, 12, 'alle')");
    Sql("insert into termine (StartTime, Terminart, Benutzer) values (" + Num(At(2007, 3, 8)) + ", 5, 'alle')");
    TADOConnection c(nullptr);
    c.SetConnectionString(connectionString());
    TADODataSet ds(nullptr);
    ds.SetConnection(&c);
    // User "x" still gets both rows, because both belong to 'alle'.
    ds.SetCommandText(MonthStatement("x", 3, 2007));
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    // The field name lookup ignores case, and an integer column also reads as its text.
    EXPECT_EQ(ds.FieldByName("terminart")->AsString(), "4");
    EXPECT_EQ(ds.FieldByName("Terminart")->AsInteger(), 4);
    EXPECT_EQ(ds.FieldByName("Adressnummer")->AsString(), "12");
    EXPECT_TRUE(ds.FieldByName("Alarm")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("Notes")->AsString(), "  Bohrer  ");
    EXPECT_EQ(ds.FieldByName("Notes")->DataType(), ftMemo);
    EXPECT_EQ(ds.FieldByName("StartTime")->DataType(), ftDateTime);
    EXPECT_NEAR(ds.FieldByName("StartTime")->AsDateTime().Val, At(2007, 3, 7, 8, 30), 1e-9);
    // A value with a time of day prints as day.month.year followed by the time. A midnight value
    // prints the date alone, as checked at the end.
    EXPECT_EQ(ds.FieldByName("StartTime")->AsString(), "07.03.2007 08:30:00");
    EXPECT_EQ(SysUtils::DateToStr(ds.FieldByName("StartTime")->AsDateTime()), "07.03.2007");
    // FieldByName throws for an unknown column, while FindField returns nullptr, so FindField is
    // the one to use for an optional column.
    EXPECT_THROW(ds.FieldByName("Ort"), EDatabaseError);
    EXPECT_EQ(ds.FindField("Ort"), nullptr);
    ds.Next();
    // Null columns read as an empty string, false and 0 through the As accessors, while Value
    // still reports null.
    EXPECT_TRUE(ds.FieldByName("Subject")->IsNull());
    EXPECT_TRUE(Variants::VarIsNull(ds.FieldByName("Subject")->Value()));
    EXPECT_EQ(ds.FieldByName("Subject")->AsString(), "");
    EXPECT_EQ(ds.FieldByName("Alarm")->AsBoolean(), false);
    EXPECT_EQ(ds.FieldByName("Adressnummer")->AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName("StartTime")->AsString(), "08.03.2007");
}

// The inner loop rewinds with First on each of the 42 passes. Every pass must see all 28 rows in
// rising StartTime, so one opened result must be walkable any number of times.
TEST_F(Calendar, AResultCanBeWalkedAgainForEveryDayCell) {
    for (int d = 1; d <= 28; ++d) Add(At(2007, 2, d, 9), "Tag " + std::to_string(d), "alle");
    TADOConnection c(nullptr);
    c.SetConnectionString(connectionString());
    TADODataSet ds(nullptr);
    ds.SetConnection(&c);
    ds.SetCommandText(MonthStatement("anna", 2, 2007));
    ds.Open();
    for (int cell = 0; cell < 42; ++cell) {
        int count = 0;
        // 0 lies below every date used here, so the first row always passes the rising check.
        double last = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            double start = ds.FieldByName("StartTime")->AsDateTime();
            EXPECT_GT(start, last);
            last = start;
            ++count;
        }
        ASSERT_EQ(count, 28);
    }
}

TEST_F(Calendar, RefreshFlagAddressAndReminderStatements) {
    TADOConnection c(nullptr);
    c.SetConnectionString(connectionString());
    TADODataSet ds(nullptr);
    ds.SetConnection(&c);
    TADOCommand cmd(nullptr);
    cmd.SetConnection(&c);

    // The main window makes sure the user's row exists, then asks for its flag.
    ds.SetCommandText("select Benutzer from BenutzerEinstellungen where Benutzer = 'anna'");
    ds.Open();
    // The user's row does not exist yet, so the insert that follows is needed.
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Close();
    cmd.SetCommandText("insert into BenutzerEinstellungen (Benutzer,NeedUpdate) Values('anna',false)");
    // Execute returns the number of rows affected, and the literal false is accepted for the flag.
    EXPECT_EQ(cmd.Execute(), 1);
    Sql("update BenutzerEinstellungen set NeedUpdate = 1 where Benutzer = 'anna'");
    // 'Anna' finds the row stored as 'anna', and = true matches the 1 that was just written.
    ds.SetCommandText("select Benutzer from BenutzerEinstellungen where Benutzer = 'Anna' AND  NeedUpdate = true");
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
    cmd.SetCommandText("update BenutzerEinstellungen set NeedUpdate = false where Benutzer = 'anna'");
    EXPECT_EQ(cmd.Execute(), 1);
    // Requery runs the same statement again and now sees the cleared flag.
    ds.Requery();
    EXPECT_EQ(ds.RecordCount(), 0);

    Sql("insert into adressen (AdressenNr, EmailAdresse1) values (12, 'oma@example.org'), (13, 'x@example.org')");
    ds.SetCommandText("select * from adressen where AdressenNr = 12");
    ds.Open();
    ds.First();
    ASSERT_FALSE(ds.Eof());
    // The address lookup uses the number the calendar entries keep in Adressnummer.
    EXPECT_EQ(ds.FieldByName("EmailAdresse1")->AsString(), "oma@example.org");
    EXPECT_EQ(ds.RecordCount(), 1);

    Add(At(2026, 12, 7, 10, 15), "heute", "anna");
    Add(At(2026, 12, 5, 10, 15), "vorgestern", "anna");
    // Literal turns now - 1 and now + 1 into midnight of the day before and the day after. The
    // entry from two days earlier therefore falls outside, and only the one for today remains.
    double now = At(2026, 12, 7, 10, 15);
    ds.SetCommandText(
        "select Subject,StartTime,Benutzer,Notes from termine where (Benutzer = 'alle' OR Benutzer = 'anna' ) "
        "AND  StartTime > " +
        Literal(now - 1) + " AND StartTime < " + Literal(now + 1) + " order by StartTime");
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    // Only the four named columns come back, not all of termine's columns.
    EXPECT_EQ(ds.FieldCount(), 4);
    EXPECT_EQ(ds.FieldByName("Subject")->AsString(), "heute");
}

} // namespace
