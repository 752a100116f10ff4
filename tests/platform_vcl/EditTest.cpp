// The one-line edit: typing, caret and selection in whole characters, the clipboard in the platform's
// code page, the messages a derived control filters, focus moves and painting; a click into any of the
// edit kinds gives it the keys.
// Mouse input takes the window system's way: into the window, to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "Clipbrd.h"
#include "ControlsTestSupport.h"
#include "EditBoxes.h"
#include "GraphicsQt.h"
#include "StdCtrls.h"

using namespace controlstest;

namespace {

// Swallows digits typed or pasted, as a derived control would.
class TNoDigitsEdit : public TEdit {
public:
    explicit TNoDigitsEdit(TComponent* owner) : TEdit(owner) {}
    // Counts every WM_PASTE that reaches WndProc, the refused ones included, so a test can tell
    // that each paste path delivered the message.
    int pastes = 0;

protected:
    void WndProc(TMessage& m) override {
        // Typed characters arrive as WM_CHAR with the character in WParam; returning early keeps a
        // digit from the base edit, so nothing is inserted.
        if (m.Msg == WM_CHAR && m.WParam >= '0' && m.WParam <= '9') return;
        if (m.Msg == WM_PASTE) {
            ++pastes;
            // One digit anywhere refuses the whole paste, letters included: with the clipboard at
            // x9 not even the x lands.
            if (Clipboard()->AsText().find_first_of("0123456789") != std::string::npos) return;
        }
        // Every other message, and a paste without digits, goes on to the ordinary edit handling.
        TEdit::WndProc(m);
    }
};

class EditTest : public WithApplication {
protected:
    // Builds a shown form with two edits, one under the other, and gives the first the focus;
    // messages are processed after Show so the windows exist before SetFocus, and again so the
    // focus has arrived before a test starts.
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 300, 200);
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 150, 21);
        second = new TEdit(form);
        second->SetParent(form);
        second->SetBounds(10, 40, 150, 21);
        form->Show();
        Application->ProcessMessages();
        edit->SetFocus();
        Application->ProcessMessages();
    }
    // The form owns both edits and any control a test creates with it as owner, so deleting it
    // frees them all.
    void TearDown() override { delete form; }

    // Sends one key per character: a to z carry their own key code, so c gives Qt::Key_A + 2,
    // while any other character, such as ä or €, goes with key code 0 and only its text.
    void Type(TControl* c, const QString& text) {
        for (QChar ch : text)
            Key(c, ch.unicode() >= 'a' && ch.unicode() <= 'z' ? Qt::Key_A + (ch.unicode() - 'a') : 0, QString(ch));
    }

    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TEdit* second = nullptr;
};

// Each typed character fires OnChange once, and each leaves Modified set; aä€b is four characters
// but seven bytes in UTF-8, and SelStart counts the four.
TEST_F(EditTest, TypingCountsWholeCharacters) {
    Type(edit, QString::fromUtf8("aä€b"));
    EXPECT_EQ(edit->Text(), "aä€b");
    EXPECT_EQ(edit->SelStart(), 4);
    EXPECT_TRUE(edit->Modified());
    Key(edit, Qt::Key_Left);
    Key(edit, Qt::Key_Left, {}, Qt::ShiftModifier);
    // Left moves the caret from 4 to 3; Shift+Left then selects back to 2, so the selection covers
    // only the €.
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 1);
    EXPECT_EQ(edit->SelText(), "€");
    // Backspace with a selection deletes the selection, not the character before the caret.
    Key(edit, Qt::Key_Backspace, "\b");
    EXPECT_EQ(edit->Text(), "aäb");
    Key(edit, Qt::Key_Home);
    Key(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), "äb");
    Key(edit, Qt::Key_End);
    // End puts the caret after the last of the two characters left.
    EXPECT_EQ(edit->SelStart(), 2);
    // Undo takes back the last edit, the Delete that removed the leading a.
    edit->Perform(WM_UNDO);
    EXPECT_EQ(edit->Text(), "aäb");
}

