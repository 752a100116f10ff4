// The typed edit driven through its messages on a shown form: classification and formatting, the key
// filter per type, prefix and suffix, clipboard, colours, label, URL mode, persistence, the input
// query and the range list. German separators throughout.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QKeyEvent>

#include "AdvEdit.h"
#include "AdvEditQuery.h"
#include "AdvMaskEdit.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "IniFiles.h"
#include "Registry.h"
#include "ShellApi.h"
#include "TempDir.h"
#include "VclPrivate.h"

namespace {

// Makes the protected helpers of TAdvEdit callable from the tests and inherits its constructors.
class TProbeEdit : public TAdvEdit {
public:
    using TAdvEdit::AutoSeparators;
    using TAdvEdit::DecimalPos;
    using TAdvEdit::EStrToFloat;
    using TAdvEdit::FixedLength;
    using TAdvEdit::TAdvEdit;
};

class AdvEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The decimal comma and the thousands dot are set before the controls exist, because every
        // expected text below is written with these separators.
        SysUtils::DecimalSeparator = ',';
        SysUtils::ThousandSeparator = '.';
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 400, 200);
        edit = new TProbeEdit(form);
        edit->SetParent(form);
        edit->SetBounds(100, 50, 120, 21);
        // A second edit gives the focus somewhere to go, for focus loss, tab moves and the focus
        // colours.
        other = new TEdit(form);
        other->SetParent(form);
        other->SetBounds(100, 100, 120, 21);
        form->Show();
        Application->ProcessMessages();
        edit->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override { delete form; }

    void Type(const std::string& s) {
        // The cast keeps bytes above 127 positive when they widen into the message parameter.
        for (char c : s) edit->Perform(WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(Word k) { edit->Perform(WM_KEYDOWN, k, 1); }
    void Window(const std::string& w, int caret) {
        // Goes through TControl::SetText, so the window text is set exactly as given without the
        // typed edit's formatting; then it places the caret.
        edit->TControl::SetText(w);
        edit->SetSelStart(caret);
    }

    TForm* form = nullptr;
    TProbeEdit* edit = nullptr;
    TEdit* other = nullptr;
};

TEST(AdvEditText, ClassifiesTexts) {
    // This plain test has no fixture, so it sets the separators itself.
    SysUtils::DecimalSeparator = ',';
    SysUtils::ThousandSeparator = '.';
    using K = TAdvEdit::TTextKind;
    // With '.' as the thousands separator a number cannot start with it, so ".123" is plain. "abc"
    // counts as hex because all its letters are hex digits.
    const std::pair<const char*, K> cases[] = {{"12", K::tkInteger},
                                               {"1A", K::tkHex},
                                               {"1,5", K::tkFloat},
                                               {"1.234,5", K::tkFloat},
                                               {",5", K::tkFloat},
                                               {"1,2,3", K::tkPlain},
                                               {"--1", K::tkPlain},
                                               {"", K::tkPlain},
                                               {"-12", K::tkInteger},
                                               // A sign stands first only, and a sign alone is no number.
                                               {"5-", K::tkPlain},
                                               {"-", K::tkPlain},
                                               {".123", K::tkPlain},
                                               {"abc", K::tkHex},
                                               {"xyz", K::tkPlain}};
    for (auto& [text, kind] : cases) EXPECT_EQ(TAdvEdit::Classify(text), kind) << text;
    // MixedCase capitalises after a space, an apostrophe or a hyphen. It writes Mc names with a
    // capital after the prefix, upper-cases roman numerals, and lowers fully upper-case input
    // first.
    EXPECT_EQ(TAdvEdit::MixedCase("john mcdonald"), "John McDonald");
    EXPECT_EQ(TAdvEdit::MixedCase("mcdonald"), "McDonald");
    EXPECT_EQ(TAdvEdit::MixedCase("henry ii"), "Henry II");
    EXPECT_EQ(TAdvEdit::MixedCase("louis iii"), "Louis III");
    EXPECT_EQ(TAdvEdit::MixedCase("o'neil-smith"), "O'Neil-Smith");
    EXPECT_EQ(TAdvEdit::MixedCase("ANNA-LENA MÜLLER"), "Anna-Lena Müller");
    // 0.125 is exact in binary, so the half rounds up to ",13". A negative value that rounds to
    // zero shows no sign, and 2.5 with no decimals gives 3.
    EXPECT_EQ(AdvEdit::FormatFixed(1234567.125, 2, true), "1.234.567,13");
    EXPECT_EQ(AdvEdit::FormatFixed(-0.004, 2, false), "0,00");
    EXPECT_EQ(AdvEdit::FormatFixed(2.5, 0, false), "3");
    // 0.1 + 0.2 is not exactly 0.3 in binary, yet the general form prints "0,3".
    EXPECT_EQ(AdvEdit::FormatGeneral(0.1 + 0.2), "0,3");
    // Beyond 15 digits too, under the process locale's own decimal comma.
    EXPECT_EQ(AdvEdit::FormatFixed(2e15, 2, true), "2.000.000.000.000.000,00");
}

TEST_F(AdvEditTest, SetTextFormatsByType) {
    edit->SetEditType(etNumeric);
    // A numeric edit turns text that is no number into "0", and a SetText from the program leaves
    // Modified false.
    edit->SetText("abc");
    EXPECT_EQ(edit->WindowText(), "0");
    EXPECT_FALSE(edit->Modified());
    edit->SetEditType(etHex);
    edit->SetText("ff");
    EXPECT_EQ(edit->WindowText(), "FF");
    EXPECT_EQ(edit->IntValue(), 255);
    edit->SetEditType(etFloat);
    edit->SetPrecision(2);
    edit->SetText("3,5");
    EXPECT_EQ(edit->WindowText(), "3,50");
    edit->SetEditType(etMoney);
    edit->SetText("1234,5");
    EXPECT_EQ(edit->WindowText(), "1.234,50");
    // Grouped text stays its number.
    edit->SetText("1.234,5");
    EXPECT_EQ(edit->WindowText(), "1.234,50");
    EXPECT_DOUBLE_EQ(edit->FloatValue(), 1234.5);
    // Here the dot is read as a decimal point, so "12.50" gives 12.5 rather than 1250.
    EXPECT_DOUBLE_EQ(edit->EStrToFloat("12.50"), 12.5);
    edit->SetEditType(etNumeric);
    // Unlike SetText, setting the value marks the edit modified.
    edit->SetFloatValue(1234);
    EXPECT_EQ(edit->Text(), "1234");
    EXPECT_TRUE(edit->Modified());
}

TEST_F(AdvEditTest, PositionsCountThePrefix) {
    edit->SetPrefix("$ ");
    edit->SetText("12,50");
    // In "$ 12,50" the comma is the fifth character, after the two-character prefix. Without a
    // separator the result is 8, one past the seven characters of "$ 12 kg".
    EXPECT_EQ(edit->DecimalPos(), 5);
    edit->SetSuffix(" kg");
    edit->SetText("12");
    EXPECT_EQ(edit->DecimalPos(), 8);
    EXPECT_EQ(TProbeEdit::FixedLength("1.234,5"), 5);
    edit->SetPrefix("$");
    edit->SetSuffix("");
    edit->SetText("12");
    // SelectAll covers the value only: it starts behind "$" and spans the two digits.
    edit->SelectAll();
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelLength(), 2);
}

