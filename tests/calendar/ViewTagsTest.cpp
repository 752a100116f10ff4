/*
 * Asks single tags of the data module for their output through the fixture's Cell, Week and Month
 * helpers, without building a page. DayCells covers the day-cell handler, whose day is
 * view.StartDate plus view.DateOffset. WeekFrame covers the week handler, which reads DATEOFFSET
 * from the tag's parameters and leaves it in view.DateOffset. MonthFrame covers the month handler
 * and adds Grid, which asks DAY for each of the 42 cells. Tests fix the clock where today matters,
 * load at a start date, then change view or module fields between calls.
 */
#include "ModuleFixture.h"

using namespace caltest;

namespace {

class DayCells : public ModuleTest {};
class WeekFrame : public ModuleTest {};
class MonthFrame : public ModuleTest {
protected:
    // The date of each of the 42 cells of a month grid ("dd.mm"), "" for an empty cell.
    std::vector<std::string> Grid() {
        std::vector<std::string> cells;
        for (int i = 0; i < 42; ++i) {
            // Each cell is asked with its own DATEOFFSET. The 5 characters after the 9-character
            // "OpenDay('" are the dd.mm part of the link's date; a cell without a link gives "".
            const std::string out = Month("DAY", "DATEOFFSET=" + std::to_string(i));
            const std::size_t at = out.find("OpenDay('");
            cells.push_back(at == std::string::npos ? "" : out.substr(at + 9, 5));
        }
        return cells;
    }
};

// kOpen is the title of a day link, and kOpenToday is the title of today's link in the week
// handler. kLink starts the click handler just before the date.
const std::string kOpen = " TITLE=\"Diesen Tag im Zorbelin-Terminplaner öffnen\" ><a class=\"Item\"";
const std::string kOpenToday = " TITLE=\"Den heutigen Tag im Zorbelin-Terminplaner öffnen\" ><a class=\"Item\"";
const std::string kLink = " language=\"VBScript\" OnClick=\"OpenDay('";

} // namespace

TEST_F(DayCells, DayLinksOfEachCase) {
    SysUtils::SetClock([] { return D(2007, 3, 10, 9); }); // a Saturday
    Load(D(2007, 3, 5));
    // Offset 0, a weekday, gets header_day and a space before kLink. Offset 6, the Sunday, gets
    // header_day_we and no such space. Offset 5 is today's Saturday: it gets header_day_active,
    // not the weekend class, and keeps the space.
    EXPECT_EQ(Cell("DAY", 0), "<span id=\"header_day\"" + kOpen + " " + kLink + "05.03.2007')\">5.</a></span>");
    EXPECT_EQ(Cell("DAY", 6), "<span id=\"header_day_we\"" + kOpen + kLink + "11.03.2007')\">11.</a></span>");
    EXPECT_EQ(Cell("DAY", 5), "<span id=\"header_day_active\"" + kOpen + " " + kLink + "10.03.2007')\">10.</a></span>");
    EXPECT_EQ(Cell("DAYOFWEEK", 0), "Montag</a></span>");
    // Offset 5 is the Saturday, so its date takes the weekend colour; offset 1 takes the font
    // colour.
    EXPECT_EQ(Cell("FONTDATECOLOR", 5), "#FF0000");
    EXPECT_EQ(Cell("FONTDATECOLOR", 1), "#000000");
    EXPECT_EQ(Cell("FONTSIZE", 1), "8");
    EXPECT_EQ(Cell("FONTCOLOR", 1), "#000000");
    EXPECT_EQ(Cell("HOME", 1), "Heute");
}

TEST_F(DayCells, BackgroundsOfTodayAndOtherDays) {
    Load(D(2007, 3, 5));
    // Offset 0 gets the today colour and class table_day_today; offset 1 gets the days colour and
    // class table_day2.
    EXPECT_EQ(Cell("BGCOLORDAY", 0), "bgcolor=#C9DCFA");
    EXPECT_EQ(Cell("BGCOLORCLASS", 0), "table_day_today");
    EXPECT_EQ(Cell("BGCOLORDAY", 1), "bgcolor=#A9C2ED");
    EXPECT_EQ(Cell("BGCOLORCLASS", 1), "table_day2");
    // Without a today colour, today's cell gets neither attribute nor class while other days keep
    // theirs. Without a days colour as well, the other days lose both.
    view.TodayColorHtml.clear();
    EXPECT_EQ(Cell("BGCOLORDAY", 0), "");
    EXPECT_EQ(Cell("BGCOLORCLASS", 0), "");
    EXPECT_EQ(Cell("BGCOLORCLASS", 1), "table_day2");
    view.DaysColorHtml.clear();
    EXPECT_EQ(Cell("BGCOLORDAY", 1), "");
    EXPECT_EQ(Cell("BGCOLORCLASS", 1), "");
}

