// The spin edit on a shown form, offscreen: values and their texts, steps by button, key and digit,
// the character filter, the range check on leaving, layout, the attached label, the repeating
// buttons and the painted look. German separators throughout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include "AdvSpin.h"
#include "GraphicsQt.h"
#include "MMSystem.h"
#include "TestTime.h"
#include "VclPrivate.h"

namespace {

// Exposes the protected CheckValue so a test can call it directly, and takes over the edit's
// constructors so it is built just like the edit.
class TProbeSpin : public TAdvSpinEdit {
public:
    using TAdvSpinEdit::CheckValue;
    using TAdvSpinEdit::TAdvSpinEdit;
};

class AdvSpinTest : public ::testing::Test {
protected:
    // German separators and a fixed clock are set before any control exists, so every text and
    // every "now" is predictable; the plain edit gives focus somewhere to go.
    void SetUp() override {
        SysUtils::DecimalSeparator = ',';
        SysUtils::ThousandSeparator = '.';
        SysUtils::DateSeparator = '.';
        SysUtils::TimeSeparator = ':';
        SysUtils::ShortDateFormat = "dd.mm.yyyy";
        // Every test sees the same current time, so the date checks can compare against 45000.25
        // exactly.
        SysUtils::SetClock([] { return TDateTime(45000.25); });
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 400, 200);
        spin = new TProbeSpin(form);
        spin->SetParent(form);
        spin->SetBounds(100, 50, 120, 21);
        other = new TEdit(form);
        other->SetParent(form);
        other->SetBounds(100, 100, 120, 21);
        // The form is shown and messages run before SetFocus, so the widgets exist when focus is
        // set; the spin starts focused, which ReturnMovesOnWhenAsked relies on.
        form->Show();
        Application->ProcessMessages();
        spin->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override {
        // spin and other are owned by form and are not deleted on their own.
        delete form;
        // Undoes the clock override from SetUp.
        SysUtils::SetClock(nullptr);
    }
    // Each character goes in as WM_CHAR, so it passes the edit's character filter as a typed key
    // would; the cast keeps bytes above 127 from turning negative.
    void Type(const std::string& s) {
        for (char c : s) spin->Perform(WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(Word k) { spin->Perform(WM_KEYDOWN, k, 1); }
    // Puts text and caret in place without the filter; the caret is set after the text so it lands
    // in the new text.
    void Window(const std::string& w, int caret) {
        spin->SetText(w);
        spin->SetSelStart(caret);
    }
    TForm* form = nullptr;
    TProbeSpin* spin = nullptr;
    TEdit* other = nullptr;
};

// The default range is 0 to 100. A button pair built alone is 15 by 25.
TEST_F(AdvSpinTest, DefaultsAfterConstruction) {
    EXPECT_EQ(spin->Text(), "0");
    EXPECT_EQ(spin->Value(), 0);
    EXPECT_EQ(spin->MaxValue, 100);
    EXPECT_EQ(spin->SpinType(), sptNormal);
    EXPECT_TRUE(spin->EditorEnabled());
    EXPECT_TRUE(spin->Transparent());
    TAdvSpinButton pair(nullptr);
    EXPECT_EQ(pair.Width(), 15);
    EXPECT_EQ(pair.Height(), 25);
}

// The range applies only while MinValue and MaxValue differ: with 0..100, 150 shows 100 and -5
// shows 0, but with both at 7 the 150 stays.
TEST_F(AdvSpinTest, IntegerValueIsClampedOnlyWithARange) {
    spin->SetValue(150);
    EXPECT_EQ(spin->Text(), "100");
    spin->SetValue(-5);
    EXPECT_EQ(spin->Text(), "0");
    spin->MinValue = spin->MaxValue = 7;
    spin->SetValue(150);
    EXPECT_EQ(spin->Text(), "150");
    spin->MinValue = 10;
    spin->MaxValue = 20;
    // Text that is no number reads as the minimum, 10.
    spin->SetText("abc");
    EXPECT_EQ(spin->Value(), 10);
    // Without typing the value is selected, so the keys act on all of it.
    spin->SetEditorEnabled(false);
    spin->SetValue(15);
    EXPECT_EQ(spin->SelLength(), 2);
}

// Precision 2 gives two decimals with a comma. 1000 shows as 100,00, so the float range already
// ends at 100 here.
TEST_F(AdvSpinTest, FloatHexDateAndTimeTexts) {
    spin->SetSpinType(sptFloat);
    spin->SetPrecision(2);
    spin->SetFloatValue(3.5);
    EXPECT_EQ(spin->Text(), "3,50");
    spin->SetFloatValue(1000);
    EXPECT_EQ(spin->Text(), "100,00");
    // Precision 0 is free format: 100 shows without decimals, and 0.1 + 0.2 shows as "0,3" with no
    // rounding noise.
    spin->SetPrecision(0);
    EXPECT_EQ(spin->Text(), "100");
    spin->SetFloatValue(0.1 + 0.2);
    EXPECT_EQ(spin->Text(), "0,3");
    // Unreadable float text reads as 0.
    spin->SetText("x");
    EXPECT_DOUBLE_EQ(spin->FloatValue(), 0.0);

    // Hex text carries the 0x prefix with upper-case digits; lower-case digits read back too.
    spin->SetSpinType(sptHex);
    spin->SetHexValue(255);
    EXPECT_EQ(spin->Text(), "0xFF");
    spin->SetText("0x1A3");
    EXPECT_EQ(spin->HexValue(), 0x1A3);
    spin->SetText("0xff");
    EXPECT_EQ(spin->HexValue(), 255);

    // Dates follow ShortDateFormat, dd.mm.yyyy.
    spin->SetSpinType(sptDate);
    spin->SetDateValue(SysUtils::EncodeDate(2024, 3, 12));
    EXPECT_EQ(spin->Text(), "12.03.2024");
    EXPECT_DOUBLE_EQ(spin->DateValue(), SysUtils::EncodeDate(2024, 3, 12));
    spin->SetText("0");
    EXPECT_DOUBLE_EQ(spin->DateValue(), 45000.25);
    // Text that is no date reads as now rather than failing.
    spin->SetText("31.02.xx");
    EXPECT_DOUBLE_EQ(spin->DateValue(), 45000.25);
    // With a date range, 2030 is clamped to the maximum, 31.12.2024.
    spin->MinDateValue = SysUtils::EncodeDate(2024, 1, 1);
    spin->MaxDateValue = SysUtils::EncodeDate(2024, 12, 31);
    spin->SetDateValue(SysUtils::EncodeDate(2030, 5, 5));
    EXPECT_EQ(spin->Text(), "31.12.2024");

    // Times show as hh:mm:ss with leading zeros; unreadable text reads as 0.
    spin->SetSpinType(sptTime);
    spin->SetTimeValue(SysUtils::EncodeTime(8, 5, 9, 0));
    EXPECT_EQ(spin->Text(), "08:05:09");
    spin->SetText("kaputt");
    EXPECT_DOUBLE_EQ(spin->TimeValue(), 0.0);
}

// While loading, the text stays "0"; the hex value is kept and only shows as 0x2B at EndLoading.
TEST_F(AdvSpinTest, ValuesSetWhileLoadingShowAfterwards) {
    spin->BeginLoading();
    spin->SetSpinType(sptHex);
    spin->SetHexValue(0x2B);
    EXPECT_EQ(spin->Text(), "0");
    spin->EndLoading();
    EXPECT_EQ(spin->Text(), "0x2B");
}

// Increment starts at 1: 5 steps to 6. With Increment 3, 6 steps down to 3. At the maximum 100,
// stepping up stays at 100.
TEST_F(AdvSpinTest, ButtonsStepEachKind) {
    spin->SetValue(5);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "6");
    spin->Increment = 3;
    spin->DownClick(nullptr);
    EXPECT_EQ(spin->Text(), "3");
    spin->SetValue(100);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "100");

