// The task window over the task table of a real database file: opening from the menu, listing,
// inserting, deleting and editing tasks, the remaining-days text, column widths kept in the registry.
// The main window's header cannot be included beside the list's, so the fixture is a small one of
// its own: a program folder with a copy of the sample database, a registry, a clock, answered dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>

#include "ADODB.h"
#include "Aufgaben1.h"
#include "DBTodoList.h"
#include "Dialogs.h"
#include "FileRights.h"
#include "GraphicsQt.h"
#include "HeldLock.h"
#include "Registry.h"
#include "TempDir.h"
#include "TodoInplaceEditors.h"
#include "VclPrivate.h"

namespace {
const char* const kTasks = "\\Software\\Hallowerk\\Zorbelin\\Aufgaben";

// Builds a date-time from a day serial plus a fraction of a day, so D(2026, 12, 7, 12) is that
// day's serial plus 12/24 = 0.5, which is noon.
TDateTime D(Word y, Word m, Word d, double hours = 0) {
    return TDateTime(double(SysUtils::EncodeDate(y, m, d)) + hours / 24.0);
}

// Each test gets a fresh temporary folder with its own registry, program folder and database copy,
// so no test sees another test's widths, settings or table changes.
class TaskWindow : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Points the registry at a folder inside the temporary folder for as long as the fixture
    // lives. That folder is created in SetUp.
    testsupport::ScopedEnv registry{"ZORBELIN_REGISTRY", dir.file("registry")};
    // The time the window reads. SetUp installs a clock that returns this value, so a test can set
    // it before Open, as the insert test does.
    TDateTime now;
    // Text of every dialog answered by the default answerer, in order, so a test can count the
    // error messages.
    std::vector<std::string> dialogs;
    // The database folder with a trailing '/', because the connection string appends the file name
    // directly.
    std::string db;
    // Owns the window under test. Resetting it destroys the window, so a test can reopen it and
    // read settings the previous instance saved.
    std::unique_ptr<TAufgaben> window;

    void SetUp() override {
        Application->Initialize();
        std::filesystem::create_directories(dir.path() / "registry");
        std::filesystem::create_directories(dir.path() / "program" / "DB");
        SysUtils::SetProgramFolder(ProgramFolder());
        // The lambda captures this, so changing now later in a test still moves the clock.
        SysUtils::SetClock([this] { return now; });
        // Every dialog is answered at once with OK, so a test never blocks on a modal message.
        // RunModal and the read-only test swap in their own answerer.
        Dialogs::SetDialogAnswerer([this](TModalDialog& d) {
            dialogs.push_back(d.Text());
            d.Press("OK");
        });
        // Tests write to a copy of the sample database inside the temporary folder, never to the
        // sample itself.
        std::filesystem::copy_file(ZB_SAMPLE_DATABASE, dir.path() / "program" / "DB" / "zorbelin.mde");
        db = ProgramFolder() + "DB/";
        // Set before the inserts, so the due dates below relate to noon on 7.12.2026.
        now = D(2026, 12, 7, 12);
        // Empties the table, so the five rows inserted next are all it holds and counts such as 5
        // and 6 are exact.
        Execute("DELETE FROM Aufgaben");
        // Due in 2 days 20 hours, later today, earlier today, a day and an hour ago; the last one is done.
        Execute("INSERT INTO Aufgaben (Betreff, Memo, Fertig, Eingefuegt, ProzentFertig, FertigDatum, Prioritaet, "
                "Status, [Key]) VALUES "
                "('Steuer', 'Belege', 0, " +
                Num(D(2026, 12, 1)) + ", 0, " + Num(D(2026, 12, 10, 8)) +
                ", 3, 2, 'k1'),"
                "('Brief', '', 0, " +
                Num(D(2026, 12, 1)) + ", 0, " + Num(D(2026, 12, 7, 18)) +
                ", 2, 0, 'k2'),"
                "('Anruf', '', 0, " +
                Num(D(2026, 12, 1)) + ", 0, " + Num(D(2026, 12, 7, 6)) +
                ", 2, 3, 'k3'),"
                "('Rasen', '', 0, " +
                Num(D(2026, 12, 1)) + ", 0, " + Num(D(2026, 12, 6, 11)) +
                ", 1, 0, 'k4'),"
                "('Putzen', '', 1, " +
                Num(D(2026, 12, 1)) + ", 100, " + Num(D(2026, 12, 2)) + ", 2, 2, 'k5')");
    }
    void TearDown() override {
        // The window goes first, so anything it does while being destroyed still sees the test's
        // program folder and clock.
        window.reset();
        Dialogs::SetDialogAnswerer(nullptr);
        SysUtils::ResetClock();
        SysUtils::SetProgramFolder("");
    }

