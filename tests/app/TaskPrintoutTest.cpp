// The printout of the task window over the task table of a real database file: the page as laid
// out (texts and millimetres), page breaks, the printed priority and status texts, and the menu's
// way through the printer dialog to a PDF file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "ADODB.h"
#include "Aufgaben1.h"
#include "AufgabenDrucken.h"
#include "DBTodoList.h"
#include "Dialogs.h"
#include "Menus.h"
#include "TempDir.h"

namespace {

// Builds a TDateTime from the day number that EncodeDate gives plus hours/24, so D(2026, 12, 7,
// 18.5) is 18:30 on 7 December, which prints as "07.12.2026 18:30:00" in the first test.
TDateTime D(Word y, Word m, Word d, double hours = 0) {
    return TDateTime(double(SysUtils::EncodeDate(y, m, d)) + hours / 24.0);
}

// Turns the date's serial number into text that AddTask splices straight into the SQL statement as
// a numeric literal.
std::string Num(TDateTime t) {
    // SQL takes the number with '.', whatever the process locale is.
    return SysUtils::FloatToCText(t.Val, 8, true);
}

// Reads the whole file and returns -1 unless it starts with "%PDF-"; a missing file reads as empty
// and gives -1 too. Otherwise it counts "/Type /Page" entries, and the negative lookahead drops
// "/Pages" tree nodes so only leaf pages are counted.
int PdfPages(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), {});
    if (pdf.rfind("%PDF-", 0) != 0) return -1;
    const std::regex page(R"(/Type\s*/Page(?![a-zA-Z]))");
    return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// Each test gets its own temporary folder holding a copy of the sample database, a registry
// redirected into that folder, and a clock fixed at noon on 7 December 2026.
class TaskPrintout : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir, so the folder object exists before the variable that points into it; the
    // registry folder itself is only created in SetUp.
    testsupport::ScopedEnv registry{"ZORBELIN_REGISTRY", dir.file("registry")};
    std::unique_ptr<TAufgaben> window;
    // Collects the caption of every modal dialog the answerer sees, so a test can check exactly
    // which dialogs the menu opened.
    std::vector<std::string> dialogs;

    void SetUp() override {
        Application->Initialize();
        std::filesystem::create_directories(dir.path() / "registry");
        std::filesystem::create_directories(dir.path() / "program" / "DB");
        SysUtils::SetProgramFolder(dir.str() + "program/");
        SysUtils::SetClock([] { return D(2026, 12, 7, 12); });
        std::filesystem::copy_file(ZB_SAMPLE_DATABASE, dir.path() / "program" / "DB" / "zorbelin.mde");
        // Empties the task table of the copied file so each test sees only the rows it adds, while
        // the table and its columns stay in place.
        Execute("DELETE FROM Aufgaben");
    }
    void TearDown() override {
        // The window is destroyed before the dialog answerer, clock and program folder are reset.
        window.reset();
        Dialogs::SetDialogAnswerer(nullptr);
        SysUtils::ResetClock();
        SysUtils::SetProgramFolder("");
    }

    // The same string serves Execute and the window's data set, so both reach the copy under
    // program/DB and not the sample file.
    std::string Connection() const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.str() +
               "program/DB/zorbelin.mde;"
               "Persist Security Info=False";
    }
    // Opens a fresh connection with the login prompt off for each statement and drops it at the
    // end of the call.
    void Execute(const std::string& sql) {
        TADOConnection c(nullptr);
        c.SetConnectionString(Connection());
        c.SetLoginPrompt(false);
        c.Open();
        c.Execute(sql);
    }
    // Priority and status go into the SQL unquoted, so the caller can pass "NULL" or "-1" as
    // literals; every row is unfinished, 0 percent done and inserted on 1 December 2026.
    void AddTask(const std::string& subject, const std::string& memo, TDateTime due, const std::string& priority,
                 const std::string& status, const std::string& key) {
        Execute("INSERT INTO Aufgaben (Betreff, Memo, Fertig, Eingefuegt, ProzentFertig, FertigDatum, Prioritaet, "
                "Status, [Key]) VALUES ('" +
                subject + "', '" + memo + "', 0, " + Num(D(2026, 12, 1)) + ", 0, " + Num(due) + ", " + priority + ", " +
                status + ", '" + key + "')");
    }
    // Adds n tasks "Aufgabe 1" to "Aufgabe n" with keys "n1" to "nn", all with priority 2, status
    // 0 and due on 10 December.
    void AddTasks(int n) {
        for (int i = 1; i <= n; ++i)
            AddTask("Aufgabe " + std::to_string(i), "", D(2026, 12, 10), "2", "0", "n" + std::to_string(i));
    }
    // The connection string is set before Show, so the window's data set points at the test
    // database when the window appears.
    TAufgaben* Open() {
        window = std::make_unique<TAufgaben>(nullptr);
        window->ADODataSetAufgaben->SetConnectionString(Connection());
        window->Show();
        return window.get();
    }
    // A printout's form is still there (each printing makes its own).
    static bool PrintoutOpen() {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (dynamic_cast<TAufgabenDrucken*>(Screen->Forms(i))) return true;
        return false;
    }
    // The printout laid out over the open task window's data set.
    std::unique_ptr<TAufgabenDrucken> Prepared() {
        // Prepare lays the pages out in memory without printing; the caller owns the printout and
        // frees it when the pointer goes out of scope.
        auto printout = std::make_unique<TAufgabenDrucken>(nullptr);
        printout->QuickRep1->SetDataSet(window->ADODataSetAufgaben);
        printout->QuickRep1->Prepare();
        return printout;
    }
    // Keeps the items one component put on the page, of one kind; a heading yields one text item
    // and one line item, the line being its underline.
    static std::vector<TQRPageItem> ItemsOf(const TQRPreparedPage& page, const TComponent* source,
                                            TQRPageItem::TKind kind = TQRPageItem::ikText) {
        std::vector<TQRPageItem> out;
        for (const TQRPageItem& item : page.Items)
            if (item.Source == source && item.Kind == kind) out.push_back(item);
        return out;
    }
    static std::vector<std::string> Texts(const TQRPreparedPage& page, const TComponent* source) {
        std::vector<std::string> out;
        for (const TQRPageItem& item : ItemsOf(page, source)) out.push_back(item.Text);
        return out;
    }
};

} // namespace