TEST_F(AdvEditTest, SignToggleAndFloatRules) {
    edit->SetEditType(etNumeric);
    edit->Signed = true;
    Window("12", 1);
    // Typing '-' anywhere prepends the sign, so the caret shifts right along with the text. A
    // second '-' removes the sign and the caret moves back.
    Type("-");
    EXPECT_EQ(edit->WindowText(), "-12");
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_TRUE(edit->Modified());
    Type("-");
    EXPECT_EQ(edit->WindowText(), "12");
    EXPECT_EQ(edit->SelStart(), 1);
    edit->Signed = false;
    // When the edit is unsigned, the minus is refused just like the letter.
    Type("-x");
    EXPECT_EQ(edit->WindowText(), "12");

    edit->SetEditType(etFloat);
    edit->SetPrecision(2);
    Window("", 0);
    // A decimal comma typed into an empty field is completed to "0,".
    Type(",");
    EXPECT_EQ(edit->WindowText(), "0,");
    EXPECT_EQ(edit->SelStart(), 2);
    Window("1,23", 4);
    // With the caret at the end and two decimals already present, the digit is refused. Inside the
    // decimals a digit overwrites the one after the caret, so caret 3 turns "3" into "5" and caret
    // 2 turns "2" into "7".
    Type("5");
    EXPECT_EQ(edit->WindowText(), "1,23");
    Window("1,23", 3);
    Type("5");
    EXPECT_EQ(edit->WindowText(), "1,25");
    Window("1,23", 2);
    Type("7");
    EXPECT_EQ(edit->WindowText(), "1,73");
    Window("1,23", 0);
    // A comma typed where one already exists moves the caret just behind it instead of inserting a
    // second.
    Type(",");
    EXPECT_EQ(edit->WindowText(), "1,23");
    EXPECT_EQ(edit->SelStart(), 2);
    // With a prefix the shortcut keeps prefix and suffix.
    edit->SetPrefix("€");
    edit->SetSuffix("!");
    Window("€!", 1);
    Type(",");
    EXPECT_EQ(edit->WindowText(), "€0,!");
    EXPECT_EQ(edit->Text(), "0,");
}