    // A float steps by a tenth here: 1,2 becomes 1,3.
    spin->SetSpinType(sptFloat);
    spin->SetFloatValue(1.2);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "1,3");

    spin->SetSpinType(sptHex);
    spin->SetHexValue(0xFE);
    // Resets the 3 set above, so 0xFE steps to 0xFF.
    spin->Increment = 1;
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "0xFF");

    // Read-only: a beep and no change.
    spin->SetReadOnly(true);
    // The count is taken just before the click, so the check proves exactly one beep.
    const unsigned beeps = MMSystem::BeepCount();
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "0xFF");
    EXPECT_EQ(MMSystem::BeepCount(), beeps + 1);
}

// The caret picks the part that steps. Caret 1 is in the day: 31 January plus a day is 01.02.2024,
// and the caret stays at 1.
TEST_F(AdvSpinTest, DateAndTimeStepThePartAtTheCaret) {
    spin->SetSpinType(sptDate);
    spin->SetDateValue(SysUtils::EncodeDate(2024, 1, 31));
    spin->SetSelStart(1);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "01.02.2024");
    EXPECT_EQ(spin->SelStart(), 1);
    spin->SetDateValue(SysUtils::EncodeDate(2024, 1, 31));
    // Caret 4 is in the month: 31 January plus a month is clamped to February's last day.
    spin->SetSelStart(4);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "29.02.2024"); // the day clamps to the month
    // Caret 8 is in the year. Stepping back down gives 28.02.2024, not 29, since the day was
    // already clamped.
    spin->SetSelStart(8);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "28.02.2025"); // no 29 February in 2025
    spin->DownClick(nullptr);
    EXPECT_EQ(spin->Text(), "28.02.2024");

    // Caret 0 steps the hour: 23 plus 1 wraps to 00 without touching the minutes. Caret 4 steps
    // the minutes, caret 7 the seconds.
    spin->SetSpinType(sptTime);
    spin->SetTimeValue(SysUtils::EncodeTime(23, 59, 30, 0));
    spin->SetSelStart(0);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "00:59:30");
    spin->SetSelStart(4);
    spin->DownClick(nullptr);
    EXPECT_EQ(spin->Text(), "00:58:30");
    spin->SetSelStart(7);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "00:58:31");
    // At 00:00:00 the hour steps down and wraps to 23.
    spin->SetTimeValue(0);
    spin->SetSelStart(0);
    spin->DownClick(nullptr);
    EXPECT_EQ(spin->Text(), "23:00:00");
}