TEST_F(EditTest, ProgramTextResetsCaretAndModifiedAndAnnouncesTheChange) {
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    Type(edit, "ab");
    EXPECT_EQ(changes, 2);
    // Text set by the program fires OnChange once more, but clears Modified and puts the caret at
    // 0 with nothing selected.
    edit->SetText("hello");
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(edit->Modified());
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 0);
    // EM_SETSEL takes a start and an end position, so 1 to 3 covers the e and the first l of
    // hello.
    edit->Perform(EM_SETSEL, 1, 3);
    EXPECT_EQ(edit->SelText(), "el");
    // An end of -1 stretches the selection to the end of the text, giving llo.
    edit->Perform(EM_SETSEL, 2, -1);
    EXPECT_EQ(edit->SelText(), "llo");
    // Replacing the selection counts as an edit, so unlike SetText it sets Modified.
    edit->SetSelText("p!");
    EXPECT_EQ(edit->Text(), "hep!");
    EXPECT_TRUE(edit->Modified());
}

TEST_F(EditTest, MaxLengthAndReadOnlyLimitInput) {
    edit->SetMaxLength(3);
    // With a limit of 3 the fourth typed character is dropped.
    Type(edit, "abcd");
    EXPECT_EQ(edit->Text(), "abc");
    Clipboard()->SetAsText("xyz");
    edit->SelectAll();
    // The selection of all three characters stays while the edit is read-only, so the later paste
    // replaces it.
    edit->SetReadOnly(true);
    edit->PasteFromClipboard();
    Type(edit, "q");
    // Read-only refused both the paste and the typed q.
    EXPECT_EQ(edit->Text(), "abc");
    edit->SetReadOnly(false);
    // Once writable, the paste replaces the selected abc; xyz fits the limit of 3.
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), "xyz");
}

TEST_F(EditTest, ClipboardKeysPassThroughTheMessagesAndTheCodePage) {
    edit->SetText("Grüße € ✓ z");
    edit->SelectAll();
    // Ctrl+C with everything selected puts on the clipboard what the 8-bit code page can hold: ü,
    // ß and € survive.
    Key(edit, Qt::Key_C, "c", Qt::ControlModifier);
    // The check mark has no form in the 8-bit code page.
    EXPECT_EQ(Clipboard()->AsText(), "Grüße € ? z");
    // The copy offers the plain text format.
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    // Ctrl+X with everything still selected empties the edit.
    Key(edit, Qt::Key_X, "x", Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "");
    Key(edit, Qt::Key_V, "v", Qt::ControlModifier);
    Key(edit, Qt::Key_V, "v", Qt::ControlModifier);
    // Each Ctrl+V inserts at the caret the one before left, so the converted text appears twice,
    // joined.
    EXPECT_EQ(edit->Text(), "Grüße € ? zGrüße € ? z");
    // A pasted line break ends the pasted text.
    Clipboard()->SetAsText("one\r\ntwo");
    edit->SetText("");
    // Shift+Insert is another paste key.
    Key(edit, Qt::Key_Insert, {}, Qt::ShiftModifier);
    EXPECT_EQ(edit->Text(), "one");
    edit->SetPasswordChar('*');
    edit->SelectAll();
    // The copy from a password edit leaves the clipboard as it was.
    edit->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "one\r\ntwo") << "a password edit gives nothing away";
}

TEST_F(EditTest, DerivedControlSeesEveryPathFirst) {
    auto* filtered = new TNoDigitsEdit(form);
    filtered->SetParent(form);
    filtered->SetBounds(10, 70, 150, 21);
    // Focused before typing so the keys sent go to the filtered edit.
    filtered->SetFocus();
    Application->ProcessMessages();
    Type(filtered, "a1b2");
    // Only the digits were refused; a and b reached the base edit.
    EXPECT_EQ(filtered->Text(), "ab");
    Clipboard()->SetAsText("x9");
    Key(filtered, Qt::Key_V, "v", Qt::ControlModifier);
    Key(filtered, Qt::Key_Insert, {}, Qt::ShiftModifier);
    filtered->PasteFromClipboard();
    // Ctrl+V, Shift+Insert and PasteFromClipboard each arrive as a WM_PASTE the derived WndProc
    // sees, hence 3.
    EXPECT_EQ(filtered->pastes, 3);
    EXPECT_EQ(filtered->Text(), "ab");
}

TEST_F(EditTest, PostedTabMovesTheFocusAndReturnPressesTheDefaultButton) {
    ASSERT_TRUE(edit->Focused());
    // Posted, the key goes through the message queue rather than straight to the edit, so the loop
    // must run before the focus has moved.
    PostMessage(edit->Handle(), WM_KEYDOWN, VK_TAB, 0);
    ASSERT_TRUE(RunUntil([&] { return second->Focused(); }));
    auto* ok = new TButton(form);
    ok->SetParent(form);
    // Default lets Return in another control of the form press this button.
    ok->Default = true;
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    Key(second, Qt::Key_Return, "\r");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(second->Text(), "") << "Return types nothing into a one-line edit";
}

