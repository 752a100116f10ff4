// Combo boxes drawn by the library; the dropped list is the library's own list box.
#include "ComboBoxes.h"

#include <algorithm>

#include "Buttons.h"
#include "Forms.h"
#include "TextEncoding.h"

// The dropped list: a click picks the row and closes, without taking the focus from the combo.
class TComboDropList : public TCustomListBox {
public:
    // The list is owned by the combo. SetTabStop(false) keeps tabbing from reaching it, and
    // SetParentColor(false) keeps its own color when it is reparented to the form.
    TComboDropList(TCustomComboBox* Combo) : TCustomListBox(Combo), combo_(Combo) {
        SetTabStop(false);
        SetParentColor(false);
    }

protected:
    // Picks the row under the press, if there is one, and closes the list even when the press hits
    // no row.
    void LButtonDown(TMessage& Message) override {
        const int row = ItemAtPos({Message.XPos(), Message.YPos()}, true);
        if (row >= 0) combo_->SelectByUser(row);
        combo_->SetDroppedDown(false);
    }
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override {
        // Owner-drawn styles hand their rows to the combo's DrawItem, where OnDrawItem can draw
        // them.
        if (combo_->Style() == csOwnerDrawFixed || combo_->Style() == csOwnerDrawVariable) {
            combo_->DrawItem(Index, Rect, State);
            return;
        }
        TCustomListBox::DrawItem(Index, Rect, State);
    }

private:
    TCustomComboBox* combo_;
};

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomControl(AOwner), items_(std::make_unique<TStringList>()) {
    // Replaces TControl's default set, leaving out csClickEvents, so mouse releases raise no
    // Click; Click comes from CBN_SELCHANGE instead. csOpaque makes EraseBackground skip the fill.
    ControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csOpaque, csCaptureMouse};
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // Every change to the items refreshes the list and checks the selection.
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
    // The list starts hidden, with no parent until it is dropped down.
    list_ = new TComboDropList(this);
    list_->Hide();
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() {
    // Unhooked first, so items changing during destruction cannot reach ItemsChanged.
    items_->OnChange = nullptr;
    if (TCustomListBox* list = list_) {
        // list_ is cleared before the delete, so whatever runs while the list goes sees no list.
        list_ = nullptr;
        delete list;
    }
}

// Beside the reference's nulling: a list that goes is no longer dropped down.
void TCustomComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    // Checked before the base call, which clears list_; after that the comparison would fail.
    const bool listGoes = Operation == opRemove && AComponent == list_;
    TCustomControl::Notification(AComponent, Operation);
    if (listGoes) dropped_ = false;
}

TStrings* TCustomComboBox::Items() const { return items_.get(); }
void TCustomComboBox::SetItems(TStrings* Value) { items_->Assign(Value); }
void TCustomComboBox::Clear() {
    items_->Clear();
    // In edit styles the text is not tied to the items, so it is cleared separately.
    SetText("");
}

void TCustomComboBox::ItemsChanged() {
    // A selection beyond the new count is dropped. List styles also clear the text, since they
    // show only items; edit styles keep what was typed.
    if (itemIndex_ >= items_->Count()) {
        itemIndex_ = -1;
        if (IsListStyle()) {
            settingText_ = true;
            SetText("");
            settingText_ = false;
        }
    }
    if (list_) list_->Items()->Assign(items_.get());
    if (list_) list_->SetItemIndex(itemIndex_);
    Invalidate();
}

void TCustomComboBox::SetItemIndex(int Value) {
    if (Value < -1 || Value >= items_->Count()) Value = -1;
    // Returns early unless the text no longer matches the item. In an edit style, setting the same
    // index again restores the item's text after typing. settingText_ stops CM_TEXTCHANGED from
    // finding the index again, and no CBN notification means no OnChange.
    if (Value == itemIndex_ && (Value < 0 || Text() == items_->Get(Value))) return;
    itemIndex_ = Value;
    if (list_) list_->SetItemIndex(Value);
    settingText_ = true;
    SetText(Value >= 0 ? items_->Get(Value) : AnsiString());
    settingText_ = false;
    Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (style_ == Value) return;
    style_ = Value;
    // Switching to a list style snaps the text to the selected item, or to empty.
    if (IsListStyle()) {
        settingText_ = true;
        SetText(itemIndex_ >= 0 ? items_->Get(itemIndex_) : AnsiString());
        settingText_ = false;
    }
    Invalidate();
}