// With IncrementSmart, the step is the place value of the digit left of the caret.
TEST_F(AdvSpinTest, SmartStepUsesThePlaceOfTheDigitLeftOfTheCaret) {
    spin->SetSpinType(sptFloat);
    spin->MaxFloatValue = 1000;
    spin->IncrementSmart = true;
    // Traced on "123,45": caret 2 has the tens digit on its left, so it adds 10 and gives 133,45.
    // Caret 5 adds 0,1 and caret 6 adds 0,01. Caret 0 has no digit on its left and takes the
    // normal step, 0,1. Carets 3 and 4 both add 1, since a caret just after the comma still steps
    // the units.
    const std::pair<int, const char*> cases[] = {{2, "133,45"}, {5, "123,55"}, {6, "123,46"},
                                                 {0, "123,55"}, {3, "124,45"}, {4, "124,45"}};
    for (auto& [caret, expected] : cases) {
        Window("123,45", caret);
        spin->IncSmart();
        EXPECT_EQ(spin->Text(), expected) << "caret " << caret;
        EXPECT_EQ(spin->SelStart(), caret);
    }
    // Stepping down uses the same place value: tens, so 123,45 becomes 113,45.
    spin->IncrementFloat = 0.1;
    Window("123,45", 2);
    spin->DecSmart();
    EXPECT_EQ(spin->Text(), "113,45");

    spin->SetSpinType(sptNormal);
    spin->MaxValue = 1000;
    // For integers the arrow keys step smartly too. Caret 1 has the hundreds on its left, so 123
    // becomes 223. Caret 3 has the units, so 123 becomes 122.
    Window("123", 1);
    Key(VK_UP);
    EXPECT_EQ(spin->Text(), "223");
    EXPECT_EQ(spin->SelStart(), 1);
    Window("123", 3);
    Key(VK_DOWN);
    EXPECT_EQ(spin->Text(), "122");
    // A selection steps normally.
    Window("123", 0);
    spin->SelectAll();
    Key(VK_UP);
    EXPECT_EQ(spin->Text(), "124");
}

