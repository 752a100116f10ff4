// The one-line edit: its own text model and painting, so that nothing changes the text beside the
// messages a derived control can see first.
#include "StdEdit.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "Clipbrd.h"
#include "GraphicsQt.h"
#include "SysUtils.h"
#include "TextEncoding.h"
#include "VclPrivate.h"

namespace {

// Ctrl+Left, Ctrl+Right and the double-click use this test to find word edges. Any code point
// above 0x7F counts as part of a word, as do ASCII digits, ASCII letters and the underscore, so
// accented letters and other scripts never split a word.
bool IsWordChar(char32_t c) {
    return c > 0x7F || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// This is the two pixel lines that DefaultPaint draws on each side for bsSingle. FormatRect insets
// by this plus one, so a client area 121 pixels wide leaves 115 pixels for text.
constexpr int BorderWidth = 2;

} // namespace

// The selection is two character indices into the UTF-32 form of Text(). They can be in either
// order: SelStart is the smaller one and the caret is the end that moves. Undo keeps one snapshot
// of text and selection.
struct TCustomEdit::State {
    int anchor = 0; // the fixed end of the selection
    int caret = 0;  // the moving end, where the caret stands
    int scroll = 0; // pixels the text is scrolled to the left
    // While this is false, FormatRect is computed again from ClientRect on each call, so it
    // follows resizing and border changes.
    bool formatRectSet = false;
    TRect formatRect;
    // CM_TEXTCHANGED checks this to tell its own edits from text the program sets, and keeps the
    // caret, undo and modified state only while it is set.
    bool userEdit = false; // the text is being changed through the edit's own input
    bool mouseSelecting = false;
    // There is one undo level. Undo swaps the snapshot with the current text, so a second undo
    // redoes.
    bool hasUndo = false;
    std::string undoText;
    int undoAnchor = 0, undoCaret = 0;
};

// Strong focus lets both a click and Tab focus the edit.
TCustomEdit::TCustomEdit(TComponent* AOwner)
    : TWinControl(AOwner), d_(std::make_unique<State>()), canvas_(std::make_unique<TCanvas>()) {
    ControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    SetCursor(crIBeam);
    Vcl::Detail::HandleWidget(this)->setFocusPolicy(Qt::StrongFocus);
}

TCustomEdit::~TCustomEdit() = default;

// ---- properties ------------------------------------------------------------------------------------------
int TCustomEdit::SelStart() const { return std::min(d_->anchor, d_->caret); }
// The distance between the two ends, whatever their order. With anchor 5 and caret 2, SelStart is
// 2 and SelLength is 3.
int TCustomEdit::SelLength() const { return std::abs(d_->caret - d_->anchor); }
int TCustomEdit::CaretIndex() const { return d_->caret; }

// This collapses the selection to one point. A negative value becomes 0, and the EM_SETSEL handler
// clamps a value past the end.
void TCustomEdit::SetSelStart(int Value) {
    Perform(EM_SETSEL, static_cast<WPARAM>(std::max(0, Value)), std::max(0, Value));
}

// The start stays and the caret goes to start plus Value, so the caret ends at the far end even if
// it stood at the start before.
void TCustomEdit::SetSelLength(int Value) {
    const int start = SelStart();
    Perform(EM_SETSEL, static_cast<WPARAM>(start), start + std::max(0, Value));
}

// Indices count characters, so the text is cut in UTF-32. The start is clamped to the text size so
// substr cannot throw, and a length past the end just shortens the result.
AnsiString TCustomEdit::SelText() const {
    const std::u32string text = TextEncoding::ToUtf32(Text());
    const int start = std::min<int>(SelStart(), static_cast<int>(text.size()));
    return TextEncoding::ToUtf8(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength())));
}

// This goes through EM_REPLACESEL so a derived control can filter it. LParam carries the UTF-8
// bytes.
void TCustomEdit::SetSelText(const AnsiString& Value) {
    Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

// The EM_SETSEL handler reads a negative end as the end of the text, so the caret lands after the
// last character.
void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }

