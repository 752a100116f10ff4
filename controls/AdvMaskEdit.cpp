// The masked edit with label and focus colour.
#include "AdvMaskEdit.h"

#include "Graphics.h"
#include "TextEncoding.h"

// The colours at construction become the normal colours that SetColor, SetEnabled and SetModified
// return to later.
TAdvMaskEdit::TAdvMaskEdit(TComponent* AOwner) : TMaskEdit(AOwner) {
    normalColor_ = Color();
    normalFontColor_ = Font()->Color();
}

void TAdvMaskEdit::SetAlignement(TAlignment Value) {
    alignement_ = Value;
    RecreateWnd();
}

DWORD TAdvMaskEdit::EditStyle() const {
    DWORD style = TMaskEdit::EditStyle();
    // Right and centred alignment add ES_MULTILINE along with the alignment style; a new style
    // only takes effect once SetAlignement has recreated the window.
    if (alignement_ == taRightJustify) style |= ES_RIGHT | ES_MULTILINE;
    else if (alignement_ == taCenter) style |= ES_CENTER | ES_MULTILINE;
    return style;
}

void TAdvMaskEdit::SetFlat(bool Value) {
    if (flat_ == Value) return;
    flat_ = Value;
    if (Value) {
        if (Parent()) TControl::SetColor(Parent()->Color());
        SetBorderStyle(bsNone);
        // The formatting rectangle ends one row above the bottom, so the line that Paint draws on
        // row Height() - 1 stays clear of text.
        TRect r{0, 0, Width(), Height() - 1};
        Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    } else {
        TControl::SetColor(clWindow);
        SetBorderStyle(bsSingle);
        // An lParam of zero gives the control back its default formatting rectangle.
        Perform(EM_SETRECTNP, 0, 0);
    }
}

void TAdvMaskEdit::SetModified(bool Value) {
    TMaskEdit::SetModified(Value);
    // The font colour changes only while ShowModified is on: ModifiedColor when the value is true,
    // the construction-time font colour when it is false.
    if (ShowModified) Font()->SetColor(Value ? ModifiedColor : normalFontColor_);
}

void TAdvMaskEdit::SetColor(TColor Value) {
    normalColor_ = Value;
    // While the control is disabled, only normalColor_ takes the new value; SetEnabled(true) puts
    // it on screen later.
    TControl::SetColor(Enabled() ? Value : DisabledColor);
}

void TAdvMaskEdit::SetEnabled(bool Value) {
    TMaskEdit::SetEnabled(Value);
    TControl::SetColor(Value ? normalColor_ : DisabledColor);
    if (TLabel* label = EditLabel()) label->SetEnabled(Value);
}

void TAdvMaskEdit::SetParent(TWinControl* AParent) {
    TMaskEdit::SetParent(AParent);
    label_.EditParentChanged(AParent);
}

void TAdvMaskEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TMaskEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    UpdateLabel();
}

void TAdvMaskEdit::KeyUp(Word& Key, TShiftState Shift) {
    TMaskEdit::KeyUp(Key, Shift);
    // Auto-tab fires only when the mask is complete and the caret is at or past the last
    // character. Characters are counted, not bytes, so multibyte text compares correctly with
    // SelStart.
    if (IsMasked() && MaskComplete() && SelStart() >= static_cast<int>(TextEncoding::CharCount(EditText()))) {
        bool accept = true;
        if (OnMaskComplete) OnMaskComplete(this, EditText(), accept);
        // The handler may veto the Tab through accept. Posting the Tab lets it arrive after the
        // current key handling has finished.
        if (accept && AutoTab) PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
    }
}

void TAdvMaskEdit::DoEnter() {
    TMaskEdit::DoEnter();
    if (IsMasked() && SelectFirstChar) Perform(EM_SETSEL, 0, 1);
}

void TAdvMaskEdit::Paint() {
    // Only the flat look paints here: a grey line along the bottom row takes the place of the
    // border.
    if (!flat_) return;
    TCanvas* c = Canvas();
    c->Pen()->SetColor(static_cast<TColor>(0x808080));
    c->MoveTo(0, Height() - 1);
    c->LineTo(Width(), Height() - 1);
}

void TAdvMaskEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
        // Return becomes a posted Tab and is swallowed; its WM_CHAR is dropped further down, so no
        // character follows it.
        if (Message.CharCode() == VK_RETURN && ReturnIsTab) {
            PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
            return;
        }
        // Escape undoes to the text at focus entry while CanUndo is on, then goes to the parent.
        if (Message.CharCode() == VK_ESCAPE && CanUndo) {
            // Restores the text saved at WM_SETFOCUS. The Escape still reaches the edit through
            // the break, and a copy of it goes to the parent.
            TControl::SetText(focusText_);
            if (Parent()) PostMessage(Parent()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
        }
        break;
    case WM_CHAR:
        if (Message.WParam == '\r' && ReturnIsTab) return;
        TMaskEdit::WndProc(Message);
        if (ShowModified && Modified()) Font()->SetColor(ModifiedColor);
        return;
    case WM_SETFOCUS:
        // The colour in force before focus, whether normal or disabled, is saved so that
        // WM_KILLFOCUS can put it back.
        colorBeforeFocus_ = Color();
        TControl::SetColor(FocusColor);
        // This text is the undo point that Escape returns to.
        focusText_ = EditText();
        TMaskEdit::WndProc(Message);
        if (AutoSelect()) SelectAll();
        return;
    case WM_KILLFOCUS: TControl::SetColor(colorBeforeFocus_); break;
    case CM_MOUSEENTER:
        if (AutoFocus && CanFocus()) SetFocus();
        break;
    default: break;
    }
    TMaskEdit::WndProc(Message);
}