    std::string ProgramFolder() const { return dir.str() + "program/"; }
    static std::string ZorbelinConnectionString(const std::string& folder) {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "zorbelin.mde;Persist Security Info=False";
    }
    // Creates the key if it is missing. A failure to open it stops the test through ASSERT_TRUE.
    void WriteUserInteger(const char* key, const char* name, int value) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger(name, value);
    }

    static std::string Num(TDateTime t) {
        // SQL takes the number with '.', whatever the process locale is.
        return SysUtils::FloatToCText(t.Val, 8, true);
    }
    std::string Connection() const { return ZorbelinConnectionString(db); }
    // Opens a separate connection for each statement, so setup and checks go to the file directly
    // rather than through the window's data set.
    void Execute(const std::string& sql) {
        TADOConnection c(nullptr);
        c.SetConnectionString(Connection());
        c.SetLoginPrompt(false);
        c.Open();
        c.Execute(sql);
    }
    std::string Query(const std::string& sql) {
        TADOQuery q(nullptr);
        q.SetConnectionString(Connection());
        q.SQL()->SetText(sql);
        q.Open();
        return q.IsEmpty() ? "<none>" : q.Fields()->Fields(0)->AsString();
    }
    // Reads the row count through its own connection, so it reflects what was stored, not what the
    // list shows.
    int Count() { return std::stoi(Query("SELECT COUNT(*) FROM Aufgaben")); }

    // Non-modal opening. The connection string is set before Show, so showing the window is what
    // activates the data set.
    TAufgaben* Open() {
        window = std::make_unique<TAufgaben>(nullptr);
        window->ADODataSetAufgaben->SetConnectionString(Connection());
        window->Show();
        return window.get();
    }
    // Linear search over the list's items by record key. Returns nullptr when no item carries that
    // key, for example after a deletion.
    TTodoItem* Item(const std::string& key) {
        TTodoItemCollection* items = window->DBTodoList1->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (items->Items(i)->DBKey == key) return items->Items(i);
        return nullptr;
    }
    // One width per column in column order. In this table that is five entries, indexes 0 to 4.
    std::vector<int> Widths() {
        std::vector<int> w;
        for (int i = 0; i < window->DBTodoList1->Columns()->Count(); ++i)
            w.push_back(window->DBTodoList1->Columns()->Items(i)->Width());
        return w;
    }
    // The window as the main window's menu shows it: modal. Steps run inside its modal loop, as a
    // person's input would; the window closes afterwards.
    void RunModal(const std::function<void(TAufgaben*)>& steps) {
        // Same construction as Open, but the answerer installed here replaces the fixture's one
        // for the whole modal run. It runs the steps once the window's own modal dialog comes up.
        window = std::make_unique<TAufgaben>(nullptr);
        window->ADODataSetAufgaben->SetConnectionString(Connection());
        Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
            if (d.Form() == window.get()) steps(window.get());
        });
        window->ShowModal();
    }
    // Polls done every 5 ms while letting the event loop run, so queued input and repaints are
    // processed. Returns false after timeoutMs, 10 seconds by default, if done never became true.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QTest::qWait(5);
        }
        return true;
    }
    // Input goes through the window system's path: to the control's top-level window, where modality
    // and the stacking of windows decide who gets it.
    static QWindow* WindowOf(TControl* c) { return Vcl::Detail::HandleWidget(c)->window()->windowHandle(); }
    // Converts a point in the control's own coordinates into coordinates of its top-level window,
    // which is where QTest delivers the mouse event.
    static QPoint InWindow(TControl* c, const TPoint& p) {
        QWidget* w = Vcl::Detail::HandleWidget(c);
        return w->mapTo(w->window(), QPoint(p.X, p.Y));
    }
    static TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    // Clicks 10 pixels right of the cell's left edge at its vertical middle. The row comes from
    // the item's current index, so sorting does not matter.
    void ClickCell(TAufgaben* w, const std::string& key, int column) {
        TTodoListBox* box = w->DBTodoList1->ListBox();
        const TRect cell = box->CellRect(Item(key)->Index(), column);
        const TPoint at{cell.Left + 10, (cell.Top + cell.Bottom) / 2};
        QTest::mouseClick(WindowOf(box), Qt::LeftButton, {}, InWindow(box, at));
    }
    static void Keys(std::initializer_list<Qt::Key> keys) {
        // Keys go to the window that has the keyboard focus.
        for (Qt::Key k : keys) QTest::keyClick(QGuiApplication::focusWindow(), k);
    }
    // Reads the saved width of column i, or -1 when the key cannot be opened or the value
    // "AGCol<i>" does not exist.
    int ReadWidth(int i) {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(kTasks)) return -1;
        const std::string name = "AGCol" + std::to_string(i);
        return reg.ValueExists(name) ? reg.ReadInteger(name) : -1;
    }
};

} // namespace