TEST_F(TaskPrintout, EveryTaskPrintsInTableOrderUnderUnderlinedHeadings) {
    AddTask("Steuer", "Belege sammeln\r\nund sortieren", D(2026, 12, 10, 8), "3", "2", "k1");
    AddTask("Brief", "", D(2026, 12, 24), "4", "1", "k2");
    AddTask("Anruf", "Oma", D(2026, 12, 7, 18.5), "0", "0", "k3");
    Open();
    auto p = Prepared();
    TQuickRep* rep = p->QuickRep1;
    EXPECT_EQ(rep->ReportTitle, "Aufgaben");
    EXPECT_EQ(rep->Page()->Orientation, poLandscape);
    ASSERT_EQ(rep->PageCount(), 1);
    const TQRPreparedPage& page = rep->Pages()[0];

    // Headings on the column header band: 10 mm left margin plus the field's left, 5 mm from the top.
    struct Heading {
        TQRLabel* label;
        const char* text;
        double left, width;
    };
    // Left values are relative to the 10 mm left margin, so "Betreff" starts at 10.26 mm and
    // "Status" at 260.83 mm.
    for (const Heading& h :
         {Heading{p->QRLabel1, "Betreff", 0.26, 87.31}, Heading{p->QRLabel2, "Aufgabe", 89.16, 104.25},
          Heading{p->QRLabel3, "BisDatum", 195.26, 33.60}, Heading{p->QRLabel4, "Prioritaet", 229.39, 18.79},
          Heading{p->QRLabel5, "Status", 250.83, 27.25}}) {
        const auto items = ItemsOf(page, h.label);
        ASSERT_EQ(items.size(), 1u) << h.text;
        EXPECT_EQ(items[0].Text, h.text);
        EXPECT_NEAR(items[0].Left, 10 + h.left, 1e-9) << h.text;
        EXPECT_NEAR(items[0].Width, h.width, 1e-9) << h.text;
        EXPECT_NEAR(items[0].Height, 3.97, 1e-9);
        EXPECT_GE(items[0].Top, 5.0);
        EXPECT_LE(items[0].Top + items[0].Height, 5 + 5.82);
        EXPECT_EQ(items[0].FontName, "Arial");
        EXPECT_EQ(items[0].FontSize, 8);
        const auto lines = ItemsOf(page, h.label, TQRPageItem::ikLine);
        ASSERT_EQ(lines.size(), 1u) << h.text;
        // The underline lies just below the text, at its top plus the 3.97 mm text height.
        EXPECT_NEAR(lines[0].Top, items[0].Top + 3.97, 1e-9);
        EXPECT_NEAR(lines[0].Width, h.width, 1e-9);
    }

    // One row per task in the table's order (not the list's sorting by status).
    EXPECT_EQ(Texts(page, p->QRExpr1), (std::vector<std::string>{"Steuer", "Brief", "Anruf"}));
    // Only the memo's first line is printed: "Belege sammeln\r\nund sortieren" shows as "Belege
    // sammeln", and an empty memo still gives an empty item.
    EXPECT_EQ(Texts(page, p->QRExpr2), (std::vector<std::string>{"Belege sammeln", "", "Oma"}));
    // A due time of midnight prints as the date alone, while any other time adds hours, minutes
    // and seconds.
    EXPECT_EQ(Texts(page, p->QRExpr3),
              (std::vector<std::string>{"10.12.2026 08:00:00", "24.12.2026", "07.12.2026 18:30:00"}));
    // Priority 3 prints "hoch", 4 "sehr hoch" and 0 "niedrigste"; status 2 prints "in
    // Bearbeitung", 1 "fertig" and 0 "nicht gestartet".
    EXPECT_EQ(Texts(page, p->QRExpr4), (std::vector<std::string>{"hoch", "sehr hoch", "niedrigste"}));
    EXPECT_EQ(Texts(page, p->QRExpr5), (std::vector<std::string>{"in Bearbeitung", "fertig", "nicht gestartet"}));
    const auto rows = ItemsOf(page, p->QRExpr5);
    EXPECT_NEAR(rows[0].Left, 10 + 250.56, 1e-9);
    EXPECT_NEAR(rows[0].Width, 27.52, 1e-9);
    EXPECT_EQ(rows[0].Alignment, taRightJustify);
    // Rows follow each other every 5.82 mm, and the first row is the same distance below the
    // headings.
    EXPECT_NEAR(rows[1].Top - rows[0].Top, 5.82, 1e-9);
    EXPECT_NEAR(rows[0].Top - ItemsOf(page, p->QRLabel5)[0].Top, 5.82, 1e-9);

    // "Seite 1" against the right edge of the band: 297 mm paper less the 5 mm right margin.
    const auto foot = ItemsOf(page, p->QRExpr6);
    ASSERT_EQ(foot.size(), 1u);
    EXPECT_EQ(foot[0].Text, "Seite 1");
    EXPECT_EQ(foot[0].Alignment, taRightJustify);
    EXPECT_NEAR(foot[0].Left + foot[0].Width, 292, 1e-9);
    // The footer band ends at 200 mm and is 5.82 mm high, so the page number must lie between
    // 194.18 and 200 mm.
    EXPECT_LE(foot[0].Top + foot[0].Height, 200 + 1e-9);
    EXPECT_GE(foot[0].Top, 200 - 5.82 - 1e-9);
}

