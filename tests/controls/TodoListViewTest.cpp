// The to-do list's rows, painting, keys, mouse, hints and events, on a shown form offscreen.
#include <vector>

#include "TodoListViewSupport.h"

using namespace todoview;

using TodoListView = ListFixture;

// Deleting the selected last item moves the selection to the new last row, index 1. Clearing all
// items leaves no selection at all.
TEST_F(TodoListView, RowsFollowItemsAndALostSelectionMovesToTheNewLastRow) {
    AddItem("a");
    AddItem("b");
    TTodoItem* last = AddItem("c");
    EXPECT_EQ(box->Count(), 3);
    list->SetSelected(last);
    EXPECT_EQ(box->ItemIndex(), 2);
    delete last;
    EXPECT_EQ(box->Count(), 2);
    EXPECT_EQ(box->ItemIndex(), 1);
    list->Items()->Clear();
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(list->Selected(), nullptr);
}

// Updates nest: rows appear only when the outer EndUpdate balances both BeginUpdate calls.
TEST_F(TodoListView, UpdatesAreBatchedUntilTheLastEndUpdate) {
    box->BeginUpdate();
    box->BeginUpdate();
    AddItem("a");
    AddItem("b");
    box->EndUpdate();
    EXPECT_EQ(box->Count(), 0);
    box->EndUpdate();
    EXPECT_EQ(box->Count(), 2);
}

// The box's rows hold the cells plus the band: 18 + 32 = 50, then 18 + 10 = 28. The list's own
// ItemHeight stays 18 throughout.
TEST_F(TodoListView, ItemHeightCountsWithoutThePreviewBand) {
    list->SetItemHeight(18);
    list->SetPreviewHeight(32);
    list->SetPreview(true);
    EXPECT_EQ(box->ItemHeight(), 50);
    EXPECT_EQ(list->ItemHeight(), 18);
    list->SetPreviewHeight(10);
    EXPECT_EQ(box->ItemHeight(), 28);
    list->SetPreview(false);
    EXPECT_EQ(box->ItemHeight(), 18);
    EXPECT_EQ(list->ItemHeight(), 18);
}

TEST_F(TodoListView, ProgressBarSplitsAtTheRoundedShareOfTheInnerWidth) {
    // Completion column: x 225..325; inner box 227..323 (96 wide), 10 % splits at 227 + 10.
    TTodoItem* item = AddItem("x");
    item->SetCompletion(10);
    QImage img = Grab(box);
    const int top = 2; // the inner box's first row, above the text
    EXPECT_TRUE(Same(img, 227, top, clRed));
    // Ten red pixels cover x 227..236 for 10 %, and x 237 onward stays in the window colour.
    EXPECT_TRUE(Same(img, 236, top, clRed));
    EXPECT_TRUE(Same(img, 237, top, clWindow));
    EXPECT_TRUE(Same(img, 322, top, clWindow));

    // 50 px wide, 75 %: 46 * 0.75 = 34.5 rounds to 34 (half to even).
    list->Columns()->Items(2)->SetWidth(50);
    item->SetCompletion(75);
    img = Grab(box);
    // The 46-pixel inner box filled to 34 pixels is red from 227 to 260, and 261 is not.
    EXPECT_TRUE(Same(img, 227 + 33, top, clRed));
    EXPECT_TRUE(Same(img, 227 + 34, top, clWindow));

    // A complete item shows a full bar, whatever its completion.
    item->SetComplete(true);
    img = Grab(box);
    // 227 + 45 is the inner box's last pixel, so a complete item fills the bar to its end.
    EXPECT_TRUE(Same(img, 227 + 45, top, clRed));

    list->ProgressLook()->SetCompleteColor(clBlue);
    img = Grab(box);
    // For a complete item the bar takes the progress look's complete colour instead of red.
    EXPECT_TRUE(Same(img, 227 + 10, top, clBlue));
}