TEST_F(AdvEditTest, ThousandsSeparatorSpacing) {
    EXPECT_TRUE(TAdvEdit::SeparatorFits("1.234", 5));
    EXPECT_FALSE(TAdvEdit::SeparatorFits("1.234", 4));
    EXPECT_FALSE(TAdvEdit::SeparatorFits("1.234", 1));
    EXPECT_FALSE(TAdvEdit::SeparatorFits("1.2345", 6));
    EXPECT_TRUE(TAdvEdit::SeparatorFits("1234", 2));
    EXPECT_TRUE(TAdvEdit::SeparatorFits("1234.567", 1));
    EXPECT_FALSE(TAdvEdit::SeparatorFits("1234.567", 2));
}

TEST_F(AdvEditTest, MoneyGroupsWhileTyping) {
    edit->SetEditType(etMoney);
    Window("", 0);
    // Grouping is redone after each digit and the caret stays at the end. "1234" becomes "1.234"
    // with the caret at 5, and a fifth digit regroups it to "12.345" with the caret at 6.
    Type("1234");
    EXPECT_EQ(edit->WindowText(), "1.234");
    EXPECT_EQ(edit->SelStart(), 5);
    Type("5");
    EXPECT_EQ(edit->WindowText(), "12.345");
    EXPECT_EQ(edit->SelStart(), 6);
    Window("-1234567,8", 0);
    // Regrouping leaves the sign and the decimals in place, and switching automatic separators off
    // removes the grouping at once.
    edit->AutoSeparators();
    EXPECT_EQ(edit->WindowText(), "-1.234.567,8");
    edit->SetAutoThousandSeparator(false);
    EXPECT_EQ(edit->WindowText(), "-1234567,8");
}

TEST_F(AdvEditTest, CaseRangeAndHexFilters) {
    edit->SetEditType(etUppercase);
    Window("", 0);
    // Bytes above 127 are converted too, giving "Ä" and "ö" as the expectations show.
    edit->Perform(WM_CHAR, 0xE4, 1);
    Type("b");
    EXPECT_EQ(edit->WindowText(), "ÄB");
    edit->SetEditType(etLowerCase);
    Window("", 0);
    edit->Perform(WM_CHAR, 0xD6, 1);
    EXPECT_EQ(edit->WindowText(), "ö");
    edit->SetEditType(etMixedCase);
    Window("", 0);
    Type("de la cruz");
    EXPECT_EQ(edit->WindowText(), "De La Cruz");
    edit->SetEditType(etRange);
    Window("", 0);
    // The range filter refuses a leading minus, a second comma in a row, the semicolon and the
    // letter.
    Type("-1,,;2x");
    EXPECT_EQ(edit->WindowText(), "1,2");
    edit->SetEditType(etHex);
    Window("", 0);
    // Hex refuses "g" but takes the minus and the hex digits.
    Type("gf-A");
    EXPECT_EQ(edit->WindowText(), "f-A");
}

TEST_F(AdvEditTest, PrefixAndSuffixGuardTheCaret) {
    edit->SetPrefix("$");
    edit->SetSuffix(" kg");
    edit->SetText("12");
    ASSERT_EQ(edit->WindowText(), "$12 kg");
    edit->SetSelStart(3);
    // Home and End stop at the value's ends, one past "$" and just before " kg". Right, Delete,
    // Left and backspace at those ends leave the prefix and suffix whole.
    Key(VK_HOME);
    EXPECT_EQ(edit->SelStart(), 1);
    Key(VK_END);
    EXPECT_EQ(edit->SelStart(), 3);
    Key(VK_RIGHT);
    EXPECT_EQ(edit->SelStart(), 3);
    Key(VK_DELETE);
    EXPECT_EQ(edit->WindowText(), "$12 kg");
    edit->SetSelStart(1);
    Key(VK_LEFT);
    EXPECT_EQ(edit->SelStart(), 1);
    Type("\b");
    EXPECT_EQ(edit->WindowText(), "$12 kg");
    EXPECT_EQ(edit->Text(), "12");
    // A value persisted without the suffix loses nothing.
    edit->TControl::SetText("$12");
    EXPECT_EQ(edit->Text(), "12");
}

TEST_F(AdvEditTest, LengthLimitAndTabOnFullLength) {
    edit->SetEditType(etNumeric);
    edit->LengthLimit = 3;
    Window("123", 3);
    // Once the limit is reached at the caret, a further digit is refused, but typing over a full
    // selection replaces it.
    Type("4");
    EXPECT_EQ(edit->WindowText(), "123");
    edit->SelectAll();
    Type("4");
    EXPECT_EQ(edit->WindowText(), "4");
    edit->TabOnFullLength = true;
    Window("12", 2);
    Type("3");
    EXPECT_EQ(edit->WindowText(), "123");
    // The focus moves to the next control only after the queued messages run, once the third digit
    // fills the limit.
    Application->ProcessMessages();
    EXPECT_TRUE(other->Focused());
}