void TCustomComboBox::SetDropDownCount(int Value) {
    // At least one row is shown. An open list is resized at once.
    dropDownCount_ = std::max(1, Value);
    if (dropped_) PlaceList();
}

void TCustomComboBox::SetItemHeight(int Value) {
    if (Value <= 0) return;
    itemHeight_ = Value;
    if (list_) list_->SetItemHeight(Value);
    Invalidate();
}

// Sends the code to itself in the high word of CN_COMMAND, where WndProc turns it into the events.
// CBN_CLOSEUP (8) gives a WParam of 0x00080000.
void TCustomComboBox::Notify(Word Code) { Perform(CN_COMMAND, MAKEWPARAM(0, Code), 0); }

void TCustomComboBox::PlaceList() {
    TCustomForm* form = GetParentForm(this);
    if (!list_ || !form) return;
    // An empty list still gets one row. With 20 items and a DropDownCount of 8, the list is 8 rows
    // × 16 = 128 pixels high.
    const int rows = std::clamp(items_->Count(), 1, dropDownCount_);
    const int width = droppedWidth_ > 0 ? droppedWidth_ : Width();
    // The combo's bottom-left corner goes through screen coordinates into the form's client
    // coordinates.
    const TPoint at = form->ScreenToClient(ClientToScreen({0, Height()}));
    // Parented to the form so it can lie over sibling controls; BringToFront puts it on top of
    // them.
    list_->SetParent(form);
    list_->SetItemHeight(itemHeight_);
    list_->SetBounds(at.X, at.Y, width, rows * itemHeight_);
    list_->SetItemIndex(itemIndex_);
    list_->BringToFront();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
    if (dropped_ == Value || !list_) return;
    // Opening needs an enabled combo on a form, since PlaceList positions the list in the form.
    if (Value && (!Enabled() || !GetParentForm(this))) return;
    dropped_ = Value;
    if (Value) {
        // OnDropDown runs before placing, so items it adds count toward the list's height.
        Notify(CBN_DROPDOWN);
        PlaceList();
        list_->Show();
    } else {
        // On closing the list is hidden and unparented before OnCloseUp runs.
        list_->Hide();
        list_->SetParent(nullptr);
        Notify(CBN_CLOSEUP);
    }
    Invalidate();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}
void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}
void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}
void TCustomComboBox::Select() {
    // Without OnSelect, OnChange is raised instead.
    if (OnSelect) OnSelect(this);
    else Change();
}

void TCustomComboBox::SelectByUser(int Index) {
    // Out-of-range indexes and the current one are ignored, so picking the selected row again
    // raises nothing. Otherwise the selection is set, then CBN_SELCHANGE raises Click and Select.
    if (Index < 0 || Index >= items_->Count() || Index == itemIndex_) return;
    SetItemIndex(Index);
    Notify(CBN_SELCHANGE);
}