TEST_F(TodoListView, WithoutTheGraphicCompletionIsText) {
    TTodoItem* item = AddItem("x");
    item->SetCompletion(37);
    list->SetCompletionGraphic(false);
    // As text the cell shows the percentage, and a complete item shows 100% whatever its stored
    // value.
    EXPECT_EQ(box->CellText(item, 2, false), "37%");
    item->SetComplete(true);
    EXPECT_EQ(box->CellText(item, 2, false), "100%");
    const QImage img = Grab(box);
    EXPECT_FALSE(Same(img, 230, 2, clRed));
}

namespace {
// How many pixels of a cell carry exactly the colour.
int CountColor(const QImage& img, const TRect& r, TColor c) {
    // The rectangle's Right and Bottom are exclusive.
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (Same(img, x, y, c)) ++n;
    return n;
}
} // namespace

TEST_F(TodoListView, CompletionFontWinsOverPriorityFont) {
    list->CompletionFont()->SetColor(clLime);
    list->PriorityFont()->SetColor(clRed);
    for (TFont* f : {list->CompletionFont(), list->PriorityFont()}) {
        f->SetStyle({fsBold});
        f->SetHeight(-14);
    }
    TTodoItem* item = AddItem("MMMMMMMM");
    item->SetPriority(TTodoPriority::tpHighest);
    // The subject cell spans x 25..225 and y 0..18 of row 0. The highest priority paints it in the
    // priority font's red; once the item is complete, the completion font's lime replaces it
    // entirely.
    const TRect subject{25, 0, 225, 18};
    QImage img = Grab(box);
    EXPECT_GT(CountColor(img, subject, clRed), 10);
    EXPECT_EQ(CountColor(img, subject, clLime), 0);
    item->SetComplete(true);
    img = Grab(box);
    EXPECT_GT(CountColor(img, subject, clLime), 10);
    EXPECT_EQ(CountColor(img, subject, clRed), 0);
}

TEST_F(TodoListView, SelectedRowAndFocusedCell) {
    AddItem("a");
    AddItem("b");
    list->SetSelectionColor(clNavy);
    list->SetSelected(list->Items()->Items(1));
    QImage img = Grab(box);
    // Row 1 is 18..36; the subject cell in the selection colour, and right of the columns too.
    EXPECT_TRUE(Same(img, 200, 20, clNavy));
    EXPECT_TRUE(Same(img, 400, 20, clNavy));
    EXPECT_TRUE(Same(img, 200, 2, clWindow));
    // With the focus, the focused column of the selected row stands out in the list's colours.
    FocusList();
    list->SetEditColumn(1);
    img = Grab(box);
    EXPECT_TRUE(Same(img, 200, 20, clWindow));
    // x 12 lies in the check column of row 1, which keeps the selection colour while the focused
    // subject cell turns back to the window colour.
    EXPECT_TRUE(Same(img, 12, 34, clNavy));
    // It carries a dotted focus frame a pixel inside (cell 25..225, 18..36): every other pixel.
    const auto dark = [&](const QImage& shot, int y) {
        int n = 0;
        for (int x = 60; x < 220; ++x) n += qGray(shot.pixel(x, y)) < 60;
        return n;
    };
    // Over x 60..219, 160 pixels, the dotted frame on y 19 leaves 80 dark pixels, and the line
    // below it has none.
    EXPECT_EQ(dark(img, 19), 80);
    EXPECT_EQ(dark(img, 20), 0);
    // The notes band of the selected row stays in the selection's colour, also below the last
    // column when that is the focused one.
    list->SetPreviewHeight(20);
    list->SetPreview(true);
    const TRect row = box->ItemRect(1);
    // The sample lies halfway down the band under the row's 18-pixel cell band.
    const int band = row.Top + 18 + (row.Height() - 18) / 2;
    for (int column : {1, 2}) {
        list->SetEditColumn(column);
        img = Grab(box);
        EXPECT_TRUE(Same(img, 200, band, clNavy)) << column;
        EXPECT_TRUE(Same(img, 300, band, clNavy)) << column;
    }
    list->SetPreview(false);
    // With selection display off, the area right of the columns no longer carries the selection
    // colour.
    list->SetShowSelection(false);
    img = Grab(box);
    EXPECT_FALSE(Same(img, 400, 20, clNavy));
}