TEST_F(EditTest, MouseClickPlacesTheCaretAndDoubleClickSelectsAWord) {
    edit->SetText("alpha beta");
    // Position 10 is past the last character of alpha beta; position 6 is the left edge of b.
    const TPoint end = edit->PointFromChar(10);
    const TPoint b = edit->PointFromChar(6);
    EXPECT_GT(end.X, b.X);
    // A point just inside b maps to 6, b's own index.
    EXPECT_EQ(edit->CharFromPoint({b.X + 1, 8}), 6);
    Click(edit, b.X + 1, 8);
    EXPECT_EQ(edit->SelStart(), 6);
    // A double-click inside beta selects the whole word, without the space before it.
    Mouse(edit, QEvent::MouseButtonDblClick, b.X + 2, 8);
    EXPECT_EQ(edit->SelText(), "beta");
    // MAKELPARAM packs x into the low and y into the high word of LParam; x 0 gives the first
    // character.
    EXPECT_EQ(static_cast<int>(edit->Perform(EM_CHARFROMPOS, 0, MAKELPARAM(0, 8))), 0);
}

// As a person does it: a button pressed, then a click into an edit and typing there. The keys go to
// the edit clicked, not to the button that had the focus.
TEST_F(EditTest, AClickIntoAnyEditGivesItTheKeys) {
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(200, 10, 75, 25);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    // Gives each added control the form as parent and a 150-wide box at the given top.
    auto place = [&](TWinControl* c, int top, int height) {
        c->SetParent(form);
        c->SetBounds(10, top, 150, height);
        return c;
    };
    auto* line = new TLineEdit(form);
    auto* memo = new TPlainMemo(form);
    auto* spin = new TIntSpinEdit(form);
    auto* time = new TDateTimePicker(form);
    place(line, 70, 21);
    place(memo, 95, 50);
    place(spin, 150, 21);
    place(time, 175, 21);
    time->SetKind(dtkTime);
    // 0.75 of a day is 18:00.
    time->SetTime(TDateTime(0.75));
    // The picker reaches down to 196, so the form is made taller to keep every control inside it
    // for the clicks.
    form->SetHeight(260);
    Application->ProcessMessages();
    QWidget* window = WidgetOf(form);
    window->activateWindow();
    // Keys sent to no widget go to the focus widget of the active window, so the test waits until
    // the form's window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto clickAndType = [&](TWinControl* c, QPoint at, const char* keys) {
        // Pressing the button first moves the focus there, so the click that follows must be what
        // takes it to the edit.
        QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
        QTest::mouseClick(WidgetOf(c), Qt::LeftButton, {}, at);
        // Wherever the window system sends them: to the widget with the focus.
        QTest::keyClicks(nullptr, keys);
        // Serves the messages the clicks and keys produced before the next control is tried.
        Application->ProcessMessages();
    };
    clickAndType(edit, {5, 10}, "ab");
    clickAndType(line, {5, 10}, "cd");
    clickAndType(memo, {20, 20}, "ef");
    clickAndType(spin, {60, 10}, "42");
    // The click selects the hours, which the digits then replace.
    clickAndType(time, {8, 10}, "0930");
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_EQ(line->Text(), "cd");
    // The memo's lines text ends each line with CR LF.
    EXPECT_EQ(memo->Lines()->Text(), "ef\r\n");
    EXPECT_EQ(spin->Value(), 42);
    // 09:30 is 9.5 hours, 9.5 / 24 ≈ 0.395833 of a day.
    EXPECT_NEAR(time->Time().Val, 9.5 / 24, 1e-6);
    EXPECT_EQ(clicks, 5) << "only the mouse pressed the button";
}