TEST_F(DayCells, DayTextWithHolidaysAndPastDays) {
    SysUtils::SetClock([] { return D(2007, 1, 2, 9); });
    AddAppointment(D(2007, 1, 1, 11), D(2007, 1, 1, 11), "Neujahrsempfang");
    AddAppointment(D(2007, 1, 2, 11), D(2007, 1, 2, 12), "Büro");
    Load(D(2007, 1, 1));
    // The holiday name comes first, in the weekend colour at the view's font size, then the
    // entries. A row whose end equals its start shows no time, unlike the 11:00 to 12:00 row.
    const std::string holiday =
        "<font class=\"basefont\" style=\"font-size: 8pt;color: #FF0000;\">\r\n  Neujahrstag\r\n</font>\r\n";
    const std::string entry = "<p TITLE=\"... kein Zusatztext vorhanden\" >\r\nNeujahrsempfang\r\n</p>\r\n";
    EXPECT_EQ(Cell("DAYTEXT", 0), holiday + entry);
    EXPECT_EQ(Cell("DAYTEXT", 1), "<p TITLE=\"... kein Zusatztext vorhanden\" >\r\n11:00\r\nUhr Büro\r\n</p>\r\n");
    // Offset 2 has neither holiday nor appointment, so its text is empty.
    EXPECT_EQ(Cell("DAYTEXT", 2), "");
    module->ShowPastAppointments = false;
    // Offset 0 lies before the clock's day and is now empty; offset 1 is the clock's day and keeps
    // its entry.
    EXPECT_EQ(Cell("DAYTEXT", 0), ""); // the holiday goes too
    EXPECT_NE(Cell("DAYTEXT", 1), "");
}

TEST_F(WeekFrame, DaysAddressedFromTheMonday) {
    SysUtils::SetClock([] { return D(2007, 3, 7, 9); }); // a Wednesday
    Load(D(2007, 3, 5));
    // CalendarDate moves to the Sunday, but offset 0 stays the Monday: offset 1 gives the 6th and
    // offset 6 the 11th.
    view.CalendarDate = D(2007, 3, 11);
    EXPECT_EQ(Week("DAY", "DATEOFFSET=1"), "<span id=\"header_day\"" + kOpen + kLink + "06.03.2007')\">6.</a></span>");
    EXPECT_EQ(Week("DAY", "DATEOFFSET=5"),
              "<span id=\"header_day_we\"" + kOpen + " " + kLink + "10.03.2007')\">10.</a></span>");
    // Offset 2 is the clock's Wednesday, so it gets the active class, the today title and the
    // space before kLink. Offset 5, the Saturday, gets header_day_we with the space, and offset 1
    // gets header_day without it.
    EXPECT_EQ(Week("DAY", "DATEOFFSET=2"),
              "<span id=\"header_day_active\"" + kOpenToday + " " + kLink + "07.03.2007')\">7.</a></span>");
    // A missing DATEOFFSET and an unreadable one both act as offset 0.
    EXPECT_EQ(Week("DAY"), Week("DAY", "DATEOFFSET=0"));
    EXPECT_EQ(Week("DAY", "DATEOFFSET=zwei"), Week("DAY", "DATEOFFSET=0"));
    EXPECT_NE(Week("DAY", "DATEOFFSET=6").find("11.03.2007"), std::string::npos);
    // The handler leaves the last offset it read in view.DateOffset.
    EXPECT_EQ(view.DateOffset, 6);
    // The day name is bold only for today.
    EXPECT_EQ(Week("DAYOFWEEK", "DATEOFFSET=2"), "<b>Mittwoch</b>");
    EXPECT_EQ(Week("DAYOFWEEK", "DATEOFFSET=1"), "Dienstag");
    EXPECT_EQ(Week("KW", "DATEOFFSET=6"), "KW 10");
    // Both date tags give the clock's Wednesday, whatever the offset.
    EXPECT_EQ(Week("DATUMLONG"), "Mittwoch, der 7 März 2007");
    EXPECT_EQ(Week("DATUM"), "Mittwoch, 7.3.2007");
    // DAYCOLOR is the today colour for today and the days colour for other days.
    EXPECT_EQ(Week("DAYCOLOR", "DATEOFFSET=2"), "#C9DCFA");
    EXPECT_EQ(Week("DAYCOLOR", "DATEOFFSET=3"), "#A9C2ED");
    EXPECT_EQ(Week("FONTDATECOLOR", "DATEOFFSET=6"), "#FF0000");
    EXPECT_EQ(Week("BGCOLOR"), "#A9C2ED");
    EXPECT_EQ(Week("BGCOLORHEADER"), "bgcolor=#A9C2ED");
    // Without a days colour, BGCOLOR and BGCOLORHEADER are empty, not a bare 'bgcolor='.
    view.DaysColorHtml.clear();
    EXPECT_EQ(Week("BGCOLOR"), "");
    EXPECT_EQ(Week("BGCOLORHEADER"), "");
}

