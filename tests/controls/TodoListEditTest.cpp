// Editing the to-do list's cells in place: starting, committing, the editors' keys and colours.
#include <vector>

#include "TodoListViewSupport.h"

using namespace todoview;

namespace {

// Fixture for in-place editing. It logs the list's edit-start and edit-done events in order, so
// tests can compare whole sequences. It adds one item, "Einkaufen", as row 0, selects it and gives
// the list box the focus.
class TodoListEdit : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        // Both handlers check that the sender is the container list, not the inner list box, so
        // the box must pass its editing events on under the list's name.
        list->OnEditStart = [this](TObject* s) {
            EXPECT_EQ(s, list);
            log.push_back("start");
        };
        list->OnEditDone = [this](TObject* s) {
            EXPECT_EQ(s, list);
            log.push_back("done");
        };
        item = AddItem("Einkaufen");
        list->SetSelected(item);
        // Later steps depend on the box holding the focus: moving the focus back to it is one way
        // an open editor commits.
        FocusList();
    }
    std::vector<std::string> log;
    TTodoItem* item = nullptr;
};

} // namespace

// The letter both opens the subject editor and becomes its text. The item keeps its old subject
// until Return commits, and the whole edit logs exactly one start and one done.
TEST_F(TodoListEdit, ATypedLetterOpensTheTextEditorWithIt) {
    list->SetEditColumn(1);
    Key(box, Qt::Key_A, "a");
    TInplaceEdit* ed = box->TextEditor();
    ASSERT_EQ(box->ActiveEditor(), ed);
    EXPECT_TRUE(ed->Visible());
    EXPECT_EQ(ed->Text(), "a");
    // The caret sits after the typed letter, so the next key appends: "a" then "b" gives "ab".
    EXPECT_EQ(ed->SelStart(), 1);
    EXPECT_EQ(item->Subject(), "Einkaufen");
    // The editor lines up with the subject cell: left 25 is the check column's width, width 200 is
    // the subject column's, and the height leaves one pixel of the row free.
    EXPECT_EQ(ed->Left(), 25);
    EXPECT_EQ(ed->Width(), 200);
    EXPECT_EQ(ed->Height(), list->ItemHeight() - 1);
    Key(ed, Qt::Key_B, "b");
    Key(ed, Qt::Key_Return);
    EXPECT_EQ(item->Subject(), "ab");
    EXPECT_EQ(box->ActiveEditor(), nullptr);
    EXPECT_FALSE(ed->Visible());
    EXPECT_EQ(log, (std::vector<std::string>{"start", "done"}));
}

// Escape drops the editor's text even when that text came from the key that opened it, and the
// edit still ends with a done event.
TEST_F(TodoListEdit, EscapeKeepsTheItemsTextEvenWhenAKeyStartedTheEdit) {
    list->SetEditColumn(1);
    Key(box, Qt::Key_X, "x");
    ASSERT_EQ(box->TextEditor()->Text(), "x");
    Key(box->TextEditor(), Qt::Key_Escape);
    EXPECT_EQ(item->Subject(), "Einkaufen");
    EXPECT_EQ(box->ActiveEditor(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "done"}));
}

TEST_F(TodoListEdit, F2StartsWithTheWholeTextAndTheCaretAtTheEnd) {
    list->SetEditColumn(1);
    Key(box, Qt::Key_F2);
    EXPECT_EQ(box->TextEditor()->Text(), "Einkaufen");
    // Without select-all the caret lands after the ninth character, the end of "Einkaufen".
    EXPECT_EQ(box->TextEditor()->SelStart(), 9);
    list->HideEditor();
    list->SetEditSelectAll(true);
    Key(box, Qt::Key_F2);
    // With EditSelectAll on, F2 selects all nine characters instead.
    EXPECT_EQ(box->TextEditor()->SelLength(), 9);
    // Focus leaving the editor commits as well.
    box->TextEditor()->SetText("Kochen");
    FocusList();
    EXPECT_EQ(item->Subject(), "Kochen");
    EXPECT_EQ(box->ActiveEditor(), nullptr);
}