// Up adds one Increment and Page Up adds ten, so 50 goes to 51 and then 61. Two Page Downs give
// 41, and the caret stays at 1 throughout.
TEST_F(AdvSpinTest, KeysStepAndKeepTheCaret) {
    spin->SetValue(50);
    spin->SetSelStart(1);
    Key(VK_UP);
    EXPECT_EQ(spin->Text(), "51");
    EXPECT_EQ(spin->SelStart(), 1);
    Key(VK_PRIOR);
    EXPECT_EQ(spin->Text(), "61");
    Key(VK_NEXT);
    Key(VK_NEXT);
    EXPECT_EQ(spin->Text(), "41");
    EXPECT_EQ(spin->SelStart(), 1);
    // For a float, Page Up adds ten tenths: 2,5 becomes 3,5.
    spin->SetSpinType(sptFloat);
    spin->SetFloatValue(2.5);
    Key(VK_PRIOR);
    EXPECT_EQ(spin->Text(), "3,5");

    // Delete inside the 0x prefix is refused. At caret 2 it removes the first digit, so 0xAB
    // becomes 0xB.
    spin->SetSpinType(sptHex);
    spin->SetHexValue(0xAB);
    Window("0xAB", 1);
    Key(VK_DELETE);
    EXPECT_EQ(spin->Text(), "0xAB");
    Window("0xAB", 2);
    Key(VK_DELETE);
    EXPECT_EQ(spin->Text(), "0xB");
}

// Steps are worked out in 64 bits and stop at the end of the range, or of the integers without one.
TEST_F(AdvSpinTest, StepsStopAtTheEdgeInsteadOfWrapping) {
    // Sends real key press and release events to the widget behind the control, so the whole input
    // path runs, not just the message handler.
    auto press = [&](Qt::Key k) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(Vcl::Detail::HandleWidget(spin), &down);
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(Vcl::Detail::HandleWidget(spin), &up);
    };
    // Equal bounds mean no range, so the limits are those of int. From the maximum, both +1 and
    // +10 stay put.
    spin->MinValue = spin->MaxValue = 0;
    spin->SetValue(2147483647);
    press(Qt::Key_Up);
    press(Qt::Key_PageUp);
    EXPECT_EQ(spin->Text(), "2147483647");
    spin->SetValue(-2147483647 - 1);
    press(Qt::Key_Down);
    press(Qt::Key_PageDown);
    EXPECT_EQ(spin->Text(), "-2147483648");
    // The digit under the caret of a long number steps by a billion.
    spin->IncrementSmart = true;
    // Caret 1 puts the billions digit on its left, so the step is 1,000,000,000. That would give
    // 3,000,000,000, so it stops at 2147483647.
    Window("2000000000", 1);
    press(Qt::Key_Up);
    EXPECT_EQ(spin->Text(), "2147483647");
    spin->IncrementSmart = false;

    // With range -5..5, one step of 2147483647 from 0 lands on 5. From 5, the first step down
    // lands on -5 and the second stays there.
    spin->MinValue = -5;
    spin->MaxValue = 5;
    spin->Increment = 2147483647;
    spin->SetValue(0);
    press(Qt::Key_Up);
    EXPECT_EQ(spin->Text(), "5");
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(spin->Text(), "-5");

    // Hex stops at the top of int the same way.
    spin->MinValue = spin->MaxValue = 0;
    spin->Increment = 1;
    spin->SetSpinType(sptHex);
    spin->SetHexValue(0x7FFFFFFF);
    spin->UpClick(nullptr);
    EXPECT_EQ(spin->Text(), "0x7FFFFFFF");
}