TEST_F(AdvEditTest, PasteFollowsTheTypeAndEventsMayVeto) {
    Clipboard()->SetAsText("123");
    edit->SetEditType(etHex);
    edit->SetText("A");
    // Hex refuses this paste while the text is "A", and the range edit refuses it over "1". A
    // numeric edit refuses "12a" whole rather than taking its digits.
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->WindowText(), "A");
    edit->SetEditType(etRange);
    edit->TControl::SetText("1");
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->WindowText(), "1");
    edit->SetEditType(etNumeric);
    edit->SetText("5");
    Clipboard()->SetAsText("12a");
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->WindowText(), "5");
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    Clipboard()->SetAsText("7");
    Window("12", 1);
    // The pasted text goes in at the caret, which ends up behind it. The paste counts as the
    // user's change, so Modified is set and OnChange fires once.
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->WindowText(), "172");
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(changes, 1) << "a paste is a change the user made";

    edit->SetEditType(etString);
    edit->SetPrefix("$");
    edit->SetText("1234");
    // Characters 2 to 4 of "$1234" are "23", which is what the copy event receives; the veto
    // leaves the clipboard's old text in place.
    edit->Perform(EM_SETSEL, 2, 4);
    std::string seen;
    edit->OnClipboardCopy = [&](TObject*, const AnsiString& v, bool& allow) {
        seen = v;
        allow = false;
    };
    Clipboard()->SetAsText("old");
    edit->CopyToClipboard();
    EXPECT_EQ(seen, "23");
    EXPECT_EQ(Clipboard()->AsText(), "old");
    edit->OnClipboardPaste = [&](TObject*, const AnsiString&, bool& allow) { allow = false; };
    // A vetoed paste leaves the text unchanged.
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), "1234");
}

TEST_F(AdvEditTest, ColoursFollowFocusErrorAndEnabling) {
    edit->SetFocusColor(clYellow);
    edit->SetColor(clAqua);
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(edit->Color(), clAqua);
    edit->SetFocus();
    Application->ProcessMessages();
    // The focus colour shows only while the edit is focused, and the normal colour returns when
    // the focus leaves.
    EXPECT_EQ(edit->Color(), clYellow);
    edit->SetShowError(true);
    edit->OnValueValidate = [](TObject*, const AnsiString& v, bool& ok) { ok = v != "bad"; };
    // SetSelText runs the validation. A failing value turns the edit red with white text, and a
    // valid one restores the focus colour.
    edit->SetSelText("bad");
    EXPECT_TRUE(edit->Error());
    EXPECT_EQ(edit->Color(), clRed);
    EXPECT_EQ(edit->Font()->Color(), clWhite);
    edit->SetText("");
    edit->SetSelText("good");
    EXPECT_FALSE(edit->Error());
    EXPECT_EQ(edit->Color(), clYellow);
    edit->SetEnabled(false);
    // A disabled edit shows silver; once re-enabled and unfocused, the normal colour is back.
    EXPECT_EQ(edit->Color(), clSilver);
    edit->SetEnabled(true);
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(edit->Color(), clAqua);
}

TEST_F(AdvEditTest, EscapeUndoesToTheFocusTextAndPressesCancel) {
    auto* cancel = new TButton(form);
    cancel->SetParent(form);
    cancel->Cancel = true;
    int clicks = 0;
    cancel->OnClick = [&](TObject*) { ++clicks; };
    // The text is set while the edit is unfocused, so "alt" is what it holds on receiving the
    // focus; that is the text Escape returns to.
    other->SetFocus();
    Application->ProcessMessages();
    edit->SetText("alt");
    edit->SetFocus();
    Application->ProcessMessages();
    edit->SetSelStart(3);
    Type("neu");
    EXPECT_EQ(edit->Text(), "altneu");
    // Escape restores the text, clears Modified and also clicks the form's Cancel button once.
    Key(VK_ESCAPE);
    EXPECT_EQ(edit->Text(), "alt");
    EXPECT_FALSE(edit->Modified());
    EXPECT_EQ(clicks, 1);
}