void TCustomEdit::SetReadOnly(bool Value) { Perform(EM_SETREADONLY, Value ? 1 : 0); }
// A negative limit becomes 0, which means no limit.
void TCustomEdit::SetMaxLength(int Value) { Perform(EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, Value))); }
// The cast through unsigned char keeps a character above 127 from turning into a huge WParam.
void TCustomEdit::SetPasswordChar(char Value) { Perform(EM_SETPASSWORDCHAR, static_cast<unsigned char>(Value)); }

void TCustomEdit::SetHideSelection(bool Value) {
    // Only DefaultPaint reads this, to decide whether to draw the selection while the edit has no
    // focus.
    hideSelection_ = Value;
    Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    // The border style changes the default FormatRect, so RecreateWnd scrolls again for the new
    // width.
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (charCase_ == Value) return;
    charCase_ = Value;
    // The current text is converted once through SetText. That counts as text set by the program:
    // the caret goes to the start, undo is dropped and Modified is cleared. Going back to ecNormal
    // leaves the converted text as it is.
    if (Value == ecUpperCase) SetText(SysUtils::AnsiUpperCase(Text()));
    else if (Value == ecLowerCase) SetText(SysUtils::AnsiLowerCase(Text()));
}

void TCustomEdit::SetPaintBackground(bool Value) {
    paintBackground_ = Value;
    Invalidate();
}

DWORD TCustomEdit::EditStyle() const {
    // Auto scroll is always on and no alignment flag is set, so the base edit is left-aligned. An
    // override can add ES_RIGHT or ES_CENTER.
    DWORD style = ES_AUTOHSCROLL;
    if (readOnly_) style |= ES_READONLY;
    if (passwordChar_) style |= ES_PASSWORD;
    return style;
}

void TCustomEdit::RecreateWnd() {
    // The window keeps its text, selection and focus; only the look follows the new style.
    d_->scroll = 0;
    // Scroll starts over from 0, and EnsureCaretVisible brings the caret back into view for the
    // new layout.
    EnsureCaretVisible();
    Invalidate();
}

TRect TCustomEdit::FormatRect() const {
    // A rectangle given by EM_SETRECT is used as it stands, with no border inset.
    if (d_->formatRectSet) return d_->formatRect;
    TRect r = ClientRect();
    const int b = borderStyle_ == bsSingle ? BorderWidth : 0;
    InflateRect(r, -(b + 1), -(b + 1));
    return r;
}

void TCustomEdit::FontChanged() {
    TWinControl::FontChanged();
    // New character widths move every boundary, so the scroll offset is computed again.
    EnsureCaretVisible();
}

// ---- geometry ----------------------------------------------------------------------------------------------
std::vector<int> TCustomEdit::Boundaries() const {
    // The result has one entry more than there are characters. Entry 0 is 0 and the last entry is
    // the width of the whole text, so back() is valid even for empty text. Each prefix is measured
    // whole, so each boundary sits where the whole string would place it.
    std::u32string shown = TextEncoding::ToUtf32(Text());
    if (passwordChar_) shown.assign(shown.size(), static_cast<char32_t>(static_cast<unsigned char>(passwordChar_)));
    const QFontMetricsF fm(GraphicsQt::ToQFont(*Font()));
    std::vector<int> xs;
    xs.reserve(shown.size() + 1);
    QString prefix;
    xs.push_back(0);
    for (char32_t c : shown) {
        prefix += QString::fromUcs4(&c, 1);
        // Boundaries are rounded to whole pixels for hit testing and painting.
        xs.push_back(static_cast<int>(std::lround(fm.horizontalAdvance(prefix))));
    }
    return xs;
}