// Messages run before each check, so a queued focus move has happened. Without ReturnIsTab, focus
// stays; with it, focus moves on to other.
TEST_F(AdvSpinTest, ReturnMovesOnWhenAsked) {
    Key(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_TRUE(spin->Focused());
    spin->ReturnIsTab = true;
    Key(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_TRUE(other->Focused());
}

TEST_F(AdvSpinTest, CharacterFilterPerKind) {
    // Only 'a' is refused among "12a", giving exactly one beep.
    unsigned beeps = MMSystem::BeepCount();
    Window("", 0);
    Type("12a");
    EXPECT_EQ(spin->Text(), "12");
    EXPECT_EQ(MMSystem::BeepCount(), ++beeps);
    Type(":"); // a time separator only in a time
    Type("."); // a date separator only in a date
    EXPECT_EQ(spin->Text(), "12");

    // With precision 2, a typed '.' becomes ','. A third decimal digit and a second comma are both
    // refused, giving two beeps.
    spin->SetSpinType(sptFloat);
    spin->SetPrecision(2);
    Window("1", 1);
    Type("."); // the thousands separator types the decimal separator
    EXPECT_EQ(spin->Text(), "1,");
    Type("25");
    EXPECT_EQ(spin->Text(), "1,25");
    beeps = MMSystem::BeepCount();
    Type("7");
    EXPECT_EQ(spin->Text(), "1,25");
    Type(",");
    EXPECT_EQ(spin->Text(), "1,25");
    EXPECT_EQ(MMSystem::BeepCount(), beeps + 2);
    // The two-decimal limit covers only digits after the comma, so a digit before it is still
    // taken.
    spin->SetSelStart(0);
    Type("3");
    EXPECT_EQ(spin->Text(), "31,25");
    // Free format still takes one decimal separator.
    spin->SetPrecision(0);
    Window("4", 1);
    Type(",5");
    EXPECT_EQ(spin->Text(), "4,5");

    // Three time groups take two separators, so a third ':' is refused.
    spin->SetSpinType(sptTime);
    Window("", 0);
    Type("12:30:15");
    EXPECT_EQ(spin->Text(), "12:30:15");
    Type(":");
    EXPECT_EQ(spin->Text(), "12:30:15");

    // While typing, a date need not be in full dd.mm.yyyy form.
    spin->SetSpinType(sptDate);
    Window("", 0);
    Type("1.2.2024");
    EXPECT_EQ(spin->Text(), "1.2.2024");

    // After the prefix, hex digits keep the case they are typed in and 'g' is refused. Typing at
    // caret 1, inside the prefix, is refused.
    spin->SetSpinType(sptHex);
    spin->SetHexValue(0);
    Window("0x", 2);
    Type("aFg9");
    EXPECT_EQ(spin->Text(), "0xaF9");
    spin->SetSelStart(1);
    Type("1");
    EXPECT_EQ(spin->Text(), "0xaF9");
    // Backspace at caret 2 would remove the 'x' and is refused. At caret 3 it removes the 'A'.
    Window("0xAF", 2);
    Type("\b");
    EXPECT_EQ(spin->Text(), "0xAF");
    spin->SetSelStart(3);
    Type("\b");
    EXPECT_EQ(spin->Text(), "0xF");

    // With typing disabled, both the digit and the backspace are refused.
    spin->SetSpinType(sptNormal);
    spin->SetEditorEnabled(false);
    Window("5", 1);
    Type("6\b");
    EXPECT_EQ(spin->Text(), "5");
}

// Ctrl+A, as the window system delivers it, selects the whole text; what is typed next replaces it.
TEST_F(AdvSpinTest, CtrlASelectsAllSoThatTypingReplacesTheValue) {
    // The event can carry text as the window system fills it in. Ctrl+A arrives as character 1,
    // not 'a'.
    auto press = [&](Qt::Key k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(Vcl::Detail::HandleWidget(spin), &down);
        QKeyEvent up(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(Vcl::Detail::HandleWidget(spin), &up);
    };
    spin->SetValue(17);
    // End first puts the caret at the end, so the selection must come from Ctrl+A.
    press(Qt::Key_End);
    press(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    EXPECT_EQ(spin->SelStart(), 0);
    EXPECT_EQ(spin->SelLength(), 2);
    press(Qt::Key_4, "4");
    press(Qt::Key_2, "2");
    EXPECT_EQ(spin->Text(), "42");
    EXPECT_EQ(spin->Value(), 42);
    // The whole "1,50" is selected, so the typed 3 replaces all of it.
    spin->SetSpinType(sptFloat);
    spin->SetPrecision(2);
    spin->SetFloatValue(1.5);
    press(Qt::Key_End);
    press(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    press(Qt::Key_3, "3");
    EXPECT_EQ(spin->Text(), "3");
}

// "42" is copied while typing is allowed. The later paste yields 42, which shows the clipboard
// still held it and the disabled cut changed nothing.
TEST_F(AdvSpinTest, PasteAndCutOnlyWhenTypingIsAllowed) {
    spin->SetValue(42);
    spin->SelectAll();
    spin->CopyToClipboard();
    spin->SetEditorEnabled(false);
    spin->CutToClipboard();
    EXPECT_EQ(spin->Text(), "42");
    spin->SetEditorEnabled(true);
    spin->SetReadOnly(true);
    spin->SetText("7");
    spin->SelectAll();
    spin->PasteFromClipboard();
    EXPECT_EQ(spin->Text(), "7");
    spin->SetReadOnly(false);
    spin->SelectAll();
    spin->PasteFromClipboard();
    EXPECT_EQ(spin->Text(), "42");
}

// Leaving clamps 250 to the maximum, 100. CheckValue does the same clamping directly: -3 becomes
// 0.
TEST_F(AdvSpinTest, LeavingPutsTheValueBackIntoItsRange) {
    spin->SetText("250");
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(spin->Text(), "100");
    EXPECT_EQ(spin->CheckValue(-3), 0);

    // Focus is first brought back so that it really leaves again. 0xFFF is 4095, which clamps to
    // 100, shown as 0x64.
    spin->SetSpinType(sptHex);
    spin->SetText("0xFFF");
    spin->SetFocus();
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(spin->Text(), "0x64");

    // Within range 1..2, "0,5" clamps to 1 and shows without decimals.
    spin->SetSpinType(sptFloat);
    spin->MinFloatValue = 1;
    spin->MaxFloatValue = 2;
    spin->SetText("0,5");
    spin->SetFocus();
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(spin->Text(), "1");

    // A time keeps its value even when a date range is set.
    spin->SetSpinType(sptTime);
    spin->MinDateValue = SysUtils::EncodeDate(2024, 1, 1);
    spin->MaxDateValue = SysUtils::EncodeDate(2024, 12, 31);
    spin->SetText("10:00:00");
    spin->SetFocus();
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(spin->Text(), "10:00:00");
}

// Entering by focus selects all of "12". A click into an edit that takes typing leaves no
// selection. With typing disabled, a click still selects all.
TEST_F(AdvSpinTest, EnteringSelectsUnlessClickedIntoATypingEdit) {
    spin->SetValue(12);
    other->SetFocus();
    spin->SetFocus();
    EXPECT_EQ(spin->SelLength(), 2);
    other->SetFocus();
    spin->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 5));
    spin->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 5));
    EXPECT_EQ(spin->SelLength(), 0);
    spin->SetEditorEnabled(false);
    other->SetFocus();
    spin->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 5));
    spin->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 5));
    EXPECT_EQ(spin->SelLength(), 2);
}