TEST_F(TodoListEdit, ClickingTheProgressBarSetsTheCompletionFromThePosition) {
    // Completion cell 225..325, 100 wide: (X - 225) * 100 div 99.
    Click(box, 324, 5);
    // Worked through the formula: x 324 gives 99 * 100 div 99 = 100, which also sets Complete; x
    // 225 gives 0 and clears it; x 274 gives 4900 div 99 = 49.
    EXPECT_EQ(item->Completion(), 100);
    EXPECT_TRUE(item->Complete());
    Click(box, 225, 5);
    EXPECT_EQ(item->Completion(), 0);
    EXPECT_FALSE(item->Complete());
    Click(box, 274, 5);
    EXPECT_EQ(item->Completion(), 49);
    EXPECT_EQ(box->ActiveEditor(), nullptr);
    // Each of the three clicks is its own edit with a start and a done, and no editor stays open,
    // which makes six log entries.
    EXPECT_EQ(log.size(), 6u);
    // A cell one pixel wide divides by nothing.
    list->Columns()->Items(2)->SetWidth(1);
    // StartEdit is called directly with a left-button-down message at x 225, the cell's left edge.
    // With the one-pixel cell the test expects the full 100.
    box->StartEdit(0, 2, true, WM_LBUTTONDOWN, 225, 5, 0);
    EXPECT_EQ(item->Completion(), 100);
    // From the keyboard there is no position: the value stays.
    item->SetCompletion(40);
    item->SetComplete(false);
    list->SetEditColumn(2);
    // With the completion graphic on, F2 in the completion column runs an edit that changes
    // nothing and ends at once with done.
    Key(box, Qt::Key_F2);
    EXPECT_EQ(item->Completion(), 40);
    EXPECT_EQ(log.back(), "done");
}

// With the graphic off, the completion column uses the number editor. Committing 150 stores 100
// and sets Complete; committing 99 through HideEditor clears Complete again.
TEST_F(TodoListEdit, TheNumberEditorLimitsCompletionAndSetsComplete) {
    list->SetCompletionGraphic(false);
    list->SetEditColumn(2);
    Key(box, Qt::Key_F2);
    TInplaceSpinEdit* ed = box->NumberEditor();
    ASSERT_EQ(box->ActiveEditor(), ed);
    ed->SetValue(150);
    Key(ed, Qt::Key_Return);
    EXPECT_EQ(item->Completion(), 100);
    EXPECT_TRUE(item->Complete());
    FocusList();
    Key(box, Qt::Key_F2);
    // Reopening shows the stored 100, so the limit reached the item and not only the editor.
    ASSERT_EQ(ed->Value(), 100);
    ed->SetValue(99);
    list->HideEditor();
    EXPECT_EQ(item->Completion(), 99);
    EXPECT_FALSE(item->Complete());
}

TEST_F(TodoListEdit, TypingIntoTheNumberEditor) {
    // The added total-time column is column 3. SelectAll before typing makes "4" and "2" replace
    // the shown value rather than extend it.
    list->AddColumn(tdTotalTime, "Zeit");
    list->SetEditColumn(3);
    Key(box, Qt::Key_F2);
    TInplaceSpinEdit* ed = box->NumberEditor();
    ASSERT_EQ(box->ActiveEditor(), ed);
    ed->SelectAll();
    Key(ed, Qt::Key_4, "4");
    Key(ed, Qt::Key_2, "2");
    Key(ed, Qt::Key_Return);
    EXPECT_EQ(item->TotalTime(), 42);
}

// Ctrl+A in an editor selects its text, so that typing replaces it instead of adding to it.
TEST_F(TodoListEdit, CtrlAInTheEditorsSelectsTheirTextForTyping) {
    // A real Ctrl+A key press carries the control character 1 as its text, so the events send that
    // along with the Control modifier.
    const QString ctrlA(QChar(1));
    list->SetEditColumn(1);
    Key(box, Qt::Key_F2);
    TInplaceEdit* text = box->TextEditor();
    ASSERT_EQ(box->ActiveEditor(), text);
    // F2 leaves nothing selected here, so without Ctrl+A the typed "Kochen" would join
    // "Einkaufen".
    ASSERT_EQ(text->SelLength(), 0);
    Key(text, Qt::Key_A, ctrlA, Qt::ControlModifier);
    // Key_unknown with only the character as text delivers plain typing, one character at a time.
    for (QChar c : QString("Kochen")) Key(text, Qt::Key_unknown, QString(c));
    Key(text, Qt::Key_Return);
    EXPECT_EQ(item->Subject(), "Kochen");

    item->SetTotalTime(17);
    list->AddColumn(tdTotalTime, "Zeit");
    list->SetEditColumn(3);
    FocusList();
    Key(box, Qt::Key_F2);
    TInplaceSpinEdit* number = box->NumberEditor();
    ASSERT_EQ(box->ActiveEditor(), number);
    // End first clears any selection in the spin editor, so it is Ctrl+A that makes "42" replace
    // the 17.
    Key(number, Qt::Key_End);
    Key(number, Qt::Key_A, ctrlA, Qt::ControlModifier);
    Key(number, Qt::Key_4, "4");
    Key(number, Qt::Key_2, "2");
    Key(number, Qt::Key_Return);
    EXPECT_EQ(item->TotalTime(), 42);
}