namespace {
// Where the text starts in the format rectangle for the alignment.
int TextOrigin(const TRect& r, int textWidth, DWORD style, int scroll) {
    // Right and center alignment apply only while the text fits. A longer text is laid out
    // left-aligned and scrolled. In a rectangle 100 wide, a text 40 wide starts at Right-40 when
    // right-aligned and at Left+30 when centered.
    if (style & ES_RIGHT) return textWidth <= r.Width() ? r.Right - textWidth : r.Left - scroll;
    if (style & ES_CENTER) return textWidth <= r.Width() ? r.Left + (r.Width() - textWidth) / 2 : r.Left - scroll;
    return r.Left - scroll;
}
} // namespace

// This finds the nearest boundary: index i wins while x lies left of the midpoint between
// boundaries i and i+1. With xs {0,10,20}, x=4 gives 0, x=5 gives 1 and x=30 gives 2. Only X is
// used.
int TCustomEdit::CharFromPoint(TPoint P) const {
    const std::vector<int> xs = Boundaries();
    const int origin = TextOrigin(FormatRect(), xs.back(), EditStyle(), d_->scroll);
    const int x = P.X - origin;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        if (x < (xs[i] + xs[i + 1]) / 2) return static_cast<int>(i);
    }
    return static_cast<int>(xs.size()) - 1;
}

TPoint TCustomEdit::PointFromChar(int Index) const {
    const std::vector<int> xs = Boundaries();
    const TRect r = FormatRect();
    const int origin = TextOrigin(r, xs.back(), EditStyle(), d_->scroll);
    // The index is clamped to 0..length, so any value answers a real position, and y is the top of
    // the format rectangle.
    Index = std::clamp(Index, 0, static_cast<int>(xs.size()) - 1);
    return {origin + xs[static_cast<std::size_t>(Index)], r.Top};
}

void TCustomEdit::EnsureCaretVisible() {
    const TRect r = FormatRect();
    const std::vector<int> xs = Boundaries();
    const DWORD style = EditStyle();
    // Aligned text that fits is placed by TextOrigin and needs no scroll.
    if ((style & (ES_RIGHT | ES_CENTER)) && xs.back() <= r.Width()) {
        d_->scroll = 0;
        return;
    }
    const int caretX = xs[static_cast<std::size_t>(std::clamp(d_->caret, 0, static_cast<int>(xs.size()) - 1))];
    // The minus one keeps the one-pixel caret at the right edge inside the view. The floor of 1
    // handles a rectangle with no width.
    const int width = std::max(1, r.Width() - 1);
    // If the caret is right of the view it goes to the right edge. If it is left of the view it
    // goes a quarter width in from the left. For example, with width 100 and caret x 250, scroll
    // becomes 150; moving the caret to x 120 then gives max(0, 120-25) = 95.
    if (caretX - d_->scroll > width) d_->scroll = caretX - width;
    if (caretX - d_->scroll < 0) d_->scroll = std::max(0, caretX - width / 4);
    // No empty room right of the text while it could show more.
    d_->scroll = std::max(0, std::min(d_->scroll, std::max(0, xs.back() - width)));
}

// ---- editing ---------------------------------------------------------------------------------------------
void TCustomEdit::NotifyChange() { Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0); }

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