TEST_F(WeekFrame, PastDaysWithoutEntriesWhenSwitchedOff) {
    SysUtils::SetClock([] { return D(2007, 3, 7, 9); });
    AddAppointment(D(2007, 3, 6, 9), D(2007, 3, 6, 9), "gestern");
    AddAppointment(D(2007, 3, 7, 9), D(2007, 3, 7, 9), "heute");
    Load(D(2007, 3, 5));
    // The flag is set after Load and still takes effect, so it is read at each tag call.
    module->ShowPastAppointments = false;
    EXPECT_EQ(Week("DAYTEXT", "DATEOFFSET=1"), "");
    EXPECT_NE(Week("DAYTEXT", "DATEOFFSET=2").find("heute"), std::string::npos);
}

TEST_F(WeekFrame, XDaysRepeatTheDayTemplate) {
    design.xtagetag = "[<#DAY>|<#DAYOFWEEK>]";
    SysUtils::SetClock([] { return D(2007, 3, 7, 9); });
    Load(D(2007, 3, 7));
    // The week handler is switched to the X-days template, so XTAGE repeats design.xtagetag once
    // per day. days() counts the '[' each repetition opens.
    module->PageProducerTarvolinWoche->SetHTMLFile(module->XtageTemplate);
    auto days = [&] {
        const std::string text = Week("XTAGE");
        return std::count(text.begin(), text.end(), '[');
    };
    // The settings' default while the key exists without the value.
    SetSetting("Font", "Arial");
    // With the value unset, there are 5 days, and DateOffset is left at 4, the last day's offset.
    EXPECT_EQ(days(), 5);
    EXPECT_EQ(view.DateOffset, 4);
    SetSetting("xTage", 3);
    const std::string three = Week("XTAGE");
    EXPECT_EQ(days(), 3);
    // The day cells answer with their own tags: the plain title for today and the closing tags.
    EXPECT_NE(three.find("<span id=\"header_day_active\"" + kOpen), std::string::npos);
    EXPECT_NE(three.find("|Mittwoch</a></span>]"), std::string::npos);
    // Three days from the Wednesday run to the 9th (7 + 2); the 10th is not reached.
    EXPECT_NE(three.find("09.03.2007"), std::string::npos);
    EXPECT_EQ(three.find("10.03.2007"), std::string::npos);
    // A hand-edited settings file: no days leave the view empty, more than the dialog's 10 are 10.
    SetSetting("xTage", 0);
    EXPECT_EQ(Week("XTAGE"), "");
    SetSetting("xTage", -3);
    EXPECT_EQ(Week("XTAGE"), "");
    SetSetting("xTage", 2000000000);
    EXPECT_EQ(days(), 10);
    // A number stored as text falls back to 5, like an unset value.
    SetSetting("xTage", "zehn");
    EXPECT_EQ(days(), 5);
}

TEST_F(WeekFrame, XDaysWithoutTheSettingsKeyShowSix) {
    design.xtagetag = "[<#DAY>]";
    Load(D(2007, 3, 7));
    // The settings folder is removed after Load. With no key at all the default is 6 days, not the
    // 5 used when the key exists without the value.
    std::filesystem::remove_all(dir.path() / "registry");
    const std::string text = Week("XTAGE");
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 6);
}

TEST_F(MonthFrame, HeadingsWidthAndTitle) {
    Load(D(2007, 2, 26));
    view.DateOffset = 4;
    // WD3 is the third weekday name. It ignores its DATEOFFSET, so view.DateOffset stays 4.
    EXPECT_EQ(Month("WD3", "DATEOFFSET=9"), "Mittwoch");
    EXPECT_EQ(view.DateOffset, 4);
    EXPECT_EQ(Month("WD7"), "Sonntag");
    // DAY without DATEOFFSET gives nothing and leaves -1 in view.DateOffset, and an unreadable
    // value also gives nothing; the week handler reads both as 0 instead.
    EXPECT_EQ(Month("DAY"), "");
    EXPECT_EQ(view.DateOffset, -1);
    EXPECT_EQ(Month("DAY", "DATEOFFSET=x"), "");
    // WIDTH follows PageWidth with no lower bound, so a 20-wide page gives a negative width.
    EXPECT_EQ(Month("WIDTH"), "108");
    view.PageWidth = 20;
    EXPECT_EQ(Month("WIDTH"), "-2");
    EXPECT_EQ(Month("MONTH"), "März 2007");
    // The grid starts on a Monday, so offsets 5 and 6 are Saturday and Sunday and take the weekend
    // colour. Offset 3, and the call without any offset, take the font colour.
    EXPECT_EQ(Month("FONTDATECOLOR", "DATEOFFSET=5"), "#FF0000");
    EXPECT_EQ(Month("FONTDATECOLOR", "DATEOFFSET=6"), "#FF0000");
    EXPECT_EQ(Month("FONTDATECOLOR"), "#000000");
    EXPECT_EQ(Month("FONTDATECOLOR", "DATEOFFSET=3"), "#000000");
    EXPECT_EQ(Month("DATUMLONG"), "Montag, der 5 März 2007");
    EXPECT_EQ(Month("DATUM"), "Montag, 5.3.2007");
}

