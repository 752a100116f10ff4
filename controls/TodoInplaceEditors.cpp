// The to-do list's in-place editors: their keys and their colours.
#include "TodoInplaceEditors.h"

namespace {

// Calls the handler only when one is assigned, so an editor with no OnEditEnd still swallows its
// Enter and Escape keys and simply stays open.
void EndEdit(const TEditEndEvent& Event, TObject* Editor, bool Advance) {
    if (Event) Event(Editor, Advance);
}

} // namespace

// Turning the single border off lets the editor sit flush inside the cell it covers.
TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TLineEdit(AOwner) { SetBorderSingle(false); }

// The base class sees the key first; zeroing Key afterwards marks Enter or Escape as handled for
// whatever processes the key after this method.
void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
    TLineEdit::KeyDown(Key, Shift);
    if (Key == VK_ESCAPE) {
        Key = 0;
        // The text is restored before the handler runs, because the handler writes the editor's
        // value back; in the other order the edited text would be committed.
        SetText(OriginalText);
        EndEdit(OnEditEnd, this, false);
    } else if (Key == VK_RETURN) {
        Key = 0;
        EndEdit(OnEditEnd, this, true);
    }
}

// The key-down has already acted on Enter and Escape, so their characters are dropped here before
// the line edit receives them.
void TInplaceEdit::KeyPress(AnsiString& Key) {
    if (Key == "\r" || Key == "\x1b") Key.clear();
    TLineEdit::KeyPress(Key);
}

// WantTabs keeps Tab inside the memo instead of moving the focus, so KeyDown can turn it into the
// end of the edit.
TInplaceMemo::TInplaceMemo(TComponent* AOwner) : TPlainMemo(AOwner) { WantTabs = true; }

void TInplaceMemo::KeyDown(Word& Key, TShiftState Shift) {
    TPlainMemo::KeyDown(Key, Shift);
    if (Key == VK_TAB) {
        Key = 0;
        // Tab posts an Escape character to the memo itself; KeyPress then ends the edit with
        // Advance true, so Tab and Escape commit along the same path.
        PostMessage(Handle(), WM_CHAR, 27, 0);
    } else if (Key == VK_ESCAPE) {
        // The character that follows ends the edit; the form's cancel button stays out of it.
        Key = 0;
    }
}

// Both characters are cleared so the memo never inserts them; only Escape ends the edit, and it is
// also the character that Tab posts.
void TInplaceMemo::KeyPress(AnsiString& Key) {
    if (Key == "\t") {
        Key.clear();
    } else if (Key == "\x1b") {
        Key.clear();
        EndEdit(OnEditEnd, this, true);
    }
    TPlainMemo::KeyPress(Key);
}

TTodoDateTimePicker::TTodoDateTimePicker(TComponent* AOwner) : TDateTimePicker(AOwner) { SetBorderSingle(false); }

void TTodoDateTimePicker::KeyDown(Word& Key, TShiftState Shift) {
    TDateTimePicker::KeyDown(Key, Shift);
    // Advance is false here, so the list stays on the date cell after Enter.
    if (Key == VK_RETURN) {
        Key = 0;
        // The list takes the focus back when it can; without a window to take it the edit still ends.
        EndEdit(OnEditEnd, this, false);
    }
}

TInplaceSpinEdit::TInplaceSpinEdit(TComponent* AOwner) : TIntSpinEdit(AOwner) { SetBorderSingle(false); }

void TInplaceSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
    TIntSpinEdit::KeyDown(Key, Shift);
    if (Key == VK_RETURN) {
        Key = 0;
        // Enter commits and moves on, the same as in the line editor.
        EndEdit(OnEditEnd, this, true);
    }
}

void TInplaceSpinEdit::KeyPress(AnsiString& Key) {
    // The carriage return left over from the handled Enter is dropped so the spin edit never
    // receives it.
    if (Key == "\r") Key.clear();
    TIntSpinEdit::KeyPress(Key);
}

TInplaceListBox::TInplaceListBox(TComponent* AOwner) : TListBox(AOwner) {}

// The bottom of the last row's rectangle, e.g. five rows of 16 pixels starting at 0 give 80; an
// empty list gives one row's height, so a dropped list never has zero height.
int TInplaceListBox::RowsHeight() const { return Count() > 0 ? ItemRect(Count() - 1).Bottom : ItemHeight(); }

void TInplaceListBox::KeyDown(Word& Key, TShiftState Shift) {
    TListBox::KeyDown(Key, Shift);
    if (Key == VK_RETURN) {
        Key = 0;
        EndEdit(OnEditEnd, this, true);
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        // The row the editor was given is selected again before the handler reads the value, so
        // Escape commits the unchanged choice.
        SetItemIndex(GivenIndex);
        EndEdit(OnEditEnd, this, false);
    } else if (Key == VK_TAB) {
        Key = 0;
        // Tab posts a carriage-return character to the list itself, and KeyPress decides whether
        // it ends the edit.
        PostMessage(Handle(), WM_CHAR, 13, 0);
    }
}