TEST_F(TaskWindow, ShowingListsEveryTaskWithTheListsTexts) {
    TAufgaben* w = Open();
    EXPECT_EQ(w->Caption(), "Aufgaben Zorbelin");
    ASSERT_TRUE(w->ADODataSetAufgaben->Active());
    ASSERT_EQ(w->DBTodoList1->Items()->Count(), 5);
    // Column 4 is the status column, so the list starts sorted by status.
    EXPECT_EQ(w->DBTodoList1->SortColumn(), 4);
    EXPECT_TRUE(w->DBTodoList1->Sorted());
    TTodoListBox* box = w->DBTodoList1->ListBox();
    // The k1 row shows its subject, its due date 10.12.2026, its priority 3 as "Hoch" and its
    // status 2 as "in Bearbeitung".
    EXPECT_EQ(box->CellText(Item("k1"), 1, false), "Steuer");
    EXPECT_EQ(box->CellText(Item("k1"), 2, false), "10.12.2026");
    EXPECT_EQ(box->CellText(Item("k1"), 3, true), "Hoch");
    EXPECT_EQ(box->CellText(Item("k1"), 4, false), "in Bearbeitung");
    EXPECT_EQ(box->CellText(Item("k3"), 4, false), "fast fertig");
    EXPECT_EQ(box->CellText(Item("k4"), 3, true), "Niedrig");
    EXPECT_EQ(box->CellText(Item("k4"), 4, false), "Noch nicht begonnen");
}

TEST_F(TaskWindow, EditingASubjectWritesItToTheTable) {
    TAufgaben* w = Open();
    const int row = Item("k2")->Index();
    w->DBTodoList1->SetSelected(Item("k2"));
    w->DBTodoList1->ShowEditor(row, 1);
    // The delete button rests while a cell is edited.
    EXPECT_FALSE(w->DeleteButton->Enabled());
    w->DBTodoList1->ListBox()->TextEditor()->SetText("Brief an Oma");
    w->DBTodoList1->HideEditor();
    // Hiding the editor commits the typed text, and the delete button is enabled again.
    EXPECT_TRUE(w->DeleteButton->Enabled());
    EXPECT_EQ(Query("SELECT Betreff FROM Aufgaben WHERE [Key] = 'k2'"), "Brief an Oma");
    // Only the edited record changes. k1 keeps its subject.
    EXPECT_EQ(Query("SELECT Betreff FROM Aufgaben WHERE [Key] = 'k1'"), "Steuer");
}

TEST_F(TaskWindow, TheInsertButtonAddsATaskDueInFourteenDays) {
    // At 10:00 on 7.12.2026 the new task's due date should be 14 days later, 21.12.2026 10:00, as
    // checked below.
    now = D(2026, 12, 7, 10);
    TAufgaben* w = Open();
    w->EinfuegbuttonClick(w->Einfuegbutton);
    EXPECT_EQ(w->StatusText(), "Aufgabe eingefügt");
    ASSERT_EQ(w->DBTodoList1->Items()->Count(), 6);
    // The editor is hidden and the window closed before the table is read through a separate
    // connection.
    w->DBTodoList1->HideEditor();
    w->Close();
    ASSERT_EQ(Count(), 6);
    // The only key not matching 'k_' belongs to the inserted row. It must be an upper-case GUID in
    // braces.
    const std::string key = Query("SELECT [Key] FROM Aufgaben WHERE [Key] NOT LIKE 'k_'");
    EXPECT_TRUE(std::regex_match(key, std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})"))) << key;
    const std::string where = " FROM Aufgaben WHERE [Key] = '" + key + "'";
    EXPECT_EQ(Query("SELECT Betreff" + where), "Betreff");
    EXPECT_EQ(Query("SELECT Memo" + where).rfind("Aufgabenstellung", 0), 0u);
    EXPECT_EQ(Query("SELECT Prioritaet" + where), "2");
    EXPECT_EQ(Query("SELECT Status" + where), "0");
    TADOQuery q(nullptr);
    q.SetConnectionString(Connection());
    q.SQL()->SetText("SELECT FertigDatum, Eingefuegt" + where);
    q.Open();
    EXPECT_NEAR(q.Fields()->Fields(0)->AsFloat(), D(2026, 12, 21, 10).Val, 1e-6);
    // Eingefuegt holds the insertion moment, which is the clock's time, 10:00 on 7.12.2026.
    EXPECT_NEAR(q.Fields()->Fields(1)->AsFloat(), D(2026, 12, 7, 10).Val, 1e-6);
}