TEST_F(TodoListView, CheckBoxSitsByTheColumnAlignment) {
    AddItem("a")->SetComplete(true);
    TTodoColumnItem* ok = list->Columns()->Items(0);
    list->Columns()->Items(0)->SetColor(clYellow);
    struct Case {
        TAlignment a;
        int x;
    };
    // In the 25-pixel check column the box's left shadow edge sits at x 6 centred, 1 left and 10
    // right. The pixel left of it shows the column's yellow, and its far corner lies 13 pixels
    // right and at y 14.
    for (Case c : {Case{taCenter, 6}, Case{taLeftJustify, 1}, Case{taRightJustify, 10}}) {
        ok->SetAlignment(c.a);
        const QImage img = Grab(box);
        EXPECT_TRUE(Same(img, c.x, 1, clBtnShadow)) << c.x;
        EXPECT_TRUE(Same(img, c.x - 1, 1, clYellow)) << c.x;
        EXPECT_TRUE(Same(img, c.x + 13, 14, clBtnShadow)) << c.x;
    }
}

TEST_F(TodoListView, GridLinesAndTheEmptyList) {
    QImage img = Grab(box);
    // An empty list paints only the window colour.
    EXPECT_TRUE(Same(img, 100, 10, clWindow));
    EXPECT_TRUE(Same(img, 300, 100, clWindow));
    AddItem("a");
    list->SetGridLines(true);
    img = Grab(box);
    // Grid lines are grey: under the row at y 17 and at the column edges x 25 and x 225.
    EXPECT_TRUE(Same(img, 100, 17, 0x808080));
    EXPECT_TRUE(Same(img, 25, 5, 0x808080));
    EXPECT_TRUE(Same(img, 225, 5, 0x808080));
    EXPECT_FALSE(Same(img, 325, 5, 0x808080)); // none after the last column
}

TEST_F(TodoListView, PreviewBandShowsTheNotesInThePreviewFont) {
    TTodoItem* item = AddItem("a");
    TStringList notes;
    notes.SetText("IIIIIIIIIIII IIIIIIIIIIIIIII");
    item->SetNotes(&notes);
    list->PreviewFont()->SetColor(clFuchsia);
    list->PreviewFont()->SetStyle({fsBold});
    list->SetPreviewHeight(20);
    list->SetPreview(true);
    const QImage img = Grab(box);
    // The notes are painted only in the band (y 18..38), never in the row's cell band above it.
    EXPECT_GT(CountColor(img, {0, 18, 300, 38}, clFuchsia), 10);
    EXPECT_EQ(CountColor(img, {0, 0, 300, 18}, clFuchsia), 0);
}

TEST_F(TodoListView, ContainerDrawsAGreyFrame) {
    // The 420 by 200 container draws a one-pixel grey frame on its edges. The header starts inside
    // it at y 1, 18 high, so the box begins at 19; without a border the header moves to y 0.
    QImage img = Grab(list);
    EXPECT_TRUE(Same(img, 0, 100, 0x808080));
    EXPECT_TRUE(Same(img, 419, 100, 0x808080));
    EXPECT_TRUE(Same(img, 200, 199, 0x808080));
    EXPECT_EQ(list->Header()->Top(), 1);
    EXPECT_EQ(list->Header()->Height(), 18);
    EXPECT_EQ(box->Top(), 19);
    list->SetBorderStyle(bsNone);
    EXPECT_EQ(list->Header()->Top(), 0);
}

TEST_F(TodoListView, LeftAndRightMoveTheFocusedColumnWithinTheColumns) {
    AddItem("a");
    FocusList();
    // Left in column 0 stays there, and Right stops at column 2, the last of the three.
    Key(box, Qt::Key_Left);
    EXPECT_EQ(list->EditColumn(), 0);
    Key(box, Qt::Key_Right);
    Key(box, Qt::Key_Right);
    Key(box, Qt::Key_Right);
    EXPECT_EQ(list->EditColumn(), 2);
    Key(box, Qt::Key_Left);
    EXPECT_EQ(list->EditColumn(), 1);
}