TEST_F(TaskPrintout, PriorityAndStatusPrintTheirOwnTextsAndUnknownValuesPrintTheDefault) {
    // Priority has texts for 0 to 4 and status for 0 to 3; 7, -1, NULL and status 4 all print the
    // default text of value 0.
    const char* values[] = {"0", "1", "2", "3", "4", "7", "-1", "NULL"};
    int i = 0;
    for (const char* v : values) AddTask("T", "", D(2026, 12, 10), v, v, "k" + std::to_string(i++));
    Open();
    auto p = Prepared();
    const TQRPreparedPage& page = p->QuickRep1->Pages().at(0);
    EXPECT_EQ(Texts(page, p->QRExpr4), (std::vector<std::string>{"niedrigste", "niedrig", "normal", "hoch", "sehr hoch",
                                                                 "niedrigste", "niedrigste", "niedrigste"}));
    EXPECT_EQ(Texts(page, p->QRExpr5),
              (std::vector<std::string>{"nicht gestartet", "fertig", "in Bearbeitung", "fast fertig", "nicht gestartet",
                                        "nicht gestartet", "nicht gestartet", "nicht gestartet"}));
    // Text that is no number at all.
    AnsiString value = "x";
    // Calls the print handlers directly with text that is no number, which the database can't
    // deliver, and expects the same default as for unknown values.
    p->QRExpr4Print(p->QRExpr4, value);
    EXPECT_EQ(value, "niedrigste");
    value = "x";
    p->QRExpr5Print(p->QRExpr5, value);
    EXPECT_EQ(value, "nicht gestartet");
}