// Every change to the text from inside the edit comes through here. To is clamped into [From, n],
// so a reversed range becomes an empty insertion point. Case conversion touches only the inserted
// text.
void TCustomEdit::ReplaceRange(int From, int To, const std::u32string& Insert, bool User) {
    std::u32string text = TextEncoding::ToUtf32(Text());
    const int n = static_cast<int>(text.size());
    From = std::clamp(From, 0, n);
    To = std::clamp(To, From, n);
    std::u32string ins = Insert;
    if (charCase_ == ecUpperCase) ins = TextEncoding::ToUtf32(SysUtils::AnsiUpperCase(TextEncoding::ToUtf8(ins)));
    else if (charCase_ == ecLowerCase) ins = TextEncoding::ToUtf32(SysUtils::AnsiLowerCase(TextEncoding::ToUtf8(ins)));
    if (maxLength_ > 0) {
        // Room is the limit minus the characters that remain after the range is removed. With a
        // limit of 5, a 4-character text and 1 character selected, inserting "xyz" gives room 2,
        // so "xy" is inserted.
        const int room = maxLength_ - (n - (To - From));
        if (room < static_cast<int>(ins.size())) {
            ins.resize(static_cast<std::size_t>(std::max(0, room)));
            // If nothing fits and nothing would be removed, the edit beeps and nothing changes. If
            // a selection is present it is still deleted.
            if (ins.empty() && To == From) {
                MessageBeep(0);
                return;
            }
        }
    }
    // The snapshot is taken before the change and only for user edits, so text set by the program
    // never becomes an undo step.
    if (User) {
        d_->hasUndo = true;
        d_->undoText = Text();
        d_->undoAnchor = d_->anchor;
        d_->undoCaret = d_->caret;
    }
    text.replace(static_cast<std::size_t>(From), static_cast<std::size_t>(To - From), ins);
    const int caret = From + static_cast<int>(ins.size());
    // While the flag is set, the CM_TEXTCHANGED from SetText leaves the caret and undo alone. The
    // flag is cleared again if SetText throws, before the exception is passed on.
    d_->userEdit = true;
    try {
        SetText(TextEncoding::ToUtf8(text));
    } catch (...) {
        d_->userEdit = false;
        throw;
    }
    d_->userEdit = false;
    // The caret collapses right after the inserted text.
    d_->anchor = d_->caret = caret;
    if (User) modified_ = true;
    EnsureCaretVisible();
    Invalidate();
    // CM_TEXTCHANGED skips its own notification while userEdit is set, so a user edit announces
    // EN_CHANGE here, after the caret is already in place.
    NotifyChange();
}

void TCustomEdit::MoveCaret(int Pos, bool Extend) {
    const int n = static_cast<int>(TextEncoding::ToUtf32(Text()).size());
    d_->caret = std::clamp(Pos, 0, n);
    // Without Extend the anchor follows, which collapses the selection.
    if (!Extend) d_->anchor = d_->caret;
    EnsureCaretVisible();
    Invalidate();
}

void TCustomEdit::DefaultChar(TMessage& Message) {
    const char32_t c = static_cast<char32_t>(Message.WParam);
    switch (c) {
    // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as the control characters 3, 22, 24 and 26, and
    // become the clipboard and undo messages.
    case 3: Perform(WM_COPY); return;
    case 22: Perform(WM_PASTE); return;
    case 24: Perform(WM_CUT); return;
    case 26: Perform(WM_UNDO); return;
    case 8:
        if (readOnly_) return;
        // Backspace deletes the selection if there is one, otherwise the character before the
        // caret, and does nothing at the start.
        if (SelLength() > 0) ReplaceRange(SelStart(), SelStart() + SelLength(), U"", true);
        else if (d_->caret > 0) ReplaceRange(d_->caret - 1, d_->caret, U"", true);
        return;
    default: break;
    }
    // Other control characters and DEL are dropped. A typed character replaces the selection.
    if (c < 0x20 || c == 0x7F || readOnly_) return;
    ReplaceRange(SelStart(), SelStart() + SelLength(), std::u32string(1, c), true);
}