TEST_F(AdvSpinTest, LayoutOfButtonsAndText) {
    EXPECT_GE(spin->Height(), spin->MinHeight());
    // The height cannot go below MinHeight.
    spin->SetHeight(5);
    EXPECT_EQ(spin->Height(), spin->MinHeight());
    // At 80 by 24, the 15-wide pair sits at x 62..77 and y 2..21. The up and down buttons overlap
    // by one row, at y 8. The text area ends at x 61, before the buttons.
    spin->SetBounds(100, 50, 80, 24);
    TAdvSpinButton* b = spin->Button();
    EXPECT_EQ(b->BoundsRect(), TRect(62, 2, 77, 21));
    EXPECT_EQ(b->UpButton()->BoundsRect(), TRect(0, 0, 15, 9));
    EXPECT_EQ(b->DownButton()->BoundsRect(), TRect(0, 8, 15, 19));
    EXPECT_EQ(spin->FormatRect(), TRect(2, 2, 61, 23));

    // Horizontal makes the pair 20 wide: down on the left, up on the right, each 10 wide. The edit
    // keeps its width of 80.
    spin->SetDirection(spHorizontal);
    EXPECT_EQ(b->Width(), 20);
    EXPECT_EQ(b->DownButton()->BoundsRect(), TRect(0, 0, 10, 19));
    EXPECT_EQ(b->UpButton()->BoundsRect(), TRect(10, 0, 20, 19));
    EXPECT_EQ(b->DownButton()->ArrowKind, 0);
    EXPECT_EQ(b->UpButton()->ArrowKind, 1);
    EXPECT_EQ(spin->Width(), 80);

    // Flat drops the border. The pair then moves to x 64..79 and spans the full height, and the
    // text area narrows to y 4..20.
    spin->SetDirection(spVertical);
    spin->SetFlat(true);
    EXPECT_EQ(spin->BorderStyle(), bsNone);
    EXPECT_EQ(b->BoundsRect(), TRect(64, 0, 79, 23));
    EXPECT_EQ(spin->FormatRect(), TRect(2, 4, 61, 20));
}