TEST_F(AdvEditTest, LabelStandsWhereItsPositionSays) {
    const TRect e{100, 50, 220, 71};
    // Worked example: a 40 by 13 label with margin 4 beside the rectangle (100,50)-(220,71). Left
    // places put x at 100 - 40 - 4 = 56, with y at the top (50), centred (50 + (21 - 13) / 2 = 54)
    // or at the bottom (71 - 13 = 58). Top places put y at 50 - 13 - 4 = 33, bottom places at 71 +
    // 4 = 75, and centred places put x at 100 + (120 - 40) / 2 = 140.
    EXPECT_EQ(AdvEdit::LabelPlace(lpLeftTop, e, 40, 13, 40, 4), TPoint(56, 50));
    EXPECT_EQ(AdvEdit::LabelPlace(lpLeftCenter, e, 40, 13, 40, 4), TPoint(56, 54));
    EXPECT_EQ(AdvEdit::LabelPlace(lpLeftBottom, e, 40, 13, 40, 4), TPoint(56, 58));
    EXPECT_EQ(AdvEdit::LabelPlace(lpTopLeft, e, 40, 13, 40, 4), TPoint(100, 33));
    EXPECT_EQ(AdvEdit::LabelPlace(lpBottomLeft, e, 40, 13, 40, 4), TPoint(100, 75));
    EXPECT_EQ(AdvEdit::LabelPlace(lpLeftTopLeft, e, 40, 13, 40, 4), TPoint(96, 50));
    EXPECT_EQ(AdvEdit::LabelPlace(lpTopCenter, e, 40, 13, 40, 4), TPoint(140, 33));
    EXPECT_EQ(AdvEdit::LabelPlace(lpBottomCenter, e, 40, 13, 40, 4), TPoint(140, 75));
    // Setting a caption creates the label on the edit's parent. The label then follows position
    // changes, moves and hiding.
    edit->SetLabelCaption("Name:");
    ASSERT_NE(edit->EditLabel(), nullptr);
    TLabel* label = edit->EditLabel();
    EXPECT_EQ(label->Parent(), form);
    EXPECT_EQ(label->Left() + label->Width() + 4, edit->Left());
    edit->SetLabelPosition(lpTopLeft);
    EXPECT_EQ(label->Top() + label->Height() + 4, edit->Top());
    edit->SetLeft(150);
    EXPECT_EQ(label->Left(), 150);
    edit->SetVisible(false);
    EXPECT_FALSE(label->Visible());
}

TEST_F(AdvEditTest, MaskedEditLabelKeepsItsFontAndCentredPlaceAndFollowsOnlyEnabling) {
    auto* m = new TAdvMaskEdit(form);
    m->SetParent(form);
    m->SetBounds(100, 130, 120, 21);
    m->Font()->SetSize(14);
    m->SetLabelCaption("Zeit:");
    TLabel* label = m->EditLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), form);
    EXPECT_EQ(label->FocusControl, m);
    EXPECT_EQ(label->Left() + label->Width() + 4, m->Left());
    // The font is the edit's of the label's making, kept through later placements.
    EXPECT_EQ(label->Font()->Size(), 14);
    label->Font()->SetSize(9);
    m->SetLabelMargin(6);
    EXPECT_EQ(label->Font()->Size(), 9);
    m->SetLabelPosition(lpTopLeft);
    EXPECT_EQ(label->Top() + label->Height() + 6, m->Top());
    // The centred places leave the label where it was.
    const TPoint before(label->Left(), label->Top());
    // The centred positions do not move the label, even when the edit moves.
    m->SetLabelPosition(lpBottomCenter);
    m->SetLeft(160);
    EXPECT_EQ(TPoint(label->Left(), label->Top()), before);
    // Only enabling is passed on. The label stays visible when the edit hides, follows a new
    // parent, and goes with the edit when it is deleted.
    m->SetEnabled(false);
    EXPECT_FALSE(label->Enabled());
    m->SetVisible(false);
    EXPECT_TRUE(label->Visible());
    auto* parent = new TPanel(form);
    parent->SetParent(form);
    m->SetParent(parent);
    EXPECT_EQ(label->Parent(), parent);
    delete m;
    EXPECT_EQ(parent->ControlCount(), 0);
}

TEST_F(AdvEditTest, UrlModeUnderlinesAndOpensOnlyAddresses) {
    std::vector<std::string> opened;
    // The opener records the addresses instead of opening anything.
    ShellApi::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    edit->SetShowURL(true);
    for (auto [text, url] : {std::pair{"www.x.de", false}, {"http://x.de", true}, {"a@b.de", true}, {"@ab", false}}) {
        edit->SetText(text);
        EXPECT_EQ(edit->TestURL(), url) << text;
        EXPECT_EQ(edit->Font()->Style().Contains(fsUnderline), url) << text;
    }
    edit->SetText("a@b.de");
    // A click on an e-mail address opens it with "mailto:" put in front. The text set afterwards
    // is never clicked, so only one address is opened.
    edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    edit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    edit->SetText("file:///etc/passwd; rm");
    ShellApi::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "mailto:a@b.de");
    EXPECT_EQ(edit->Font()->Color(), clBlue);
}