void TCustomComboBox::WndProc(TMessage& Message) {
    // Notifications and CB_ queries are answered here and do not reach the base class; text
    // changes and presses fall through to it.
    switch (Message.Msg) {
    case CN_COMMAND:
        switch (Message.WParamHi()) {
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        case CBN_SELCHANGE:
            Click();
            Select();
            break;
        case CBN_EDITCHANGE: Change(); break;
        default: break;
        }
        return;
    case CB_GETCOUNT: Message.Result = items_->Count(); return;
    case CB_GETCURSEL: Message.Result = itemIndex_; return;
    case CB_SETCURSEL:
        // An invalid index clears the selection; Result reports the index that results, -1 in that
        // case.
        SetItemIndex(static_cast<int>(Message.WParam));
        Message.Result = itemIndex_;
        return;
    case CB_SHOWDROPDOWN: SetDroppedDown(Message.WParam != 0); return;
    case CB_GETDROPPEDSTATE: Message.Result = dropped_ ? 1 : 0; return;
    case CB_GETDROPPEDWIDTH: Message.Result = droppedWidth_ > 0 ? droppedWidth_ : Width(); return;
    case CB_SETDROPPEDWIDTH:
        // Negative widths are stored as 0, which means the combo's own width.
        droppedWidth_ = std::max(0, static_cast<int>(Message.WParam));
        if (dropped_) PlaceList();
        Message.Result = droppedWidth_;
        return;
    case CM_TEXTCHANGED:
        // Text set by the program picks the item it names; a list style shows items only.
        if (!settingText_) {
            const int found = items_->IndexOf(Text());
            // In an edit style, text that matches no item gives -1 and the text stays. A list
            // style rejects it and restores the selected item's text.
            if (found >= 0 || !IsListStyle()) {
                itemIndex_ = found;
                if (list_) list_->SetItemIndex(found);
            } else {
                settingText_ = true;
                SetText(itemIndex_ >= 0 ? items_->Get(itemIndex_) : AnsiString());
                settingText_ = false;
            }
        }
        Invalidate();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A press takes the focus. List styles toggle the list on any press; edit styles only on
        // the button.
        if (CanFocus() && !Focused()) SetFocus();
        if (IsListStyle() || PtInRect(ButtonRect(), TPoint{Message.XPos(), Message.YPos()})) SetDroppedDown(!dropped_);
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

bool TCustomComboBox::DoKeyDown(TMessage& Message) {
    // The base class goes first, so the form's key preview and OnKeyDown can take the key.
    if (TCustomControl::DoKeyDown(Message)) return true;
    const Word key = Message.CharCode();
    const TShiftState shift = KeyShiftState();
    if (key == VK_F4 || ((key == VK_DOWN || key == VK_UP) && shift.Contains(ssAlt))) {
        SetDroppedDown(!dropped_);
        return true;
    }
    if (dropped_ && (key == VK_RETURN || key == VK_ESCAPE)) {
        SetDroppedDown(false);
        return true;
    }
    const int count = items_->Count();
    if (count == 0) return false;
    // An open list pages by one row less than it shows: a DropDownCount of 8 gives 7. Closed, Page
    // Up and Page Down move one row.
    const int page = dropped_ ? std::max(1, dropDownCount_ - 1) : 1;
    int row = itemIndex_;
    switch (key) {
    case VK_UP: row = row < 0 ? 0 : row - 1; break;
    case VK_DOWN: row = row < 0 ? 0 : row + 1; break;
    case VK_PRIOR: row = row < 0 ? 0 : row - page; break;
    case VK_NEXT: row = row < 0 ? 0 : row + page; break;
    case VK_HOME:
        if (!IsListStyle()) return false; // the field's own caret keys
        row = 0;
        break;
    case VK_END:
        if (!IsListStyle()) return false;
        row = count - 1;
        break;
    default: return false;
    }
    // The row is clamped, so moving past either end stays there, and SelectByUser then raises
    // nothing. With no selection, the first movement key picks row 0.
    SelectByUser(std::clamp(row, 0, count - 1));
    return true;
}

namespace {
// The number of whole characters of a UTF-8 text.
int CharCount(const AnsiString& s) {
    // Counts the bytes that are not continuation bytes (10xxxxxx), which is one per code point in
    // UTF-8. For example, a 2-byte "é" counts as 1.
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
AnsiString DropLastChar(AnsiString s) {
    // Pops continuation bytes until the lead byte of the last character is gone.
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
    return s;
}
AnsiString LowerUtf8(const AnsiString& s) {
    // Lowers only ASCII letters. Other bytes are left unchanged, so multibyte sequences stay
    // intact.
    AnsiString r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}
} // namespace

bool TCustomComboBox::DoKeyPress(TMessage& Message) {
    if (TCustomControl::DoKeyPress(Message)) return true;
    const unsigned code = static_cast<unsigned>(Message.WParam);
    // Return, Escape and Tab are left to other handlers.
    if (code == 13 || code == 27 || code == 9) return false;
    if (IsListStyle()) {
        // A character picks the next item that starts with it.
        if (code < 32 || items_->Count() == 0) return false;
        // Codes of 128 and above are searched for as '?'.
        const AnsiString typed = LowerUtf8(AnsiString(1, static_cast<char>(code < 128 ? code : '?')));
        const int count = items_->Count();
        for (int i = 1; i <= count; ++i) {
            // The search starts after the current item and wraps around. With 5 items and 3
            // selected, rows 4, 0, 1, 2 and 3 are tried in turn.
            const int row = (std::max(itemIndex_, -1) + i) % count;
            if (LowerUtf8(items_->Get(row)).rfind(typed, 0) == 0) {
                SelectByUser(row);
                break;
            }
        }
        return false;
    }
    AnsiString text = Text();
    if (code == 8) {
        if (text.empty()) return false;
        text = DropLastChar(text);
    } else if (code >= 32) {
        // MaxLength counts characters, not bytes, and 0 means no limit.
        if (maxLength_ > 0 && CharCount(text) >= maxLength_) return false;
        TextEncoding::AppendUtf8(text, static_cast<char32_t>(code));
    } else {
        return false;
    }
    // SetText raises CM_TEXTCHANGED, which selects a matching item; CBN_EDITCHANGE then raises
    // OnChange.
    SetText(text);
    Notify(CBN_EDITCHANGE);
    return false;
}

void TCustomComboBox::DoExit() {
    // Losing the focus closes the list.
    SetDroppedDown(false);
    TCustomControl::DoExit();
}

void TCustomComboBox::EnabledChanged() {
    // A disabled combo cannot keep its list open.
    if (!Enabled()) SetDroppedDown(false);
    TCustomControl::EnabledChanged();
    Invalidate();
}

TRect TCustomComboBox::ButtonRect() const {
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    // The button sits 2 pixels inside the frame and its left edge stays at 2 or more. With Width
    // 145, Height 21 and a scroll bar width of 17, the result is {126,2,143,19}.
    return {std::max(2, Width() - 2 - w), 2, Width() - 2, Height() - 2};
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    // OnDrawItem takes over the drawing completely.
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas* c = Canvas();
    // Rows of the list are drawn on the list's canvas, and the field (odComboBoxEdit) on the
    // combo's own.
    if (list_ && !State.Contains(odComboBoxEdit)) c = list_->Canvas();
    const bool selected = State.Contains(odSelected);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(selected ? clHighlight : Color());
    c->FillRect(Rect);
    c->Font()->Assign(Font());
    c->Font()->SetColor(selected ? clHighlightText : (Enabled() ? Font()->Color() : clGrayText));
    c->Brush()->SetStyle(bsClear);
    const AnsiString text = Index >= 0 && Index < items_->Count() ? items_->Get(Index) : AnsiString();
    // The text is centred vertically using the height of "Wg".
    c->TextOut(Rect.Left + 2, Rect.Top + (Rect.Height() - c->TextHeight("Wg")) / 2, text);
    c->Brush()->SetStyle(bsSolid);
}

void TCustomComboBox::PaintField(const TRect& Rect) {
    TCanvas* c = Canvas();
    TOwnerDrawState state{odComboBoxEdit};
    // A focused list style shows its selection highlighted, as the platform does.
    if (IsListStyle() && Focused() && !dropped_) state << odSelected << odFocused;
    if (!Enabled()) state << odDisabled;
    // Owner-drawn styles with a handler draw the field themselves.
    if ((style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) && OnDrawItem) {
        OnDrawItem(this, itemIndex_, Rect, state);
        return;
    }
    const bool selected = state.Contains(odSelected) && !Text().empty();
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(Rect);
    const int th = c->TextHeight("Wg");
    const int y = Rect.Top + (Rect.Height() - th) / 2;
    if (selected) {
        c->Brush()->SetColor(clHighlight);
        // The highlight covers only the text width plus 4 pixels, and stops 1 pixel inside Rect's
        // right edge.
        c->FillRect({Rect.Left + 1, Rect.Top + 1, std::min(Rect.Right - 1, Rect.Left + c->TextWidth(Text()) + 4),
                     Rect.Bottom - 1});
    }
    c->Font()->SetColor(selected ? clHighlightText : (Enabled() ? Font()->Color() : clGrayText));
    c->Brush()->SetStyle(bsClear);
    c->TextRect(Rect, Rect.Left + 2, y, Text());
    if (!IsListStyle() && Focused()) {
        // The caret after the text.
        const int x = std::min(Rect.Right - 2, Rect.Left + 2 + c->TextWidth(Text()));
        c->Pen()->SetColor(Font()->Color());
        c->MoveTo(x, y);
        c->LineTo(x, y + th);
    }
    c->Brush()->SetStyle(bsSolid);
}

void TCustomComboBox::PaintStandard() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // BF_ADJUST shrinks r to the inside of the edge, so the field lies within the frame and ends
    // at the button.
    Buttons::DrawEdge(c, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const TRect button = ButtonRect();
    unsigned state = DFCS_SCROLLCOMBOBOX;
    if (dropped_) state |= DFCS_PUSHED;
    if (!Enabled()) state |= DFCS_INACTIVE;
    Buttons::DrawFrameControl(c, button, DFC_SCROLL, state);
    PaintField({r.Left, r.Top, button.Left, r.Bottom});
}

void TCustomComboBox::Paint() { PaintStandard(); }