TEST_F(AdvSpinTest, LabelFollowsTheEdit) {
    spin->SetLabelCaption("Tage");
    TLabel* l = spin->EditLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Parent(), form);
    EXPECT_EQ(l->FocusControl, spin);
    // Measures the caption with the label's font to get the expected width.
    TCanvas c;
    c.SetFont(l->Font());
    const int tw = c.TextWidth("Tage");
    // The default position is left of the edit, with a 4-pixel gap and the same top.
    EXPECT_EQ(l->Left(), 100 - tw - 4);
    EXPECT_EQ(l->Top(), 50);
    // Top-left aligns the label with the edit's left edge, its height plus 4 above. It moves with
    // the edit and hides with it.
    spin->SetLabelPosition(lpTopLeft);
    EXPECT_EQ(l->Left(), 100);
    EXPECT_EQ(l->Top(), 50 - l->Height() - 4);
    spin->SetLeft(150);
    EXPECT_EQ(l->Left(), 150);
    spin->SetVisible(false);
    EXPECT_FALSE(l->Visible());
}

// Mouse-down on a button focuses the edit. The click itself comes on release inside the button, so
// 10 becomes 11.
TEST_F(AdvSpinTest, ButtonPairClicksFocusAndKeys) {
    spin->SetValue(10);
    other->SetFocus();
    TAdvTimerSpeedButton* up = spin->Button()->UpButton();
    up->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(spin->Focused());
    up->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(spin->Text(), "11");
    // Released outside: no click.
    TAdvTimerSpeedButton* down = spin->Button()->DownButton();
    down->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // x 40 is outside the 15-wide button.
    down->Perform(WM_LBUTTONUP, 0, MAKELPARAM(40, 3));
    EXPECT_EQ(spin->Text(), "11");

    // The sender is the pair itself. An arrow key both focuses and clicks its button, and space
    // clicks the focused one. So down, space, up, space gives two clicks each.
    TAdvSpinButton pair(nullptr);
    int ups = 0, downs = 0;
    pair.OnUpClick = [&](TObject* s) {
        EXPECT_EQ(s, &pair);
        ++ups;
    };
    pair.OnDownClick = [&](TObject*) { ++downs; };
    pair.Perform(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(pair.FocusedButton(), pair.DownButton());
    pair.Perform(WM_KEYDOWN, VK_SPACE, 1);
    pair.Perform(WM_KEYDOWN, VK_UP, 1);
    pair.Perform(WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(downs, 2);
}

TEST_F(AdvSpinTest, HeldButtonRepeatsAfter400ThenEvery100Ms) {
    spin->SetValue(10);
    TAdvTimerSpeedButton* up = spin->Button()->UpButton();
    EXPECT_EQ(up->RepeatTimer(), nullptr);
    up->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // Until a press there is no timer. Mouse-down creates one with a first interval of 400 ms.
    TTimer* t = up->RepeatTimer();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Enabled());
    EXPECT_EQ(t->Interval(), 400u);
    // Ticks are called directly instead of waited for. The first tick switches to 100 ms and
    // clicks.
    t->OnTimer(t);
    EXPECT_EQ(t->Interval(), 100u);
    EXPECT_EQ(spin->Text(), "11");
    t->OnTimer(t);
    EXPECT_EQ(spin->Text(), "12");
    // Dragged off the button: the timer runs on but does not click.
    up->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 3));
    t->OnTimer(t);
    EXPECT_EQ(spin->Text(), "12");
    up->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(3, 3));
    // Release inside clicks once more and stops the timer, so the text reaches 13.
    up->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(t->Enabled());
    EXPECT_EQ(spin->Text(), "13"); // the release clicks once more
}