TEST_F(AdvEditTest, PersistsWithPrefixAndSuffixInAnIniFile) {
    testsupport::TempDir dir;
    const std::string ini = dir.file("edits.ini");
    auto* a = new TAdvEdit(form);
    a->SetName("Edit1");
    a->SetPrefix("$");
    a->SetSuffix(" kg");
    a->SetText("12");
    // With persistence enabled, the edit writes its value on destruction, storing the window text
    // with prefix and suffix.
    a->Persistence()->Enable = true;
    a->Persistence()->Key = ini;
    a->Persistence()->Section = "Werte";
    delete a;
    EXPECT_EQ(TIniFile(ini).ReadString("Werte", "Edit1", ""), "$12 kg");
    auto* b = new TAdvEdit(form);
    b->SetName("Edit1");
    b->SetPrefix("$");
    b->SetSuffix(" kg");
    b->Persistence()->Enable = true;
    b->Persistence()->Key = ini;
    b->Persistence()->Section = "Werte";
    // The stored value is loaded when loading ends.
    b->BeginLoading();
    b->EndLoading();
    EXPECT_EQ(b->WindowText(), "$12 kg");
    b->Persistence()->Section = "Fehlt";
    b->SetText("7");
    // A section without the value leaves the text that was set before.
    b->LoadPersist();
    EXPECT_EQ(b->WindowText(), "$7 kg") << "a missing value leaves the text";
    b->Persistence()->Enable = false;
    delete b;
}

TEST_F(AdvEditTest, PersistsInTheRegistry) {
    testsupport::TempDir dir;
    // The environment variable points registry storage into the temporary directory for the scope
    // of this test.
    testsupport::ScopedEnv env("ZORBELIN_REGISTRY", dir.str());
    auto* a = new TAdvEdit(form);
    a->SetName("MailBody");
    a->SetText("Alles Gute");
    a->Persistence()->Enable = true;
    a->Persistence()->Location = plRegistry;
    a->Persistence()->Key = "Software\\Hallowerk";
    a->Persistence()->Section = "Tarvolin";
    delete a;
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The value lands under Key\Section, named after the control.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Tarvolin", false));
    EXPECT_EQ(reg.ReadString("MailBody"), "Alles Gute");
}

TEST_F(AdvEditTest, InputQueryLaysOutItsBoxAndAnswers) {
    std::string caption;
    TRect editBounds, okBounds;
    // The answerer runs in place of the modal loop. It records the caption and the layout, fills
    // the edit and presses OK.
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        caption = d.Caption();
        TCustomForm* f = d.Form();
        for (int i = 0; i < f->ControlCount(); ++i) {
            if (auto* e = dynamic_cast<TAdvEdit*>(f->Controls(i))) {
                editBounds = e->BoundsRect();
                e->SetText("42");
            }
            if (auto* b = dynamic_cast<TButton*>(f->Controls(i)); b && b->Default) okBounds = b->BoundsRect();
        }
        d.Press("OK");
    });
    AnsiString value = "7";
    TQueryParams params;
    params.Prefix = "#";
    EXPECT_TRUE(AdvInputQuery(etNumeric, &params, "Anzahl", "Wie viele?", value));
    EXPECT_EQ(value, "42");
    EXPECT_EQ(caption, "Anzahl");
    TCanvas c;
    c.SetFont(form->Font());
    // Dialog units come from the average width of the 52 letters and from the text height. The
    // edit sits 19 vertical units down (divided by 8) and is 164 horizontal units wide; the OK
    // button starts 38 units in (divided by 4).
    const int dux = c.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    const int duy = c.TextHeight("A");
    EXPECT_EQ(editBounds.Top, Graphics::MulDiv(19, duy, 8));
    EXPECT_EQ(editBounds.Width(), Graphics::MulDiv(164, dux, 4));
    EXPECT_EQ(okBounds.Left, Graphics::MulDiv(38, dux, 4));
    // Cancel returns false and leaves the value as it was.
    Dialogs::SetDialogAnswerer([](TModalDialog& d) { d.Press("Abbrechen"); });
    value = "7";
    EXPECT_FALSE(AdvInputQuery(etString, nullptr, "T", "P", value));
    EXPECT_EQ(value, "7");
    Dialogs::SetDialogAnswerer(nullptr);
}