TEST_F(TodoListView, ArrowKeysSelectAndReportOnlyTheUsersSelection) {
    AddItem("a");
    AddItem("b");
    std::vector<TTodoItem*> selected;
    list->OnItemSelect = [&](TObject* s, TTodoItem* i) {
        EXPECT_EQ(s, list);
        selected.push_back(i);
    };
    // Selecting from code fires no OnItemSelect; only the Down key and the click, both user
    // actions, report.
    list->SetSelected(list->Items()->Items(0));
    EXPECT_TRUE(selected.empty());
    FocusList();
    Key(box, Qt::Key_Down);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], list->Items()->Items(1));
    Click(box, 100, 5);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1], list->Items()->Items(0));
}

TEST_F(TodoListView, InsertKeyAddsAnItemAndEditsItsSubject) {
    list->AutoInsertItem = true;
    int inserts = 0;
    list->OnItemInsert = [&](TObject*, TTodoItem* item, bool& allow) {
        ++inserts;
        // The new item's creation date is the fixed clock's 45000.25, and its due and completion
        // dates are set one day later, 45001.25.
        EXPECT_EQ(item->CreationDate().Val, 45000.25);
        allow = inserts == 1;
    };
    FocusList();
    Key(box, Qt::Key_Insert);
    ASSERT_EQ(list->Items()->Count(), 1);
    TTodoItem* item = list->Items()->Items(0);
    EXPECT_DOUBLE_EQ(item->DueDate().Val, 45001.25);
    EXPECT_DOUBLE_EQ(item->CompletionDate().Val, 45001.25);
    // The insert goes straight on to editing the subject in column 1.
    EXPECT_EQ(list->EditColumn(), 1);
    EXPECT_EQ(box->ActiveEditor(), box->TextEditor());
    EXPECT_TRUE(box->TextEditor()->Visible());
    list->HideEditor();
    // Refused: the item goes again.
    FocusList();
    // The handler refuses the second insert, so the item it was asked about is removed from both
    // the items and the box's rows.
    Key(box, Qt::Key_Insert);
    EXPECT_EQ(inserts, 2);
    EXPECT_EQ(list->Items()->Count(), 1);
    EXPECT_EQ(box->Count(), 1);
}

TEST_F(TodoListView, DeleteKeyAsksAndNeedsASelectedRow) {
    list->AutoDeleteItem = true;
    AddItem("a");
    AddItem("b");
    int asked = 0;
    bool allow = false;
    list->OnItemDelete = [&](TObject*, TTodoItem* item, bool& a) {
        ++asked;
        EXPECT_NE(item, nullptr);
        a = allow;
    };
    FocusList();
    // With no row selected Delete asks nothing. A refusal keeps both items; an allowed delete
    // removes "b" and selects row 0.
    Key(box, Qt::Key_Delete);
    EXPECT_EQ(asked, 0); // no row selected
    list->SetSelected(list->Items()->Items(1));
    Key(box, Qt::Key_Delete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list->Items()->Count(), 2);
    allow = true;
    Key(box, Qt::Key_Delete);
    EXPECT_EQ(list->Items()->Count(), 1);
    EXPECT_EQ(list->Items()->Items(0)->Subject(), "a");
    EXPECT_EQ(box->ItemIndex(), 0);
}

TEST_F(TodoListView, LookupTextCollectsTypedKeys) {
    AddItem("a");
    FocusList();
    // With editing off, typed letters go into the lookup text in upper case.
    list->SetEditable(false);
    Key(box, Qt::Key_B, "b");
    EXPECT_EQ(box->LookupText(), "B");
    // LookupIncr makes further keys append. Backspace removes the last letter and Home clears the
    // lookup.
    box->LookupIncr = true;
    Key(box, Qt::Key_C, "c");
    EXPECT_EQ(box->LookupText(), "BC");
    Key(box, Qt::Key_Backspace);
    EXPECT_EQ(box->LookupText(), "B");
    Key(box, Qt::Key_Home);
    EXPECT_EQ(box->LookupText(), "");
}