TEST_F(AdvSpinTest, RealTimerRepeatsWhileHeld) {
    spin->SetValue(0);
    TAdvTimerSpeedButton* up = spin->Button()->UpButton();
    // When the held button first clicks, taken as it happens: a loaded machine may run the loop late,
    // but not the timer early.
    long long firstClickMs = -1;
    const auto start = std::chrono::steady_clock::now();
    // Only the first change is recorded, measured from just before the press.
    spin->OnChange = [&](TObject*) {
        if (firstClickMs < 0)
            firstClickMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    up->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(
        testsupport::PollUntil([&] { return spin->Text() != "0"; }, 3000, [] { Application->ProcessMessages(); }));
    EXPECT_EQ(spin->Text(), "1");
    EXPECT_GE(firstClickMs, 370); // the platform timer may fire up to 5 % early
    // Released outside, so the release adds no click. OnChange is cleared because its lambda
    // captures locals of this test.
    up->Perform(WM_LBUTTONUP, 0, MAKELPARAM(60, 3));
    spin->OnChange = nullptr;
}

TEST_F(AdvSpinTest, PaintsFlatLineAndArrows) {
    spin->SetBounds(100, 50, 80, 24);
    spin->SetFlat(true);
    spin->SetFlatLineColor(clRed);
    Application->ProcessMessages();
    const QImage img = Vcl::Detail::HandleWidget(spin)->grab().toImage();
    // The red line lies at row Height - 2 and not at Height - 4, so it is a thin line at the
    // bottom.
    EXPECT_EQ(img.pixelColor(10, spin->Height() - 2).rgb(), GraphicsQt::ToQColor(clRed).rgb());
    EXPECT_NE(img.pixelColor(10, spin->Height() - 4).rgb(), GraphicsQt::ToQColor(clRed).rgb());

    // The up arrow: dark pixels in the middle of the upper button, none at its corner.
    TAdvTimerSpeedButton* up = spin->Button()->UpButton();
    const QImage b = Vcl::Detail::HandleWidget(up)->grab().toImage();
    const QRgb text = GraphicsQt::ToQColor(clBtnText).rgb();
    int dark = 0;
    // Counts pixels in the button-text colour: there are more than 3, one lies just above the
    // centre, and the corner at (2, 2) is clear.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) dark += b.pixelColor(x, y).rgb() == text;
    EXPECT_GT(dark, 3);
    EXPECT_EQ(b.pixelColor(b.width() / 2, b.height() / 2 - 1).rgb(), text);
    EXPECT_NE(b.pixelColor(2, 2).rgb(), text);
}

} // namespace