TEST_F(TaskWindow, DeleteNeedsASelectedTask) {
    TAufgaben* w = Open();
    w->DBTodoList1->SetSelected(nullptr);
    // A known status text set beforehand shows that the click with no selection writes no status
    // at all.
    w->ShowStatus("vorher");
    w->DeleteButtonClick(w->DeleteButton);
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(w->StatusText(), "vorher");

    w->DBTodoList1->SetSelected(Item("k4"));
    w->DeleteButtonClick(w->DeleteButton);
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(Query("SELECT Betreff FROM Aufgaben WHERE [Key] = 'k4'"), "<none>");
    EXPECT_EQ(w->StatusText(), "Aufgabe gelöscht");
    // After the deletion the list stays editable.
    EXPECT_TRUE(w->DBTodoList1->Editable());
}

TEST_F(TaskWindow, SelectingATaskTellsTheDaysLeftOrThatItIsOverdue) {
    TAufgaben* w = Open();
    // Clears the status first, so a selection that writes nothing returns "" rather than an older
    // text.
    auto select = [&](const char* key) {
        w->ShowStatus("");
        w->DBTodoList1ItemSelect(w->DBTodoList1, Item(key));
        return w->StatusText();
    };
    // Now is 7.12 at 12:00. k1 is due 10.12 at 08:00, 2 days 20 hours later, which gives 2. k2 is
    // due at 18:00 the same day, which gives 0.
    EXPECT_EQ(select("k1"), "Verbleibende Tage für diese Aufgabe: 2");
    EXPECT_EQ(select("k2"), "Verbleibende Tage für diese Aufgabe: 0");
    // Six hours late is late: not "0 days left".
    EXPECT_EQ(select("k3"), "Achtung, die selektierte Aufgabe ist überfällig");
    EXPECT_EQ(select("k4"), "Achtung, die selektierte Aufgabe ist überfällig");
    // A done task is marked completed in the table and gets no text.
    EXPECT_EQ(select("k5"), "");
    EXPECT_EQ(Item("k5")->Status(), tsCompleted);
    EXPECT_EQ(Query("SELECT Status FROM Aufgaben WHERE [Key] = 'k5'"), "1");
    // Selecting nothing leaves the status empty.
    w->DBTodoList1ItemSelect(w->DBTodoList1, nullptr);
    EXPECT_EQ(w->StatusText(), "");
}

TEST_F(TaskWindow, TheColumnsOwnWidthsShowTheirCaptionsAndTheLongestStatus) {
    TAufgaben* w = Open();
    TCanvas measure;
    measure.Font()->Assign(w->DBTodoList1->HeaderFont());
    for (int i = 0; i < w->DBTodoList1->Columns()->Count(); ++i) {
        TTodoColumnItem* col = w->DBTodoList1->Columns()->Items(i);
        // The header's text box leaves 4 pixels either side, and 16 on a sorted column for its mark.
        EXPECT_LE(measure.TextWidth(col->Caption()) + 8 + 16, col->Width()) << col->Caption();
    }
    // The status column must fit each of the four status texts in each of the three fonts a status
    // cell can be drawn in.
    TTodoColumnItem* status = w->DBTodoList1->Columns()->Items(4);
    for (TFont* font : {status->Font(), w->DBTodoList1->PriorityFont(), w->DBTodoList1->CompletionFont()}) {
        measure.Font()->Assign(font);
        for (const char* text : {"Noch nicht begonnen", "in Bearbeitung", "fast fertig", "fertig"})
            EXPECT_LE(measure.TextWidth(text), status->Width()) << text;
    }
    // The subject and the date keep their room.
    EXPECT_EQ(Widths()[1], 200);
    EXPECT_EQ(Widths()[2], 100);
}