// Ctrl+A selects the whole text in every edit kind, as the desktop's text fields do, so that what is
// typed next replaces it. Keys go where the window system sends them.
TEST_F(EditTest, CtrlASelectsAllSoThatTypingReplacesTheText) {
    // Takes letters and the space only, as a typed edit does: Ctrl+A's character is refused.
    class TLettersEdit : public TEdit {
    public:
        using TEdit::TEdit;
        // Counts the WM_CHAR messages refused.
        int refused = 0;

    protected:
        void WndProc(TMessage& m) override {
            // Any character other than a space or a to z is dropped; guten abend and schoen pass,
            // so only a control character can be refused.
            if (m.Msg == WM_CHAR && m.WParam != ' ' && !(m.WParam >= 'a' && m.WParam <= 'z')) {
                ++refused;
                return;
            }
            TEdit::WndProc(m);
        }
    };
    auto* letters = new TLettersEdit(form);
    auto* line = new TLineEdit(form);
    auto* memo = new TPlainMemo(form);
    auto* spin = new TIntSpinEdit(form);
    int top = 70;
    // Stacks the four controls from top 70: letters at 70, line at 95, memo at 120 and 40 high,
    // spin at 165.
    for (TWinControl* c : std::initializer_list<TWinControl*>{letters, line, memo, spin}) {
        c->SetParent(form);
        c->SetBounds(10, top, 150, c == memo ? 40 : 21);
        top += c == memo ? 45 : 25;
    }
    form->SetHeight(260);
    Application->ProcessMessages();
    QWidget* window = WidgetOf(form);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* const focused = nullptr; // where the window system sends keys: to the focus
    auto replace = [&](TWinControl* c, const char* first, const char* then) {
        // SetFocus and the processing after it put the focus where the keys will be sent.
        c->SetFocus();
        Application->ProcessMessages();
        QTest::keyClicks(nullptr, first);
        // Ctrl+A selects everything, so the keys that follow replace the first text.
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(nullptr, then);
        Application->ProcessMessages();
    };
    replace(edit, "guten abend", "schoen");
    EXPECT_EQ(edit->Text(), "schoen");
    replace(letters, "guten abend", "schoen");
    EXPECT_EQ(letters->Text(), "schoen");
    EXPECT_EQ(letters->refused, 1) << "the refused character was Ctrl+A's own";
    replace(line, "guten abend", "schoen");
    EXPECT_EQ(line->Text(), "schoen");
    replace(memo, "guten abend", "schoen");
    EXPECT_EQ(memo->Lines()->Text(), "schoen\r\n");
    // The spin edit holds a number, so digits are typed: 12, then 7 in its place.
    replace(spin, "12", "7");
    EXPECT_EQ(spin->Value(), 7);
    // Ctrl+Shift+A is another key.
    edit->SetText("abc");
    edit->SetFocus();
    Application->ProcessMessages();
    // Caret at 1 with nothing selected, the state Ctrl+Shift+A must leave alone.
    edit->SetSelStart(1);
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(EditTest, PaintsTextSelectionAndBorder) {
    edit->SetText("WWWW");
    // White background and black font let the scan below tell text from background and from the
    // highlight.
    edit->SetColor(clWhite);
    edit->Font()->SetColor(clBlack);
    edit->Perform(EM_SETSEL, 0, 2);
    // Filling green first makes any pixel the painting misses stand out from the colours checked.
    QImage image(edit->Width(), edit->Height(), QImage::Format_RGB32);
    image.fill(Qt::green);
    {
        QPainter painter(&image);
        // The painter travels in WParam; the background is erased first so the text is painted
        // over it.
        edit->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&painter));
        edit->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&painter));
    }
    const QColor highlight = GraphicsQt::ToQColor(clHighlight);
    bool sawHighlight = false, sawBlackRightHalf = false;
    // mid is the x of the boundary between the selected first two W and the rest.
    const int mid = edit->PointFromChar(2).X;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Highlight colour left of mid shows that the selected WW is painted as selected.
            if (c == highlight && x < mid) sawHighlight = true;
            // Black between characters 2 and 4 shows that the unselected WW is painted in the font
            // colour.
            if (c == Qt::black && x > mid && x < edit->PointFromChar(4).X) sawBlackRightHalf = true;
        }
    }
    EXPECT_TRUE(sawHighlight);
    EXPECT_TRUE(sawBlackRightHalf);
    // The border shows the shadow colour at the top-left corner and the highlight colour at the
    // bottom-right one.
    EXPECT_EQ(image.pixelColor(0, 0), GraphicsQt::ToQColor(clBtnShadow));
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), GraphicsQt::ToQColor(clBtnHighlight));
    // Inside the border the background is the edit's own colour, white.
    EXPECT_EQ(image.pixelColor(4, image.height() - 4), Qt::white);
}

} // namespace