void TCustomEdit::DefaultKeyDown(Word Key, TShiftState Shift) {
    const std::u32string text = TextEncoding::ToUtf32(Text());
    const int n = static_cast<int>(text.size());
    const bool shift = Shift.Contains(ssShift);
    const bool ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
    case VK_LEFT: {
        int p = d_->caret;
        // A plain Left with a selection collapses it to its start instead of moving.
        if (!shift && SelLength() > 0 && !ctrl) p = SelStart();
        else if (ctrl) {
            while (p > 0 && !IsWordChar(text[static_cast<std::size_t>(p - 1)])) --p;
            while (p > 0 && IsWordChar(text[static_cast<std::size_t>(p - 1)])) --p;
        } else if (p > 0) {
            // Ctrl+Left skips non-word characters, then word characters, and lands on a word
            // start. In "foo bar" with the caret at 7 it goes to 4.
            --p;
        }
        MoveCaret(p, shift);
        break;
    }
    case VK_RIGHT: {
        int p = d_->caret;
        if (!shift && SelLength() > 0 && !ctrl) p = SelStart() + SelLength();
        else if (ctrl) {
            while (p < n && IsWordChar(text[static_cast<std::size_t>(p)])) ++p;
            while (p < n && !IsWordChar(text[static_cast<std::size_t>(p)])) ++p;
        } else if (p < n) {
            // Ctrl+Right skips the rest of the current word, then the gap after it, and lands at
            // the start of the next word.
            ++p;
        }
        MoveCaret(p, shift);
        break;
    }
    case VK_HOME: MoveCaret(0, shift); break;
    case VK_END: MoveCaret(n, shift); break;
    // Shift+Delete cuts. With a selection, Delete clears it; otherwise it deletes the character
    // after the caret.
    case VK_DELETE:
        if (shift) Perform(WM_CUT);
        else if (SelLength() > 0) Perform(WM_CLEAR);
        else if (!readOnly_ && d_->caret < n) ReplaceRange(d_->caret, d_->caret + 1, U"", true);
        break;
    // Ctrl+Insert copies and Shift+Insert pastes, both through their messages so a derived control
    // sees them.
    case VK_INSERT:
        if (ctrl) Perform(WM_COPY);
        else if (shift) Perform(WM_PASTE);
        break;
    case 'A':
        // Select all, as in every text field of the desktop. On the key, not on its character: a
        // control that filters characters must not be able to turn it into typing.
        if (ctrl && !shift && !Shift.Contains(ssAlt)) SelectAll();
        break;
    case VK_TAB:
        // A Tab that reaches the edit as a message (posted by the program) moves on as the key would.
        StdEdit::SelectNext(this, !shift);
        break;
    default: break;
    }
}

void TCustomEdit::DefaultMouse(TMessage& Message) {
    const TPoint p{Message.XPos(), Message.YPos()};
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
        // mouseDownFocus_ is set during SetFocus so DoEnter does not select all, because the click
        // then places the caret itself.
        if (!Focused() && CanFocus()) {
            mouseDownFocus_ = true;
            SetFocus();
            mouseDownFocus_ = false;
        }
        const int pos = CharFromPoint(p);
        // Shift+click keeps the anchor and extends the selection to the clicked point.
        MoveCaret(pos, (Message.WParam & MK_SHIFT) != 0);
        d_->mouseSelecting = true;
        break;
    }
    case WM_MOUSEMOVE:
        // Dragging extends the selection only while a press started inside the edit and the left
        // button is still down.
        if (d_->mouseSelecting && (Message.WParam & MK_LBUTTON)) MoveCaret(CharFromPoint(p), true);
        break;
    case WM_LBUTTONUP: d_->mouseSelecting = false; break;
    case WM_LBUTTONDBLCLK: {
        const std::u32string text = TextEncoding::ToUtf32(Text());
        const int n = static_cast<int>(text.size());
        // The word around the point is selected, anchored at its start with the caret at its end.
        // A click just right of a word, on a space for example, still selects that word.
        int a = std::min(CharFromPoint(p), n), b = a;
        while (a > 0 && IsWordChar(text[static_cast<std::size_t>(a - 1)])) --a;
        while (b < n && IsWordChar(text[static_cast<std::size_t>(b)])) ++b;
        d_->anchor = a;
        MoveCaret(b, true);
        break;
    }
    default: break;
    }
}