TEST_F(TaskWindow, ColumnWidthsComeFromTheRegistryUpToTheFirstMissingOne) {
    Open();
    const std::vector<int> own = Widths();
    // Destroying the window before writing values means the next Open reads them fresh.
    window.reset();
    WriteUserInteger(kTasks, "AGCol0", 30);
    WriteUserInteger(kTasks, "AGCol1", 250);
    WriteUserInteger(kTasks, "AGCol3", 77);
    // A value beyond the last column is left alone.
    WriteUserInteger(kTasks, "AGCol5", 99);
    Open();
    // AGCol0 and AGCol1 are applied. AGCol2 is missing, so reading stops there: AGCol3 = 77 and
    // AGCol5 are ignored and columns 2 to 4 keep their own widths.
    EXPECT_EQ(Widths(), (std::vector<int>{30, 250, own[2], own[3], own[4]}));
    window.reset();
    // Widths the user set win, also narrower ones.
    for (int i = 0; i < 5; ++i) WriteUserInteger(kTasks, ("AGCol" + std::to_string(i)).c_str(), 20 + i);
    Open();
    EXPECT_EQ(Widths(), (std::vector<int>{20, 21, 22, 23, 24}));
    window.reset();
    // A damaged file: no column wider than the screen, none below nothing.
    WriteUserInteger(kTasks, "AGCol0", 0x7fffffff);
    WriteUserInteger(kTasks, "AGCol1", int(0x80000000u));
    Open();
    // 0x7fffffff is clamped down to the screen width, and the most negative int is clamped up to
    // 0.
    EXPECT_EQ(Widths()[0], Screen->Width());
    EXPECT_EQ(Widths()[1], 0);
    // AGCol2 still holds 22 from the loop above, and a column after clamped ones is read normally.
    EXPECT_EQ(Widths()[2], 22);
}

TEST_F(TaskWindow, WithoutTheFirstWidthAllColumnsKeepTheirOwn) {
    Open();
    const std::vector<int> own = Widths();
    window.reset();
    WriteUserInteger(kTasks, "AGCol1", 250);
    Open();
    // AGCol0 is missing, so reading stops at once and AGCol1 = 250 is not applied.
    EXPECT_EQ(Widths(), own);
}

TEST_F(TaskWindow, ClosingKeepsTheWidthsAndStopsTheBinding) {
    TAufgaben* w = Open();
    w->DBTodoList1->Columns()->Items(2)->SetWidth(140);
    const std::vector<int> shown = Widths();
    w->Close();
    // On closing, each column's width is written as AGCol<i>, including column 2's changed width
    // of 140.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadWidth(i), shown[i]) << i;
    EXPECT_EQ(ReadWidth(2), 140);
    EXPECT_FALSE(w->ADODataSetAufgaben->Active());
    EXPECT_FALSE(w->DataSourceAufgaben->Enabled());
    // The placement goes beside the program, not into the current folder.
    window.reset();
    const std::string ini = SysUtils::ReadFileBytes(ProgramFolder() + "Zorbelin.INI");
    EXPECT_NE(ini.find("[Aufgaben]"), std::string::npos) << ini;
}

TEST_F(TaskWindow, ATableThatCannotBeOpenedIsReportedAndTheWindowCloses) {
    window = std::make_unique<TAufgaben>(nullptr);
    // The folder "fehlt" is never created, so the data set cannot open the database file.
    window->ADODataSetAufgaben->SetConnectionString(ZorbelinConnectionString(dir.str() + "fehlt/"));
    window->Show();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "Es ist ein Fehler aufgetreten");
    // Exactly one error dialog is shown, and the window does not stay visible.
    EXPECT_FALSE(window->Visible());
}