TEST_F(MonthFrame, TodaysWeekdayColumn) {
    SysUtils::SetClock([] { return D(2007, 3, 7, 9); }); // a Wednesday
    Load(D(2007, 2, 26));
    // BGCOLOR colours a weekday column. Offsets 2 and 9 (9 - 7 = 2) are both Wednesdays, today's
    // weekday, so both get the today colour.
    EXPECT_EQ(Month("BGCOLOR", "DATEOFFSET=2"), "bgcolor=#C9DCFA");
    EXPECT_EQ(Month("BGCOLOR", "DATEOFFSET=9"), "bgcolor=#C9DCFA");
    EXPECT_EQ(Month("BGCOLOR", "DATEOFFSET=3"), "bgcolor=#A9C2ED");
    view.DaysColorHtml.clear();
    // Without a days colour, the other columns get nothing.
    EXPECT_EQ(Month("BGCOLOR", "DATEOFFSET=3"), "");
}


TEST_F(MonthFrame, GridWithoutFullWeeks) {
    design.tag = "<#DAY>";
    Load(D(2007, 2, 26));
    const auto cells = Grid();
    // Without full weeks, the 1st of the month sits at cell 3 and cell i holds day i - 2, up to
    // day 31 at cell 33. Cells 0 to 2 and 34 to 41 stay empty.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cells[i], "") << i;
    for (int i = 3; i <= 33; ++i) EXPECT_EQ(cells[i], SysUtils::FormatDateTime("dd.mm", D(2007, 3, i - 2))) << i;
    for (int i = 34; i < 42; ++i) EXPECT_EQ(cells[i], "") << i;
}

TEST_F(MonthFrame, GridWithFullWeeks) {
    design.tag = "<#DAY>";
    Load(D(2008, 2, 25)); // March 2008: the 1st is a Saturday, 31 days
    module->ShownMonth = 3;
    view.ShowFullWeeksInMonthView = true;
    auto cells = Grid();
    // With full weeks, the grid starts on the Monday before the 1st. Cells 0 to 4 run up to 29
    // February, the 1st is cell 5, day 31 is cell 35 (5 + 30), and cells 36 to 41 run into April.
    EXPECT_EQ(cells[0], "25.02");
    EXPECT_EQ(cells[4], "29.02");
    EXPECT_EQ(cells[35], "31.03");
    EXPECT_EQ(cells[36], "01.04");
    EXPECT_EQ(cells[41], "06.04");

    // A 28-day month starting on a Monday fills cells 0 to 27. The fifth row still shows the next
    // month's first 7 days, while the sixth row stays empty.
    view.StartDate = D(2010, 2, 1); // February 2010: a common year starting on a Monday
    module->ShownMonth = 2;
    cells = Grid();
    EXPECT_EQ(cells[0], "01.02");
    EXPECT_EQ(cells[28], "01.03");
    EXPECT_EQ(cells[34], "07.03");
    for (int i = 35; i < 42; ++i) EXPECT_EQ(cells[i], "") << i;

    view.StartDate = D(2014, 12, 1); // December 2014, the year turns in the fifth week
    module->ShownMonth = 12;
    cells = Grid();
    // The 31 December days fill cells 0 to 30; January's 1st to 4th complete the fifth row at
    // cells 31 to 34, and the sixth row again stays empty.
    EXPECT_EQ(cells[28], "29.12");
    EXPECT_EQ(cells[31], "01.01");
    EXPECT_EQ(cells[34], "04.01");
    for (int i = 35; i < 42; ++i) EXPECT_EQ(cells[i], "") << i;

    // StartDate may lie in the previous year; offset 7 gives the 1st of January.
    view.StartDate = D(2006, 12, 25); // January 2007 starts with December days
    module->ShownMonth = 1;
    cells = Grid();
    EXPECT_EQ(cells[0], "25.12");
    EXPECT_EQ(cells[7], "01.01");
}
