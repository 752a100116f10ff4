// What the page's buttons and day links do to the main window.
#include "AppFixture.h"

#include <thread>

using namespace apptest;

namespace {
// The user's key holds the user name; its Tarvolin subkey holds VORLAGE, the view the page is
// built in.
const char* const kZorbelin = "\\Software\\Hallowerk\\Zorbelin";
const char* const kTarvolin = "\\Software\\Hallowerk\\Zorbelin\\Tarvolin";

// Dates are compared as dd.mm.yyyy text, so the hour in a value never decides a check.
std::string Text(TDateTime d) { return SysUtils::FormatDateTime("dd.mm.yyyy", d); }

// Each test gets the default design, the sample database and the user "hans" in its own temporary
// folders.
class Automation : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        LayOutDesign();
        // The folder ends with its delimiter, as the connection string that Show builds from it
        // needs.
        db = LayOutDatabase();
        WriteUserString(kZorbelin, "BENUTZER", "hans");
    }
    std::string db;

    // A window showing Shown in View, as the builder leaves it.
    void Show(TProgram& form, int view, TDateTime shown) {
        // Both the stored view and the window's own view parameters are set, so the move under
        // test reads the same view either way.
        WriteUserInteger(kTarvolin, "VORLAGE", view);
        form.ADOConnection1->SetConnectionString(ZorbelinConnectionString(db));
        form.ViewParameters.ViewMode = static_cast<Byte>(view);
        form.ViewParameters.CalendarDate = shown;
    }

    // Polls for up to Scaled(500) rounds of 10 ms, then reads the file by its path relative to the
    // temporary folder; a planner that never wrote leaves the read to fail.
    std::string WaitForPlanner(const std::string& out) {
        for (int i = 0; i < testsupport::Scaled(500) && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return dir.read(out.substr(dir.str().size()));
    }
};
} // namespace

// Moving by a month keeps the day unless the target month is shorter: 31.03.2007 back one gives
// 28.02.2007, but 29.02 in the leap year 2008.
TEST(MovedDate, MonthViewClampsTheDay) {
    using M = TAccessToTarvolinImpl;
    EXPECT_EQ(Text(M::MovedDate(D(2007, 3, 31), vmMonth, -1)), "28.02.2007");
    EXPECT_EQ(Text(M::MovedDate(D(2008, 3, 31), vmMonth, -1)), "29.02.2008");
    EXPECT_EQ(Text(M::MovedDate(D(2007, 1, 31), vmMonth, 1)), "28.02.2007");
    EXPECT_EQ(Text(M::MovedDate(D(2007, 12, 15), vmMonth, 1)), "15.01.2008");
    EXPECT_EQ(Text(M::MovedDate(D(2007, 1, 15), vmMonth, -1)), "15.12.2006");
}

// Week view moves 7 days, so 30.03 forward gives 06.04; vmXDays and the view value 7 both move one
// day.
TEST(MovedDate, WeekViewMovesSevenDaysAnyOtherViewOne) {
    using M = TAccessToTarvolinImpl;
    EXPECT_EQ(Text(M::MovedDate(D(2007, 3, 10), vmWeek, -1)), "03.03.2007");
    EXPECT_EQ(Text(M::MovedDate(D(2007, 3, 30), vmWeek, 1)), "06.04.2007");
    EXPECT_EQ(Text(M::MovedDate(D(2007, 3, 10), vmXDays, 1)), "11.03.2007");
    EXPECT_EQ(Text(M::MovedDate(D(2007, 3, 1), vmXDays, -1)), "28.02.2007");
    EXPECT_EQ(Text(M::MovedDate(D(2007, 3, 10), 7, 1)), "11.03.2007");
}

TEST_F(Automation, BackInMonthViewShowsTheEndOfFebruaryAndWaitsForThePage) {
    TProgram form;
    Show(form, vmMonth, D(2007, 3, 31));
    TAccessToTarvolinImpl access(form);
    // The click returns only once its build has finished, so one build is counted and the date is
    // already moved.
    access.BackClicked();
    EXPECT_EQ(form.BuildCount(), 1);
    ASSERT_NE(form.RunningBuilder(), nullptr);
    EXPECT_TRUE(form.RunningBuilder()->Finished());
    EXPECT_EQ(Text(form.CalendarDate()), "28.02.2007");
}

TEST_F(Automation, ForwardMovesByTheShownView) {
    TProgram form;
    TAccessToTarvolinImpl access(form);
    Show(form, vmWeek, D(2007, 3, 10));
    access.ForwardClicked();
    EXPECT_EQ(Text(form.CalendarDate()), "17.03.2007");
    // The page starts on the Monday of the week shown.
    EXPECT_EQ(Text(form.ViewParameters.StartDate), "12.03.2007");
    // A second Show switches the same window to vmXDays: 10.03 forward to 11.03, then back twice
    // to 09.03, four builds in all.
    Show(form, vmXDays, D(2007, 3, 10));
    access.ForwardClicked();
    EXPECT_EQ(Text(form.CalendarDate()), "11.03.2007");
    access.BackClicked();
    access.BackClicked();
    EXPECT_EQ(Text(form.CalendarDate()), "09.03.2007");
    EXPECT_EQ(form.BuildCount(), 4);
}

TEST_F(Automation, HomeReturnsToToday) {
    TProgram form;
    Show(form, vmMonth, D(2001, 5, 5));
    TAccessToTarvolinImpl access(form);
    access.HomeClicked();
    // Today comes from the fixture's clock, set to 10.03.2007 10:00.
    EXPECT_EQ(Text(form.CalendarDate()), "10.03.2007");
    EXPECT_TRUE(form.RunningBuilder()->Finished());
}

TEST_F(Automation, OpenDateStartsThePlannerWithOneArgument) {
    const std::string out = LayOutPlanner();
    TProgram form;
    TAccessToTarvolinImpl access(form);
    access.SetZBNOpenDate("05.03.2007");
    EXPECT_EQ(WaitForPlanner(out), "TAG05.03.2007\n");
    EXPECT_EQ(form.BuildCount(), 0);
    // The planner gets "TAG" plus the date as one argument, nothing is rebuilt, and the date reads
    // back empty afterwards.
    EXPECT_EQ(access.ZBNOpenDate(), "");
}

TEST_F(Automation, OpenDateWithEmptyOrOddTextStaysOneArgument) {
    const std::string out = LayOutPlanner();
    TProgram form;
    TAccessToTarvolinImpl access(form);
    access.SetZBNOpenDate("");
    EXPECT_EQ(WaitForPlanner(out), "TAG\n");
    std::filesystem::remove(out);
    access.SetZBNOpenDate("5. 3. \"2007\" \\");
    EXPECT_EQ(WaitForPlanner(out), "TAG5. 3. \"2007\" \\\n");
}

TEST_F(Automation, ResizeTogglesTheFrameAndRedrawsToday) {
    TProgram form;
    Show(form, vmWeek, D(2007, 1, 1));
    TAccessToTarvolinImpl access(form);
    // The first call hides the frame and redraws today; the second brings back the sizeable
    // tool-window border.
    access.Resize();
    EXPECT_FALSE(form.Frame().FrameVisible);
    EXPECT_EQ(form.Window().BorderStyle(), bsNone);
    EXPECT_EQ(form.BuildCount(), 1);
    EXPECT_EQ(Text(form.CalendarDate()), "10.03.2007");
    access.Resize();
    EXPECT_TRUE(form.Frame().FrameVisible);
    EXPECT_EQ(form.Window().BorderStyle(), bsSizeToolWin);
}