void TCustomEdit::DoEnter() {
    if (autoSelect_ && !mouseDownFocus_) SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CHAR:
        // A key press the derived control reports as handled is not typed.
        if (DoKeyPress(Message)) return;
        DefaultChar(Message);
        return;
    case WM_KEYDOWN: {
        const Word key = Message.CharCode();
        // Return and Escape the edit does not want itself go to the form's buttons.
        const bool special = key == VK_RETURN || key == VK_ESCAPE;
        // The question is asked before the key handlers run. The base edit answers 0, so only an
        // override keeps Return or Escape from going to the form.
        const bool wanted = special && Perform(CM_WANTSPECIALKEY, key, Message.LParam) != 0;
        if (DoKeyDown(Message)) return;
        DefaultKeyDown(Message.CharCode(), KeyShiftState());
        if (special && !wanted) {
            if (TCustomForm* form = GetParentForm(this)) form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam);
        }
        return;
    }
    case CM_WANTSPECIALKEY: Message.Result = 0; return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
        // The handlers run by DefaultMouse, such as focus events, can destroy the widget. The
        // message is passed on only if it still exists.
        QPointer<QWidget> alive(Vcl::Detail::HandleWidget(this));
        DefaultMouse(Message);
        if (alive) TWinControl::WndProc(Message);
        return;
    }
    case WM_COPY:
        // With a password character the hidden text is never put on the clipboard.
        if (SelLength() > 0 && !passwordChar_) Clipboard()->SetAsText(SelText());
        return;
    case WM_CUT:
        if (SelLength() > 0 && !passwordChar_ && !readOnly_) {
            Clipboard()->SetAsText(SelText());
            ReplaceRange(SelStart(), SelStart() + SelLength(), U"", true);
        }
        return;
    case WM_CLEAR:
        if (SelLength() > 0 && !readOnly_) ReplaceRange(SelStart(), SelStart() + SelLength(), U"", true);
        return;
    case WM_PASTE:
        if (!readOnly_ && Clipboard()->HasFormat(CF_TEXT)) {
            // One line: the text up to the first line break.
            std::string text = Clipboard()->AsText();
            // Without a line break find_first_of gives npos, and substr then keeps the whole text.
            text = text.substr(0, text.find_first_of("\r\n"));
            ReplaceRange(SelStart(), SelStart() + SelLength(), TextEncoding::ToUtf32(text), true);
        }
        return;
    case WM_UNDO:
    case EM_UNDO:
        // The snapshot and the current state swap places, so undoing twice returns to where the
        // edit was. Only a done undo answers 1.
        if (d_->hasUndo && !readOnly_) {
            const std::string text = d_->undoText;
            const int anchor = d_->undoAnchor, caret = d_->undoCaret;
            d_->undoText = Text();
            d_->undoAnchor = d_->anchor;
            d_->undoCaret = d_->caret;
            d_->userEdit = true;
            SetText(text);
            d_->userEdit = false;
            d_->anchor = anchor;
            d_->caret = caret;
            modified_ = true;
            EnsureCaretVisible();
            NotifyChange();
            Message.Result = 1;
        }
        return;
    case EM_CANUNDO: Message.Result = d_->hasUndo ? 1 : 0; return;
    case EM_EMPTYUNDOBUFFER: d_->hasUndo = false; return;
    case EM_GETSEL: {
        // The ends come back in order and are also packed into the result, start in the low word
        // and end in the high word.
        const DWORD start = static_cast<DWORD>(SelStart()), end = static_cast<DWORD>(SelStart() + SelLength());
        if (Message.WParam) *reinterpret_cast<DWORD*>(Message.WParam) = start;
        if (Message.LParam) *reinterpret_cast<DWORD*>(Message.LParam) = end;
        Message.Result = MAKELPARAM(static_cast<int>(start), static_cast<int>(end));
        return;
    }
    case EM_SETSEL: {
        const int n = static_cast<int>(TextEncoding::ToUtf32(Text()).size());
        // The cast through intptr_t keeps -1 negative on wide WParams.
        int start = static_cast<int>(static_cast<std::intptr_t>(Message.WParam));
        int end = static_cast<int>(Message.LParam);
        if (start < 0) {
            // -1 removes the selection and leaves the caret.
            d_->anchor = d_->caret;
        } else {
            // An end below 0 or past the text means the end. The start is clamped but not ordered,
            // so EM_SETSEL(5,2) selects 2..5 with the caret at 2.
            if (end < 0 || end > n) end = n;
            start = std::min(start, n);
            d_->anchor = start;
            d_->caret = end;
        }
        EnsureCaretVisible();
        Invalidate();
        return;
    }
    case EM_REPLACESEL:
        if (Message.LParam)
            ReplaceRange(SelStart(), SelStart() + SelLength(),
                         TextEncoding::ToUtf32(reinterpret_cast<const char*>(Message.LParam)), true);
        return;
    case EM_GETMODIFY: Message.Result = modified_ ? 1 : 0; return;
    case EM_SETMODIFY: modified_ = Message.WParam != 0; return;
    case EM_SETREADONLY:
        readOnly_ = Message.WParam != 0;
        Invalidate();
        Message.Result = 1;
        return;
    // The value is stored as given, and 0 means no limit.
    case EM_LIMITTEXT: maxLength_ = static_cast<int>(Message.WParam); return;
    case EM_SETPASSWORDCHAR:
        passwordChar_ = static_cast<char>(Message.WParam);
        EnsureCaretVisible();
        Invalidate();
        return;
    case EM_GETPASSWORDCHAR: Message.Result = static_cast<unsigned char>(passwordChar_); return;
    case EM_SETRECT:
    case EM_SETRECTNP:
        // A null rectangle goes back to the default layout inside the border.
        if (Message.LParam) {
            d_->formatRect = *reinterpret_cast<const TRect*>(Message.LParam);
            d_->formatRectSet = true;
        } else {
            d_->formatRectSet = false;
        }
        EnsureCaretVisible();
        Invalidate();
        return;
    case EM_GETRECT:
        if (Message.LParam) *reinterpret_cast<TRect*>(Message.LParam) = FormatRect();
        return;
    case EM_CHARFROMPOS: {
        // The index goes in the low word and the high word is 0; only X decides the index.
        const int i = CharFromPoint({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        Message.Result = MAKELPARAM(i, 0);
        return;
    }
    case EM_POSFROMCHAR: {
        const int n = static_cast<int>(TextEncoding::ToUtf32(Text()).size());
        const int i = static_cast<int>(Message.WParam);
        // Past the end the platform answers nothing.
        if (i > n) {
            Message.Result = -1;
            return;
        }
        const TPoint p = PointFromChar(i);
        Message.Result = MAKELPARAM(p.X, p.Y);
        return;
    }
    case CN_COMMAND:
        // EN_CHANGE, sent by NotifyChange, reaches Change and so OnChange.
        if (HIWORD(Message.WParam) == EN_CHANGE) Change();
        return;
    case CM_TEXTCHANGED:
        // Text set from outside, for example through SetText or Clear, arrives here with userEdit
        // clear.
        if (!d_->userEdit) {
            // Text set by the program: the caret goes to the start and nothing counts as modified.
            d_->anchor = d_->caret = 0;
            d_->scroll = 0;
            d_->hasUndo = false;
            modified_ = false;
            Invalidate();
            if (!(EditStyle() & ES_MULTILINE)) NotifyChange();
        }
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Focus decides whether the caret and a hidden selection are drawn, so it repaints. A drag
        // cannot continue across a focus change.
        d_->mouseSelecting = false;
        Invalidate();
        TWinControl::WndProc(Message);
        return;
    default: TWinControl::WndProc(Message); return;
    }
}