TEST_F(TaskWindow, ToolButtonsShowTheirCaptionsAndTheChosenTasksNotesAreReadable) {
    TAufgaben* w = Open();
    w->SetBounds(0, 0, 633, 480);
    ASSERT_NE(Item("k1"), nullptr);
    Item("k1")->Select();
    Application->ProcessMessages();
    // Grabs the window as drawn after the selection was processed, so the pixel checks below see
    // the selected row.
    const QImage shot = Vcl::Detail::HandleWidget(w)->grab().toImage();
    // Counts pixels darker than gray level 90 inside control c. Its position is taken relative to
    // the window's client origin, which matches the grabbed image.
    const auto dark = [&](TControl* c) {
        const TPoint p = c->ClientToScreen({0, 0});
        const TPoint o = w->ClientToScreen({0, 0});
        int n = 0;
        for (int y = p.Y - o.Y; y < p.Y - o.Y + c->Height(); ++y)
            for (int x = p.X - o.X; x < p.X - o.X + c->Width(); ++x)
                if (qGray(shot.pixel(x, y)) < 90) ++n;
        return n;
    };
    for (TControl* button : std::initializer_list<TControl*>{w->Datei1, w->Einfuegbutton, w->DeleteButton})
        EXPECT_GT(dark(button), 15) << static_cast<TSpeedButton*>(button)->Caption();

    // The chosen row in the selection's colour: its notes band below the cells carries light text.
    const QColor selection = GraphicsQt::ToQColor(clHighlight);
    // Finds the vertical extent of the selection colour at x = 300. A band more than 40 pixels
    // tall means the selected row includes its notes below the cells.
    int top = shot.height(), bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        if (shot.pixelColor(300, y) == selection) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_GT(bottom - top, 40);
    int light = 0, blue = 0;
    // The lowest 30 rows of that band, across the first 200 pixels, must contain light text pixels
    // and no strongly blue ones.
    for (int y = bottom - 30; y <= bottom; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++light;
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
        }
    EXPECT_GT(light, 10);
    EXPECT_EQ(blue, 0);
}

TEST_F(TaskWindow, StatusAndPriorityAreChosenFromTheirDropDownWhileTheWindowIsModal) {
    RunModal([&](TAufgaben* w) {
        TTodoListBox* box = w->DBTodoList1->ListBox();
        TForm* popup = box->EditorParent();
        TInplaceListBox* status = box->StatusEditor();
        TInplaceListBox* priority = box->PriorityEditor();
        // A click: "in Bearbeitung" for a task not started.
        ClickCell(w, "k4", 4);
        ASSERT_TRUE(WaitUntil([&] { return popup->Visible() && box->ActiveEditor() == status; }));
        // Entry 0 is "Noch nicht begonnen", matching stored status 0. Clicking entry 2 below
        // stores 2, "in Bearbeitung".
        ASSERT_EQ(status->Items()->Get(0), "Noch nicht begonnen");
        // The longest entry fits.
        TCanvas measure;
        measure.Font()->Assign(status->Font());
        EXPECT_LE(measure.TextWidth("Noch nicht begonnen") + 4, status->ClientWidth());
        EXPECT_EQ(popup->Width(), status->Width());
        const TPoint at = Centre(status->ItemRect(2));
        QTest::mouseClick(WindowOf(status), Qt::LeftButton, {}, InWindow(status, at));
        EXPECT_TRUE(WaitUntil([&] { return Query("SELECT Status FROM Aufgaben WHERE [Key] = 'k4'") == "2"; }));
        EXPECT_EQ(int(Item("k4")->Status()), int(tsInProgress));
        EXPECT_FALSE(popup->Visible());

        // Down and Return: one step up from "Niedrig" to "Normal".
        ClickCell(w, "k4", 3);
        ASSERT_TRUE(WaitUntil([&] { return popup->Visible() && box->ActiveEditor() == priority; }));
        // k4's stored priority 1 shows as entry 1. Down moves to entry 2, which is stored as
        // priority 2.
        EXPECT_EQ(priority->ItemIndex(), 1);
        // Keys go to the focus window, so the key presses wait until the priority list's window
        // has the focus.
        ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == WindowOf(priority); }));
        Keys({Qt::Key_Down, Qt::Key_Return});
        EXPECT_TRUE(WaitUntil([&] { return Query("SELECT Prioritaet FROM Aufgaben WHERE [Key] = 'k4'") == "2"; }));
        EXPECT_FALSE(popup->Visible());

        // A double click: "fast fertig". The second press falls on whatever lies under the pointer by
        // then, and opens nothing there.
        ClickCell(w, "k1", 4);
        ASSERT_TRUE(WaitUntil([&] { return popup->Visible() && box->ActiveEditor() == status; }));
        // Entry 3, "fast fertig", is aimed at through global coordinates, because the window under
        // the pointer changes between the two presses.
        const TPoint entry = Centre(status->ItemRect(3));
        const QPoint global = Vcl::Detail::HandleWidget(status)->mapToGlobal(QPoint(entry.X, entry.Y));
        for (int i = 0; i < 2; ++i) {
            // The first press closes the popup, so the second press goes to the list underneath at
            // the same screen point.
            QWindow* under = popup->Visible() ? WindowOf(status) : WindowOf(box);
            QTest::mousePress(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
            QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
            // Within the double-click time.
            QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        }
        EXPECT_TRUE(WaitUntil([&] { return Query("SELECT Status FROM Aufgaben WHERE [Key] = 'k1'") == "3"; }));
        // The double click leaves no editor open.
        EXPECT_EQ(box->ActiveEditor(), nullptr);
        EXPECT_FALSE(popup->Visible());
    });
    // The table keeps the choices after the window closed.
    EXPECT_EQ(Query("SELECT Status FROM Aufgaben WHERE [Key] = 'k4'"), "2");
    EXPECT_EQ(Query("SELECT Prioritaet FROM Aufgaben WHERE [Key] = 'k4'"), "2");
    EXPECT_EQ(Query("SELECT Status FROM Aufgaben WHERE [Key] = 'k1'"), "3");
}