TEST_F(AdvEditTest, InputQueryIsWideEnoughForItsTitle) {
    TRect client, edit, ok, cancel;
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        TCustomForm* f = d.Form();
        client = f->ClientRect();
        for (int i = 0; i < f->ControlCount(); ++i) {
            if (auto* e = dynamic_cast<TAdvEdit*>(f->Controls(i))) edit = e->BoundsRect();
            if (auto* b = dynamic_cast<TButton*>(f->Controls(i))) (b->Default ? ok : cancel) = b->BoundsRect();
        }
        d.Press("Abbrechen");
    });
    const AnsiString title = "Bitte Name für Spruch eingeben";
    AnsiString value = "Spruch4";
    EXPECT_FALSE(AdvInputQuery(etString, nullptr, title, "Name:", value));
    Dialogs::SetDialogAnswerer(nullptr);
    // The title in a bold face beside an icon and three buttons of a title bar's height.
    TCanvas c;
    c.SetFont(form->Font());
    c.Font()->SetStyle({fsBold});
    // The box is at least as wide as the bold title plus four caption heights, which cover the
    // icon and three title-bar buttons.
    EXPECT_GE(client.Width(), c.TextWidth(title) + 4 * GetSystemMetrics(SM_CYCAPTION));
    // The edit runs across the wider box, the buttons stay centred under it.
    EXPECT_EQ(edit.Left, client.Width() - edit.Right);
    EXPECT_LE(std::abs((ok.Left - client.Left) - (client.Right - cancel.Right)), 1);
}