TEST_F(TodoListView, EventsOfTheListBoxCarryTheContainer) {
    AddItem("a");
    std::vector<std::string> log;
    list->OnClick = [&](TObject* s) { log.push_back(s == list ? "click" : "click?"); };
    list->OnMouseDown = [&](TObject* s, TMouseButton, TShiftState, int X, int) {
        log.push_back(s == list ? "down " + std::to_string(X) : "down?");
    };
    list->OnKeyDown = [&](TObject* s, Word& Key, TShiftState) {
        if (Key == VK_DOWN) log.push_back(s == list ? "key" : "key?");
    };
    list->SetEditable(false);
    Click(box, 30, 5);
    FocusList();
    Key(box, Qt::Key_Down);
    // The box's click, mouse-down and key events reach the list's handlers with the list as
    // sender, in the order click, down, key.
    EXPECT_EQ(log, (std::vector<std::string>{"click", "down 30", "key"}));
}

TEST_F(TodoListView, HintShowsTheFullTextOfACutOffCell) {
    AddItem("short");
    AddItem(std::string(80, 'W'));
    list->SetHintShowFullText(true);
    THintInfo info;
    info.CursorPos = {50, 5};
    // "short" fits its cell, so CM_HINTSHOW answers nonzero and no hint shows.
    EXPECT_NE(box->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    info.CursorPos = {50, 20};
    // Row 1's 80 W's are cut off, so the answer is 0 and the hint carries the full text. It is as
    // wide as the list's client area at most, placed at the cell's screen corner (25, 18).
    ASSERT_EQ(box->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, std::string(80, 'W'));
    EXPECT_EQ(info.HintMaxWidth, list->ClientWidth());
    EXPECT_EQ(info.CursorRect.Left, 25);
    EXPECT_EQ(info.CursorRect.Top, 18);
    const TPoint origin = box->ClientToScreen({25, 18});
    EXPECT_EQ(info.HintPos.X, origin.X);
    EXPECT_EQ(info.HintPos.Y, origin.Y);
    // The check column has no text.
    info.CursorPos = {5, 20};
    EXPECT_NE(box->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
}

TEST_F(TodoListView, StatusAndPriorityTextsGoThroughTheEvents) {
    // The handler replaces only tsDeferred's text; other statuses keep their built-in texts.
    list->OnStatusToString = [](TObject*, TTodoStatus v, AnsiString& s) {
        if (v == tsDeferred) s = "Später";
    };
    EXPECT_EQ(list->StatusToString(tsDeferred), "Später");
    EXPECT_EQ(list->StatusToString(tsCompleted), "Completed");
    // StringToPriority gives the handler the text in lower case, and the handler's value wins. An
    // unknown status text throws EConversionFunctionException.
    list->OnStringToPriority = [](TObject*, const AnsiString& s, TTodoPriority& v) {
        EXPECT_EQ(s, "high");
        v = TTodoPriority::tpLow;
    };
    EXPECT_EQ(list->StringToPriority("HIGH"), TTodoPriority::tpLow);
    EXPECT_THROW(list->StringToStatus("Urgent"), EConversionFunctionException);
}

TEST_F(TodoListView, SortingKeepsTheSelectedItemAndReportsIt) {
    for (const char* s : {"c", "a", "b"}) AddItem(s);
    list->SetSelected(list->Items()->Items(0));
    int reported = 0;
    list->OnItemSelect = [&](TObject*, TTodoItem* i) {
        ++reported;
        EXPECT_EQ(i->Subject(), "c");
    };
    // Choosing a sort column sorts nothing until Sorted is on. Then the items are ordered and the
    // selected "c" is reported once, ending at row 2 ascending and row 0 descending.
    list->SetSortColumn(1);
    EXPECT_EQ(reported, 0); // not sorted yet
    list->SetSorted(true);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(list->Items()->Items(0)->Subject(), "a");
    EXPECT_EQ(box->ItemIndex(), 2);
    list->SetSortDirection(sdDescending);
    EXPECT_EQ(list->Items()->Items(0)->Subject(), "c");
    EXPECT_EQ(box->ItemIndex(), 0);
    // A sort column beyond the columns sorts nothing.
    list->SetSortColumn(7);
    EXPECT_EQ(list->Items()->Items(0)->Subject(), "c");
}