TEST_F(TaskPrintout, ALongSubjectStopsAtItsColumn) {
    const std::string subject = "Die Unterlagen für die Steuererklärung des vergangenen Jahres zusammensuchen, "
                                "kopieren und dem Steuerberater rechtzeitig vor Ablauf der Frist schicken";
    AddTask(subject, "", D(2026, 12, 10), "2", "0", "k1");
    Open();
    auto p = Prepared();
    const auto shown = ItemsOf(p->QuickRep1->Pages().at(0), p->QRExpr1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].Width, 87.31, 1e-9);
    ASSERT_FALSE(shown[0].Text.empty());
    EXPECT_LT(shown[0].Text.size(), subject.size());
    EXPECT_EQ(subject.rfind(shown[0].Text, 0), 0u);
    // The subject is cut at a word boundary: the printed text is a prefix of the subject, and the
    // subject's next character is a space.
    EXPECT_EQ(subject[shown[0].Text.size()], ' ');
}

// Page one holds 31 rows, so task 32 moves to page two, which repeats the headings and shows
// "Seite 2".
TEST_F(TaskPrintout, ThirtyTwoTasksTakeTwoPages) {
    AddTasks(32);
    Open();
    auto p = Prepared();
    ASSERT_EQ(p->QuickRep1->PageCount(), 2);
    const auto& pages = p->QuickRep1->Pages();
    EXPECT_EQ(Texts(pages[0], p->QRExpr1).size(), 31u);
    EXPECT_EQ(Texts(pages[1], p->QRExpr1), (std::vector<std::string>{"Aufgabe 32"}));
    EXPECT_EQ(Texts(pages[1], p->QRLabel1), (std::vector<std::string>{"Betreff"}));
    EXPECT_EQ(Texts(pages[0], p->QRExpr6), (std::vector<std::string>{"Seite 1"}));
    EXPECT_EQ(Texts(pages[1], p->QRExpr6), (std::vector<std::string>{"Seite 2"}));
}

// With no rows the report still prints one page with the headings and "Seite 1", but no data
// items.
TEST_F(TaskPrintout, AnEmptyTablePrintsOnePageWithHeadingsAndFooter) {
    Open();
    auto p = Prepared();
    ASSERT_EQ(p->QuickRep1->PageCount(), 1);
    const TQRPreparedPage& page = p->QuickRep1->Pages()[0];
    EXPECT_EQ(Texts(page, p->QRLabel3), (std::vector<std::string>{"BisDatum"}));
    EXPECT_TRUE(Texts(page, p->QRExpr1).empty());
    EXPECT_EQ(Texts(page, p->QRExpr6), (std::vector<std::string>{"Seite 1"}));
}

TEST_F(TaskPrintout, CancellingThePrinterDialogPrintsNothing) {
    AddTasks(3);
    TAufgaben* w = Open();
    const std::string pdf = dir.file("aufgaben.pdf");
    // The answerer records the caption, fills in the file name and then presses "Abbrechen", so
    // the test can check that cancelling writes no file even with a file name chosen.
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        dialogs.push_back(d.Caption());
        d.SetFileName(pdf);
        d.Press("Abbrechen");
    });
    w->drucken1->Click();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Drucken"}));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // Even after cancelling, the printout's form has been freed.
    EXPECT_FALSE(PrintoutOpen());
}

TEST_F(TaskPrintout, TheMenuPrintsEveryTaskIntoTheChosenFileAndLeavesTheListAsItWas) {
    // Forty tasks give 31 rows on the first page and 9 on the second, hence two PDF pages.
    AddTasks(40);
    TAufgaben* w = Open();
    // The current record, and with it the list's selection, on the sixth task.
    const std::string key = "n6";
    // Locate moves the current record to "n6", and the list's selection follows it, as the next
    // two checks confirm.
    ASSERT_TRUE(w->ADODataSetAufgaben->Locate("Key", Variant(AnsiString(key))));
    ASSERT_NE(w->DBTodoList1->Selected(), nullptr);
    ASSERT_EQ(w->DBTodoList1->Selected()->DBKey, key);
    const std::string pdf = dir.file("aufgaben.pdf");
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        dialogs.push_back(d.Caption());
        d.SetFileName(pdf);
        d.Press("Drucken");
    });
    w->drucken1->Click();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Drucken"}));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_FALSE(PrintoutOpen());
    // Walking the records for the printout moved neither the selection nor the current record.
    ASSERT_NE(w->DBTodoList1->Selected(), nullptr);
    EXPECT_EQ(w->DBTodoList1->Selected()->DBKey, key);
    EXPECT_EQ(w->ADODataSetAufgaben->FieldByName("Key")->AsString(), key);
    // The list still shows all forty tasks after printing.
    EXPECT_EQ(w->DBTodoList1->Items()->Count(), 40);
}