void TInplaceListBox::KeyPress(AnsiString& Key) {
    // An Enter character ends the edit only while IsEditing is assigned and confirms this editor;
    // otherwise it is just dropped, so a stray character cannot end an edit that is not this
    // editor's.
    if (Key == "\r" && IsEditing && IsEditing(this)) {
        Key.clear();
        EndEdit(OnEditEnd, this, true);
    } else if (Key == "\r" || Key == "\x1b") {
        Key.clear();
    }
    TListBox::KeyPress(Key);
}

void TInplaceListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Records whether the press that started the click was a left press on this list.
    pressed_ = Button == mbLeft;
    TListBox::MouseDown(Button, Shift, X, Y);
}

void TInplaceListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TListBox::MouseUp(Button, Shift, X, Y);
    // Only a left release that follows a left press here commits, so releasing a drag that began
    // elsewhere does nothing.
    if (Button == mbLeft && pressed_) {
        pressed_ = false;
        // The click point is converted from client to screen coordinates before the handler is
        // called; the edit then ends with Advance false.
        if (OnChoiceClick) OnChoiceClick(this, ClientToScreen({X, Y}));
        EndEdit(OnEditEnd, this, false);
    }
}

void TInplaceListBox::Paint() {
    TListBox::Paint();
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnShadow);
    // FrameRect draws with the brush colour, so the solid shadow brush is set first, and the frame
    // is drawn after the base paint so that it stays on top.
    c->FrameRect(ClientRect());
}

// The fixed owner-draw style makes the list call DrawItem for every row.
TInplaceODListBox::TInplaceODListBox(TComponent* AOwner) : TInplaceListBox(AOwner) { SetStyle(lbOwnerDrawFixed); }

void TInplaceODListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    TCanvas* c = Canvas();
    TRect text = Rect;
    // The leftmost 16 pixels of the row are kept free for the glyph; text starts 2 pixels further
    // in.
    text.Left += 16;
    const bool selected = State.Contains(odSelected);
    c->Brush()->SetColor(selected ? clHighlight : Color());
    c->FillRect(text);
    c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    // A clear brush stops TextOut from painting a box behind the text over the fill; the brush is
    // set back to solid for the glyph square.
    c->Brush()->SetStyle(bsClear);
    const AnsiString s = Items()->Get(Index);
    c->TextOut(text.Left + 2, text.Top + (text.Height() - c->TextHeight(s)) / 2, s);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(selected ? clHighlight : clWindow);
    c->FillRect({Rect.Left, Rect.Top, Rect.Left + 16, Rect.Top + 16});
    // Glyphs run in reverse: row 0 draws image 4 and row 4 draws image 0, while rows past 4 get no
    // glyph.
    if (ImageList && 4 - Index >= 0) ImageList->Draw(c, Rect.Left, Rect.Top, 4 - Index);
}

// ---- colours ------------------------------------------------------------------------------------------------
void TBackForeColors::Check(const char* what) const {
    // The priority list passes as a TInplaceListBox and the spin editor as a TIntSpinEdit; a date
    // picker or a null control fails every cast and throws.
    const bool known = dynamic_cast<TInplaceEdit*>(control_) || dynamic_cast<TInplaceMemo*>(control_) ||
                       dynamic_cast<TIntSpinEdit*>(control_) || dynamic_cast<TInplaceListBox*>(control_);
    if (!known) throw SysUtils::Exception(std::string("TEditColors.") + what + ": unknown control class.");
}

// Colours are read from and written to the control directly, so they always match what the control
// shows.
TColor TBackForeColors::BackColor() const {
    Check("GetBackColor");
    return control_->Color();
}

void TBackForeColors::SetBackColor(TColor Value) {
    Check("SetBackColor");
    control_->SetColor(Value);
}

TColor TBackForeColors::FontColor() const {
    Check("GetFontColor");
    return control_->Font()->Color();
}

void TBackForeColors::SetFontColor(TColor Value) {
    Check("SetFontColor");
    control_->Font()->SetColor(Value);
}

// The date picker is not checked, unlike the other editors, and its month-calendar colours pass
// straight through.
TColor TDatePickerColors::BackColor() const { return picker_->Color(); }
void TDatePickerColors::SetBackColor(TColor Value) { picker_->SetColor(Value); }
TColor TDatePickerColors::FontColor() const { return picker_->Font()->Color(); }
void TDatePickerColors::SetFontColor(TColor Value) { picker_->Font()->SetColor(Value); }
TMonthCalColors* TDatePickerColors::CalColors() const { return picker_->CalColors(); }
void TDatePickerColors::SetCalColors(TMonthCalColors* Value) { picker_->SetCalColors(Value); }

// Each wrapper is owned here through unique_ptr, but the editors are only pointed at and stay with
// their own owner.
TEditColors::TEditColors(TInplaceEdit* String, TInplaceMemo* Memo, TInplaceSpinEdit* Integer,
                         TInplaceODListBox* Priority, TInplaceListBox* Status, TTodoDateTimePicker* Date)
    : string_(std::make_unique<TBackForeColors>(String)),
      memo_(std::make_unique<TBackForeColors>(Memo)),
      integer_(std::make_unique<TBackForeColors>(Integer)),
      priority_(std::make_unique<TBackForeColors>(Priority)),
      status_(std::make_unique<TBackForeColors>(Status)),
      date_(std::make_unique<TDatePickerColors>(Date)) {}

// Destroys only the six wrappers, which each hold a plain pointer to their editor.
TEditColors::~TEditColors() = default;