TEST_F(TaskWindow, AClickOnADueDateChangesNothingAndATypedDayIsStored) {
    // 16.12.2026 18:00 and 17.12.2026 at midnight.
    Execute("UPDATE Aufgaben SET FertigDatum = 46372.75 WHERE [Key] = 'k2'");
    Execute("UPDATE Aufgaben SET FertigDatum = 46373 WHERE [Key] = 'k1'");
    const auto stored = [&](const char* key) {
        TADOQuery q(nullptr);
        q.SetConnectionString(Connection());
        q.SQL()->SetText(std::string("SELECT FertigDatum FROM Aufgaben WHERE [Key] = '") + key + "'");
        q.Open();
        return q.Fields()->Fields(0)->AsFloat();
    };
    RunModal([&](TAufgaben* w) {
        TTodoListBox* box = w->DBTodoList1->ListBox();
        TTodoDateTimePicker* date = box->DateEditor();
        // Elsewhere: the list below its rows.
        const auto elsewhere = [&] {
            const TPoint at{300, box->ClientHeight() - 4};
            // The point must lie below every row, so the click only closes the editor and hits no
            // cell.
            ASSERT_LT(box->ItemAtPos(at, true), 0);
            QTest::mouseClick(WindowOf(box), Qt::LeftButton, {}, InWindow(box, at));
            ASSERT_TRUE(WaitUntil([&] { return box->ActiveEditor() == nullptr; }));
        };
        for (const char* key : {"k2", "k1"}) {
            const double before = stored(key);
            // Three rounds of opening and closing the date editor must each leave the stored value
            // unchanged, including k2's 18:00 time and k1's midnight.
            for (int click = 0; click < 3; ++click) {
                ClickCell(w, key, 2);
                ASSERT_TRUE(WaitUntil([&] { return box->ActiveEditor() == date; }));
                elsewhere();
                EXPECT_DOUBLE_EQ(stored(key), before) << key << " " << click;
            }
            EXPECT_EQ(box->CellText(Item(key), 2, false), key == std::string("k2") ? "16.12.2026" : "17.12.2026");
        }
        // The click picks the day: what is typed replaces it, and the time of day stays.
        ClickCell(w, "k2", 2);
        ASSERT_TRUE(WaitUntil([&] { return box->ActiveEditor() == date; }));
        ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == WindowOf(date); }));
        // Typing "20" replaces the day 16. With the time kept, the stored value becomes 46372.75 +
        // 4 = 46376.75, as checked after the modal run.
        Keys({Qt::Key_2, Qt::Key_0});
        elsewhere();
        EXPECT_EQ(box->CellText(Item("k2"), 2, false), "20.12.2026");
    });
    EXPECT_DOUBLE_EQ(stored("k2"), 46376.75);
    EXPECT_DOUBLE_EQ(stored("k1"), 46373.0);
}