// ---- painting ----------------------------------------------------------------------------------------------
void TCustomEdit::EraseBackground(TMessage& Message) {
    // The edit fills its own background when it paints.
    Message.Result = 1;
}

void TCustomEdit::PaintMessage(TMessage& Message) {
    // WParam carries the painter. Without one the base class paints.
    auto* painter = reinterpret_cast<QPainter*>(Message.WParam);
    if (!painter) {
        TWinControl::PaintMessage(Message);
        return;
    }
    // The scope binds the canvas to this painter while DefaultPaint and then Paint run, so a
    // derived control draws over the finished edit.
    GraphicsQt::CanvasPaintScope scope(canvas_.get(), painter);
    DefaultPaint();
    Paint();
}

void TCustomEdit::DefaultPaint() {
    QPainter* p = canvas_->Private()->Painter();
    if (!p) return;
    const TRect client = ClientRect();
    p->save();
    if (paintBackground_) p->fillRect(GraphicsQt::ToQRect(client), GraphicsQt::ToQColor(Color()));
    // With bsSingle, four lines are drawn at the outer edge and four more one pixel in, which is
    // the two-pixel width of BorderWidth.
    if (borderStyle_ == bsSingle) {
        // The sunken edge of the classic edit: shadow and dark shadow above and left, light below.
        const int r = client.Right - 1, b = client.Bottom - 1;
        auto line = [&](int x1, int y1, int x2, int y2, TColor c) {
            p->setPen(GraphicsQt::ToQColor(c));
            p->drawLine(x1, y1, x2, y2);
        };
        line(0, 0, r - 1, 0, clBtnShadow);
        line(0, 0, 0, b - 1, clBtnShadow);
        line(0, b, r, b, clBtnHighlight);
        line(r, 0, r, b, clBtnHighlight);
        line(1, 1, r - 2, 1, cl3DDkShadow);
        line(1, 1, 1, b - 2, cl3DDkShadow);
        line(1, b - 1, r - 1, b - 1, clBtnFace);
        line(r - 1, 1, r - 1, b - 1, clBtnFace);
    }
    const TRect fr = FormatRect();
    // Clipping to the format rectangle keeps scrolled text off the border.
    p->setClipRect(GraphicsQt::ToQRect(fr));
    const QFont font = GraphicsQt::ToQFont(*Font());
    p->setFont(font);
    const QFontMetrics fm(font);
    std::u32string shown = TextEncoding::ToUtf32(Text());
    if (passwordChar_) shown.assign(shown.size(), static_cast<char32_t>(static_cast<unsigned char>(passwordChar_)));
    const std::vector<int> xs = Boundaries();
    const int origin = TextOrigin(fr, xs.back(), EditStyle(), d_->scroll);
    const int baseline = fr.Top + fm.ascent();
    const QColor textColor = GraphicsQt::ToQColor(Enabled() ? Font()->Color() : clGrayText);
    p->setPen(textColor);
    // The whole text is drawn first. The selected part is then filled and drawn again in highlight
    // colours, over the same boundaries.
    p->drawText(origin, baseline, QString::fromUcs4(shown.data(), static_cast<int>(shown.size())));
    const bool focused = Focused();
    if (SelLength() > 0 && (focused || !hideSelection_)) {
        const int s = SelStart(), e = SelStart() + SelLength();
        // The selection rectangle spans boundaries s to e and one line height down from the top of
        // the format rectangle.
        const QRect sel(origin + xs[static_cast<std::size_t>(s)], fr.Top,
                        xs[static_cast<std::size_t>(e)] - xs[static_cast<std::size_t>(s)], fm.height());
        p->fillRect(sel, GraphicsQt::ToQColor(clHighlight));
        p->setPen(GraphicsQt::ToQColor(clHighlightText));
        const std::u32string part = shown.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
        p->drawText(sel.left(), baseline, QString::fromUcs4(part.data(), static_cast<int>(part.size())));
    }
    if (focused && Enabled()) {
        // The caret is a one-pixel bar in the font colour, drawn only while the edit is focused
        // and enabled.
        const int x = origin + xs[static_cast<std::size_t>(std::clamp(d_->caret, 0, static_cast<int>(xs.size()) - 1))];
        p->fillRect(QRect(x, fr.Top, 1, fm.height()), GraphicsQt::ToQColor(Font()->Color()));
    }
    p->restore();
}

// ---- focus movement ----------------------------------------------------------------------------------------
void StdEdit::SelectNext(TWinControl* Control, bool Forward) {
    QWidget* from = Vcl::Detail::HandleWidget(Control);
    if (!from) return;
    QWidget* w = from;
    for (;;) {
        // The walk follows the focus chain, which wraps around. Arriving back at the start means
        // no other control qualifies.
        w = Forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) return;
        // Only a visible, enabled widget in the same top-level window that takes Tab focus is
        // chosen.
        if (w->window() == from->window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}