// x 10 falls in the check column. Each click is a complete edit that flips Complete and logs its
// own start and done.
TEST_F(TodoListEdit, ClickingTheCompleteCellToggles) {
    Click(box, 10, 5);
    EXPECT_TRUE(item->Complete());
    Click(box, 10, 5);
    EXPECT_FALSE(item->Complete());
    EXPECT_EQ(log, (std::vector<std::string>{"start", "done", "start", "done"}));
}

// x 100 lies in the subject cell (25..225). With the column not editable, the click only moves the
// edit column there: no editor opens and no event fires.
TEST_F(TodoListEdit, ClickingANonEditableColumnOnlyFocusesIt) {
    list->Columns()->Items(1)->Editable = false;
    Click(box, 100, 5);
    EXPECT_EQ(list->EditColumn(), 1);
    EXPECT_EQ(box->ActiveEditor(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(TodoListEdit, EnterAdvancesToTheNextColumnButNotBeyondTheLast) {
    // AutoAdvanceEdit makes Return move on to the next column. The graphic is off so that column 2
    // opens the number editor.
    list->AutoAdvanceEdit = true;
    list->SetCompletionGraphic(false);
    list->SetEditColumn(1);
    Key(box, Qt::Key_F2);
    Key(box->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(list->EditColumn(), 2);
    // The posted F2 opens the next cell's editor.
    ASSERT_TRUE(RunUntil([&] { return box->ActiveEditor() == box->NumberEditor(); }));
    Key(box->NumberEditor(), Qt::Key_Return);
    // Return in the last column must neither advance nor reopen. ProcessMessages runs anything
    // posted before the checks.
    Application->ProcessMessages();
    EXPECT_EQ(list->EditColumn(), 2);
    EXPECT_EQ(box->ActiveEditor(), nullptr);
}

TEST_F(TodoListEdit, ADateEditKeepsTheTimeOfDay) {
    list->AddColumn(tdDueDate, "Fällig");
    item->SetDueDate(45000.75);
    list->SetEditColumn(3);
    Key(box, Qt::Key_F2);
    TTodoDateTimePicker* ed = box->DateEditor();
    ASSERT_EQ(box->ActiveEditor(), ed);
    EXPECT_DOUBLE_EQ(ed->Date().Val, 45000.0);
    ed->SetDate(45010.0);
    Key(ed, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(item->DueDate().Val, 45010.75);
    EXPECT_EQ(box->ActiveEditor(), nullptr);
}

TEST_F(TodoListEdit, ADateEditBefore1899KeepsItsDayAndTimeOfDay) {
    // 20.12.1899 06:00 counts its time of day away from zero: -10.25.
    list->AddColumn(tdDueDate, "Fällig");
    // Below zero the fraction counts away from zero: the editor's day is -10.0, and setting day
    // -20 gives -20.25, not -19.75.
    item->SetDueDate(-10.25);
    list->SetEditColumn(3);
    Key(box, Qt::Key_F2);
    TTodoDateTimePicker* ed = box->DateEditor();
    ASSERT_EQ(box->ActiveEditor(), ed);
    EXPECT_DOUBLE_EQ(ed->Date().Val, -10.0);
    EXPECT_DOUBLE_EQ(ed->DateTime().Val, -10.25);
    ed->SetDate(-20.0);
    Key(ed, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(item->DueDate().Val, -20.25);
    EXPECT_EQ(SysUtils::FormatDateTime("dd.mm.yyyy hh:nn", item->DueDate()), "10.12.1899 06:00");
}

TEST_F(TodoListEdit, AClickOnADateOpensItsEditorWithoutChangingIt) {
    // Date cell 325..425; each click lands on the day, then on the month digits.
    list->AddColumn(tdDueDate, "Fällig")->SetWidth(100);
    for (const double due : {46372.75, 46372.0}) {
        item->SetDueDate(due);
        for (const int x : {329, 345}) {
            Click(box, x, 5);
            ASSERT_EQ(box->ActiveEditor(), box->DateEditor()) << x;
            EXPECT_DOUBLE_EQ(box->DateEditor()->DateTime().Val, due) << x;
            FocusList();
            EXPECT_EQ(box->ActiveEditor(), nullptr);
            EXPECT_DOUBLE_EQ(item->DueDate().Val, due) << x;
        }
    }
}

// The status and priority columns are 3 and 4; the status cell starts at x 325 = 25 + 200 + 100.
TEST_F(TodoListEdit, StatusAndPriorityEditorsPopUpAtTheCell) {
    list->AddColumn(tdStatus, "Status")->SetWidth(80);
    list->AddColumn(tdPriority, "Priorität")->SetWidth(80);
    item->SetStatus(tsInProgress);
    list->SetEditColumn(3);
    Key(box, Qt::Key_F2);
    TInplaceListBox* st = box->StatusEditor();
    ASSERT_EQ(box->ActiveEditor(), st);
    EXPECT_EQ(st->Count(), 4);
    // The status list holds four entries, and tsInProgress shows as index 2.
    EXPECT_EQ(st->ItemIndex(), 2);
    EXPECT_EQ(st->Width(), 70);
    // The list box sits on a separate popup form placed at the cell's screen corner, its client
    // area exactly the list's height.
    TForm* popup = box->EditorParent();
    EXPECT_TRUE(popup->Visible());
    const TPoint cell = box->ClientToScreen({325, 0});
    EXPECT_EQ(popup->Left(), cell.X);
    EXPECT_EQ(popup->Top(), cell.Y);
    EXPECT_EQ(popup->ClientHeight(), st->Height());
    st->SetItemIndex(3);
    // Perform hands the Return key straight to the list control. Index 3 commits as tsDeferred and
    // hides the popup.
    st->Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(item->Status(), tsDeferred);
    EXPECT_FALSE(popup->Visible());

    // Escape restores the row it was given.
    list->SetEditColumn(4);
    FocusList();
    Key(box, Qt::Key_F2);
    TInplaceODListBox* pr = box->PriorityEditor();
    ASSERT_EQ(box->ActiveEditor(), pr);
    // The item's unchanged priority, tpLowest, shows as index 0. Escape after moving to index 4
    // leaves it as it was.
    EXPECT_EQ(pr->ItemIndex(), 0);
    pr->SetItemIndex(4);
    pr->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(item->Priority(), TTodoPriority::tpLowest);
    EXPECT_EQ(log.back(), "done");
}

// The status texts change while the editor is open, so index 1's old text no longer converts.
// HideEditor then throws, the status stays tsNotStarted and no done is logged.
TEST_F(TodoListEdit, AStatusTextThatNoLongerMatchesEndsTheEditWithoutAChange) {
    list->AddColumn(tdStatus, "Status");
    list->SetEditColumn(3);
    Key(box, Qt::Key_F2);
    TInplaceListBox* st = box->StatusEditor();
    ASSERT_EQ(box->ActiveEditor(), st);
    st->SetItemIndex(1);
    list->StatusStrings()->SetCompleted("Erledigt");
    const size_t before = log.size();
    EXPECT_THROW(list->HideEditor(), EConversionFunctionException);
    EXPECT_EQ(item->Status(), tsNotStarted);
    EXPECT_EQ(log.size(), before);
    // The list is not locked: the editor is gone and a new edit uses the new texts.
    EXPECT_EQ(box->ActiveEditor(), nullptr);
    // The editor was already removed before the throw, so a second HideEditor finds nothing to do.
    EXPECT_NO_THROW(list->HideEditor());
    FocusList();
    Key(box, Qt::Key_F2);
    ASSERT_EQ(box->ActiveEditor(), st);
    // A new edit rebuilds its entries from the current texts, and index 1 now commits as
    // tsCompleted.
    EXPECT_EQ(st->Items()->Get(1), "Erledigt");
    st->SetItemIndex(1);
    list->HideEditor();
    EXPECT_EQ(item->Status(), tsCompleted);
}

TEST_F(TodoListEdit, NotesEditInAPopupAsWideAsItIsHigh) {
    // The notes memo is square: 60 wide from the column and 60 high. The typed "n" opens it as its
    // first line.
    list->AddColumn(tdNotes, "Notizen")->SetWidth(60);
    list->SetEditColumn(3);
    Key(box, Qt::Key_N, "n");
    TInplaceMemo* ed = box->NotesEditor();
    ASSERT_EQ(box->ActiveEditor(), ed);
    EXPECT_EQ(ed->Width(), 60);
    EXPECT_EQ(ed->Height(), 60);
    EXPECT_EQ(ed->Lines()->Text(), "n\r\n");
    // Inside the memo, Return adds a line instead of committing. Tab ends the edit, and RunUntil
    // waits for that because it may be posted.
    Key(ed, Qt::Key_Return);
    Key(ed, Qt::Key_Z, "z");
    Key(ed, Qt::Key_Tab);
    ASSERT_TRUE(RunUntil([&] { return box->ActiveEditor() == nullptr; }));
    ASSERT_EQ(item->Notes()->Count(), 2);
    EXPECT_EQ(item->Notes()->Get(1), "z");
}

TEST_F(TodoListEdit, NotesInThePreviewBandEditInPlace) {
    // With a 30-pixel preview band, y 30 falls below row 0's 18-pixel cells and into its notes
    // band.
    list->SetPreviewHeight(30);
    list->SetPreview(true);
    Click(box, 50, 30); // below the cell band of row 0
    TInplaceMemo* ed = box->NotesEditor();
    ASSERT_EQ(box->ActiveEditor(), ed);
    // The memo belongs to the container list, so its top is the box's top plus 18 for the cell
    // band plus 1. Its height is the band's height, 30.
    EXPECT_EQ(ed->Parent(), list);
    EXPECT_EQ(ed->Top(), box->Top() + 18 + 1);
    EXPECT_EQ(ed->Height(), 30);
    ed->Lines()->SetText("eins");
    list->HideEditor();
    EXPECT_EQ(item->GetNotesLine(), "eins");
}

// Starting another edit while the subject editor is open first ends that edit, so done comes
// before the second start.
TEST_F(TodoListEdit, ANewEditEndsTheOldOneBeforeItStarts) {
    list->SetEditColumn(1);
    Key(box, Qt::Key_F2);
    box->StartEdit(0, 0, false, 0, 0, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "done", "start", "done"}));
}

TEST_F(TodoListEdit, EditColorsReachTheEditors) {
    // Colours set through EditColors reach the editors at once, even before any of them opens.
    TEditColors* colors = list->EditColors();
    colors->StringEditor()->SetBackColor(clYellow);
    colors->StringEditor()->SetFontColor(clMaroon);
    EXPECT_EQ(box->TextEditor()->Color(), clYellow);
    EXPECT_EQ(colors->StringEditor()->FontColor(), clMaroon);
    colors->DateEditor()->SetBackColor(clAqua);
    EXPECT_EQ(box->DateEditor()->Color(), clAqua);
    // The editor keeps its colour when it takes the column's font.
    list->SetEditColumn(1);
    Key(box, Qt::Key_F2);
    // The column's font arrives when the editor opens, yet its colour stays the maroon from
    // EditColors.
    EXPECT_EQ(box->TextEditor()->Font()->Color(), clMaroon);
    list->HideEditor();

    // TBackForeColors built on a control it does not know throws from its getter, with the message
    // checked here, and also from its setters.
    TLineEdit foreign(nullptr);
    TBackForeColors bad(&foreign);
    try {
        bad.BackColor();
        FAIL();
    } catch (const SysUtils::Exception& e) {
        EXPECT_EQ(e.Message, "TEditColors.GetBackColor: unknown control class.");
    }
    EXPECT_THROW(bad.SetFontColor(clRed), SysUtils::Exception);
}