TEST(RangeList, ReadsAndWritesRangeText) {
    TRangeList list;
    // A reversed range adds nothing yet counts as valid. On a bad entry parsing returns false but
    // keeps what came before it, 1, 3 and 4, with the semicolon accepted as a separator.
    EXPECT_TRUE(list.StrToList("5-3"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.StrToList("1;3-4,x"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0), 1);
    EXPECT_EQ(list.Items(2), 4);
    // Negative ranges are read, and a repeated number is stored once.
    EXPECT_TRUE(list.StrToList("-5--3,2,2"));
    EXPECT_EQ(list.ListToStr(), "-5--3,2");
    list.Clear();
    // Numbers added in any order come out sorted, with runs joined into ranges.
    for (int v : {10, 9, 7, 3, 2, 1}) list.Add(v);
    EXPECT_EQ(list.ListToStr(), "1-3,7,9-10");
    list.Clear();
    EXPECT_EQ(list.ListToStr(), "");
}

TEST(RangeList, TooManyNumbersAreRefusedWithAMessage) {
    TRangeList list;
    // An over-large range is refused whole with a message, while the numbers around it are kept.
    EXPECT_FALSE(list.StrToList("1,0-2000000000,3"));
    EXPECT_EQ(list.ListToStr(), "1,3");
    EXPECT_EQ(list.ErrorText(),
              "Der Bereich 0-2000000000 umfasst zu viele Zahlen; erlaubt sind höchstens 100000 Zahlen.");
    // Up to the limit a range enters whole, at the very edge of the integers too.
    EXPECT_TRUE(list.StrToList("-2147483648--2147383649"));
    // The range from -2147483648 to -2147383649 holds exactly 100000 numbers, the limit, and a
    // successful parse clears the error text.
    EXPECT_EQ(list.Count(), TRangeList::MaxCount);
    EXPECT_EQ(list.ErrorText(), "");
    EXPECT_EQ(list.ListToStr(), "-2147483648--2147383649");
    // The first range fills the limit, so the second is refused with the message for ranges taken
    // together.
    EXPECT_FALSE(list.StrToList("0-99999,100000-100001"));
    EXPECT_EQ(list.Count(), TRangeList::MaxCount);
    EXPECT_EQ(list.ErrorText(),
              "Die Bereiche umfassen zusammen zu viele Zahlen; erlaubt sind höchstens 100000 Zahlen.");
    list.Clear();
    // Five numbers from 2147483646 stop at the largest int, so only two of them enter.
    list.AddMultiple(2147483646, 5);
    EXPECT_EQ(list.ListToStr(), "2147483646-2147483647");
}

TEST_F(AdvEditTest, RangeTextKeepsPrefixAndSuffix) {
    edit->SetEditType(etRange);
    edit->SetPrefix("[");
    edit->SetSuffix("]");
    TRangeList list;
    for (int v : {3, 1, 2}) list.Add(v);
    // The list is written sorted and joined inside the prefix and suffix, and it is read back
    // without them.
    edit->ListToRangeStr(&list);
    EXPECT_EQ(edit->WindowText(), "[1-3]");
    TRangeList back;
    EXPECT_TRUE(edit->RangeStrToList(&back));
    EXPECT_EQ(back.Count(), 3);
}

TEST_F(AdvEditTest, MaskedEditFillsPositionsAndTabsWhenComplete) {
    auto* m = new TAdvMaskEdit(form);
    m->SetParent(form);
    m->SetBounds(100, 130, 120, 21);
    // The mask "00.00" keeps its literal and uses "_" as the blank, so the edit shows "__.__".
    m->SetEditMask("00.00;1;_");
    EXPECT_EQ(m->EditText(), "__.__");
    m->SetFocus();
    Application->ProcessMessages();
    m->SetSelStart(0);
    int complete = 0;
    m->OnMaskComplete = [&](TObject*, const AnsiString&, bool&) { ++complete; };
    // The letter is refused, and the digits fill the positions on either side of the literal dot.
    for (char c : std::string("12x34")) m->Perform(WM_CHAR, static_cast<unsigned char>(c), 1);
    EXPECT_EQ(m->EditText(), "12.34");
    EXPECT_TRUE(m->MaskComplete());
    // The completion event fires on key up, and the focus leaves after the messages run.
    m->Perform(WM_KEYUP, '4', 1);
    EXPECT_EQ(complete, 1);
    Application->ProcessMessages();
    EXPECT_FALSE(m->Focused());
    // Backspace blanks the last position, so the mask is incomplete again.
    m->Perform(WM_CHAR, 8, 1);
    EXPECT_EQ(m->EditText(), "12.3_");
    EXPECT_FALSE(m->MaskComplete());
}

// Keys as the window system delivers them to the control's window (Ctrl+A carries its control code).
void Press(TControl* c, Qt::Key k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Real key press and release events are sent to the control's widget, so the keys reach the
    // control through the window system's path rather than as a WM_ message.
    QKeyEvent down(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(Vcl::Detail::HandleWidget(c), &down);
    QKeyEvent up(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(Vcl::Detail::HandleWidget(c), &up);
}
// Ctrl+A carries control code 1 as its text.
void CtrlA(TControl* c) { Press(c, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier); }
void Typed(TControl* c, const QString& text) {
    for (QChar ch : text) Press(c, Qt::Key_unknown, QString(ch));
}

// Ctrl+A selects the value whatever the type refuses to take as a character, and what is typed next
// replaces it; prefix and suffix stay.
TEST_F(AdvEditTest, CtrlASelectsTheValueSoThatTypingReplacesItInEveryType) {
    struct Case {
        TAdvEditType type;
        const char* value;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {etString, "Guten Abend", "Schönen Abend!", "Schönen Abend!"},
        {etPassword, "geheim", "neu", "neu"},
        {etNumeric, "1234", "7", "7"},
        {etFloat, "1,25", "3", "3"},
        {etMoney, "1.234,50", "9", "9"},
        {etUppercase, "ABC", "d", "D"},
        {etLowerCase, "abc", "D", "d"},
        {etMixedCase, "Anna", "bert", "Bert"},
        {etRange, "1-3", "5", "5"},
        {etHex, "FF", "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        edit->SetEditType(c.type);
        // Float and money get two decimals so their values keep the form given.
        edit->SetPrecision(c.type == etFloat || c.type == etMoney ? 2 : 0);
        edit->SetText(c.value);
        // End clears any selection, so the selection after Ctrl+A comes from Ctrl+A alone.
        Press(edit, Qt::Key_End);
        ASSERT_EQ(edit->SelLength(), 0);
        CtrlA(edit);
        EXPECT_EQ(edit->SelText(), edit->Text());
        Typed(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->Text(), c.result);
        EXPECT_TRUE(edit->Modified());
    }
    // With a prefix and a suffix the value alone is selected; a full integer part takes no more
    // characters, but a selection over it is replaced.
    edit->SetEditType(etNumeric);
    edit->SetPrefix("$");
    edit->SetSuffix(" kg");
    edit->LengthLimit = 3;
    edit->SetText("123");
    Press(edit, Qt::Key_End);
    // With three digits and a limit of 3, the "4" is refused. Ctrl+A then selects the value alone,
    // from position 1 for three characters, and typing replaces it.
    Typed(edit, "4");
    EXPECT_EQ(edit->WindowText(), "$123 kg");
    CtrlA(edit);
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelLength(), 3);
    Typed(edit, "45");
    EXPECT_EQ(edit->WindowText(), "$45 kg");
    EXPECT_EQ(edit->Text(), "45");
}

TEST_F(AdvEditTest, CtrlASelectsAllInTheMaskedEdit) {
    auto* m = new TAdvMaskEdit(form);
    m->SetParent(form);
    m->SetBounds(100, 130, 120, 21);
    m->SetFocus();
    Application->ProcessMessages();
    Typed(m, "Guten Abend");
    CtrlA(m);
    Typed(m, "Hallo");
    EXPECT_EQ(m->Text(), "Hallo");
    // With a mask the whole text is selected, literals included.
    m->SetEditMask("00.00;1;_");
    // Once the mask is set, Ctrl+A selects all five characters, literal included.
    Typed(m, "12");
    CtrlA(m);
    EXPECT_EQ(m->SelStart(), 0);
    EXPECT_EQ(m->SelLength(), 5);
}

} // namespace