TEST_F(TaskWindow, ATableThatCannotBeChangedOffersNoChangeAndSaysSoOnce) {
    // The database in a folder the user may not write to.
    const std::filesystem::path folder = dir.path() / "program" / "DB";
    // Read and execute only for everyone, so the database file can be read but the folder cannot
    // be written while this test runs.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    std::vector<std::string> messages;
    {
        testsupport::ScopedUserFileRights user;
        window = std::make_unique<TAufgaben>(nullptr);
        window->ADODataSetAufgaben->SetConnectionString(Connection());
        Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
            // Dialogs other than the window itself are recorded and answered. The window's own
            // modal run carries the checks.
            if (d.Form() != window.get()) {
                messages.push_back(d.Text());
                d.Press("OK");
                return;
            }
            TAufgaben* w = window.get();
            TTodoListBox* box = w->DBTodoList1->ListBox();
            EXPECT_TRUE(w->TableReadOnly());
            EXPECT_FALSE(w->Einfuegbutton->Enabled());
            EXPECT_FALSE(w->DeleteButton->Enabled());
            // Clicks on a priority, a subject and a date, keys and the "Neu" button: nothing to edit.
            for (int column : {3, 1, 2, 0}) {
                ClickCell(w, "k4", column);
                EXPECT_EQ(box->ActiveEditor(), nullptr) << column;
                EXPECT_FALSE(box->EditorParent()->Visible()) << column;
            }
            EXPECT_FALSE(Item("k4")->Complete());
            // None of these keys opens an editor or changes the list.
            Keys({Qt::Key_F2, Qt::Key_Insert, Qt::Key_A, Qt::Key_Delete});
            EXPECT_EQ(box->ActiveEditor(), nullptr);
            const TPoint button = Centre(w->Einfuegbutton->ClientRect());
            QTest::mouseClick(WindowOf(w->Einfuegbutton), Qt::LeftButton, {}, InWindow(w->Einfuegbutton, button));
            EXPECT_EQ(w->DBTodoList1->Items()->Count(), 5);
            // A done task keeps the status its record has.
            ClickCell(w, "k5", 1);
            // k5 has Fertig set but stored status 2. With the table read-only it stays in
            // progress, unlike the selection test, where it was stored as completed (status 1).
            EXPECT_EQ(int(Item("k5")->Status()), int(tsInProgress));
            // The read-only message has appeared once and is not repeated after all these clicks
            // and keys.
            EXPECT_EQ(messages.size(), 1u);
        });
        window->ShowModal();
    }
    // Write permission is restored before the table is read again below.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], TAufgaben::ReadOnlyText);
    EXPECT_EQ(Count(), 5);
    // Priority 1, Fertig false and k5's status 2 are all as inserted in SetUp, and the row count
    // is still 5.
    EXPECT_EQ(Query("SELECT Prioritaet FROM Aufgaben WHERE [Key] = 'k4'"), "1");
    EXPECT_EQ(Query("SELECT Fertig FROM Aufgaben WHERE [Key] = 'k4'"), "False");
    EXPECT_EQ(Query("SELECT Status FROM Aufgaben WHERE [Key] = 'k5'"), "2");
}

TEST_F(TaskWindow, AChangeAnotherProgramKeepsOutIsUndoneAndTheWindowSaysWhy) {
    TAufgaben* w = Open();
    // The exclusive lock is taken after the window has opened its data set, so only the later
    // write is kept out.
    testsupport::HeldLock held = testsupport::HeldLock::ExclusiveDatabase(db + "zorbelin.mde");
    ASSERT_TRUE(held.Held());
    w->DBTodoList1->SetSelected(Item("k2"));
    w->DBTodoList1->ShowEditor(Item("k2")->Index(), 1);
    w->DBTodoList1->ListBox()->TextEditor()->SetText("Brief an Oma");
    w->DBTodoList1->HideEditor();
    // The failed write is undone in the list: the item shows its stored subject again.
    EXPECT_EQ(Item("k2")->Subject(), "Brief");
    EXPECT_EQ(w->StatusText().rfind("Die Änderung wurde nicht gespeichert: ", 0), 0u) << w->StatusText();
    EXPECT_TRUE(w->DeleteButton->Enabled());
    held.Release();
    // Once the lock is released, the table still holds the old subject, so nothing was written
    // late.
    EXPECT_EQ(Query("SELECT Betreff FROM Aufgaben WHERE [Key] = 'k2'"), "Brief");
}
