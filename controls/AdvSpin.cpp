/*
 * Spin edit: a masked edit with a pair of arrow buttons that step an integer, float, date, time or
 * hexadecimal value. TAdvTimerSpeedButton repeats its click from a timer while it is held down.
 * TAdvSpinButton lays two of these buttons out vertically or horizontally, passes their clicks to
 * OnUpClick and OnDownClick, and tracks which button has the keyboard focus. TAdvSpinEdit owns one
 * TAdvSpinButton at its right edge and turns its clicks, the arrow keys, the page keys and Return
 * into Step or SmartStep; it also filters typed characters by spin type and clamps values to their
 * Min/Max range when set or when the edit is left. Date, time and hex values read during loading
 * are only stored, and Loaded writes them as text.
 */
#include "AdvSpin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Resources.h"

namespace {
// Characters that are not hex digits read as 0, so HexValue never fails on stray text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Position of the n-th (0-based) occurrence of c, or npos.
std::size_t NthPos(const std::string& s, char c, int n) {
    std::size_t p = std::string::npos;
    // Each pass searches from just past the previous hit. For example, NthPos("1:22:3", ':', 1)
    // finds index 1 and then index 4. A negative n returns npos.
    for (int i = 0; i <= n; ++i) {
        p = s.find(c, p == std::string::npos ? 0 : p + 1);
        if (p == std::string::npos) break;
    }
    return p;
}

// No glyph of one's own means the program's arrow bitmap Resource.
void SetArrowGlyph(TAdvTimerSpeedButton* Button, TBitmap* Value, const char* Resource) {
    if (Value) {
        Button->SetGlyph(Value);
        return;
    }
    // With no bitmap given, the button's arrow comes from the named resource, loaded into a
    // temporary that lives only for this call.
    TBitmap arrow;
    Resources::LoadBitmap(&arrow, Resource);
    Button->SetGlyph(&arrow);
}
} // namespace

// ---- TAdvTimerSpeedButton ----------------------------------------------------------------------------------
TAdvTimerSpeedButton::TAdvTimerSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {}

TAdvTimerSpeedButton::~TAdvTimerSpeedButton() = default;

void TAdvTimerSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TSpeedButton::MouseDown(Button, Shift, X, Y);
    // Repeating starts only for a left press on an enabled button that has tbAllowTimer. The timer
    // is created once and reused; it first fires after InitRepeatPause.
    if (TimeBtnState.Contains(tbAllowTimer) && Button == mbLeft && Enabled()) {
        if (!repeatTimer_) {
            repeatTimer_ = new TTimer(this);
            repeatTimer_->SetEnabled(false);
            repeatTimer_->OnTimer = [this](TObject* Sender) { TimerExpired(Sender); };
        }
        repeatTimer_->SetInterval(InitRepeatPause);
        repeatTimer_->SetEnabled(true);
    }
    if (Parent()) Parent()->Invalidate();
}

void TAdvTimerSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TSpeedButton::MouseUp(Button, Shift, X, Y);
    // Release stops the repeat. A button that was never pressed has no timer, and nothing happens.
    if (repeatTimer_) repeatTimer_->SetEnabled(false);
    if (Parent()) Parent()->Invalidate();
}

void TAdvTimerSpeedButton::TimerExpired(TObject*) {
    // After the first firing, every later repeat waits RepeatPause instead of InitRepeatPause.
    repeatTimer_->SetInterval(RepeatPause);
    // Held down means pressed and still over the button: the press keeps the mouse until release.
    if (state_ == bsDown && dragging_) {
        try {
            Click();
        } catch (...) {
            repeatTimer_->SetEnabled(false);
            throw;
        }
    }
}

void TAdvTimerSpeedButton::Paint() {
    const bool pressed = state_ == bsDown || state_ == bsExclusive;
    // Kinds 0 and 1, the left and right arrows that a horizontal TAdvSpinButton assigns, are drawn
    // as system scroll-arrow frames, ignoring any glyph.
    if (ArrowKind == 0 || ArrowKind == 1) {
        unsigned st = ArrowKind == 0 ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
        if (pressed) st |= DFCS_PUSHED;
        if (Flat()) st |= DFCS_FLAT;
        if (!Enabled()) st |= DFCS_INACTIVE;
        Buttons::DrawFrameControl(Canvas(), ClientRect(), DFC_SCROLL, st);
        return;
    }
    TRect r = ClientRect();
    PaintFrame(r);
    // The normal glyph painting is used when the button is enabled, or when the glyph has more
    // than one cell and so carries its own disabled image.
    if (!Glyph()->Empty() && (Enabled() || NumGlyphs() > 1)) {
        PaintGlyph(r);
        return;
    }
    if (!Glyph()->Empty()) {
        // A glyph without a disabled cell shows its shape in the grey of disabled text.
        TBitmap grey;
        grey.Assign(Glyph());
        const TColor back = Glyph()->TransparentColor(), ink = Graphics::ColorToRGB(clGrayText);
        // The pixel-by-pixel pass works on a copy: every pixel that is not the transparent colour
        // becomes clGrayText, and Glyph itself stays unchanged.
        for (int y = 0; y < grey.Height(); ++y)
            for (int x = 0; x < grey.Width(); ++x)
                if (grey.Canvas()->Pixels(x, y) != back) grey.Canvas()->SetPixels(x, y, ink);
        const int w = grey.Width(), h = grey.Height();
        // The grey copy is centred in the frame, and BrushCopy leaves out the transparent colour
        // so the face shows through.
        const int x = r.Left + (r.Width() - w) / 2, y = r.Top + (r.Height() - h) / 2;
        Canvas()->BrushCopy({x, y, x + w, y + h}, &grey, {0, 0, w, h}, back);
        return;
    }
    // Without any glyph (the program lacks its arrow bitmaps) the button draws its arrow.
    if (pressed) OffsetRect(r, 1, 1);
    Buttons::DrawArrow(Canvas(), r, ArrowKind, Enabled() ? clBtnText : clGrayText);
}

// ---- TAdvSpinButton -----------------------------------------------------------------------------------------
TAdvSpinButton::TAdvSpinButton(TComponent* AOwner) : TWinControl(AOwner) {
    // The pair accepts no child controls and no caption, and it paints its whole area.
    ControlStyle = ControlStyle - TControlStyle{csAcceptsControls, csSetCaption} + TControlStyle{csOpaque};
    upButton_ = CreateButton();
    downButton_ = CreateButton();
    upButton_->ArrowKind = 2;
    downButton_->ArrowKind = 3;
    // The up button holds the focus until a click or key moves it.
    focusedButton_ = upButton_;
    // Null glyphs make both buttons load the resource arrows.
    SetUpGlyph(nullptr);
    SetDownGlyph(nullptr);
    // SetBounds runs AdjustSize, which places the two buttons created above.
    SetBounds(0, 0, 15, 25);
}

TAdvTimerSpeedButton* TAdvSpinButton::CreateButton() {
    auto* b = new TAdvTimerSpeedButton(this);
    // Clicks from both buttons go through BtnClick to the spin events. tbAllowTimer lets a held
    // button repeat them.
    b->OnClick = [this](TObject* Sender) { BtnClick(Sender); };
    b->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState, int, int) {
        BtnMouseDown(Sender, Button);
    };
    b->TimeBtnState << tbAllowTimer;
    b->SetParent(this);
    return b;
}

void TAdvSpinButton::AdjustSize(int& W, int& H) {
    // Nothing can be laid out until both buttons exist.
    if (!upButton_ || !downButton_) return;
    if (direction_ == spVertical) {
        // Vertical width is at least 15. For example, H = 25 gives the up button height 12 at y 0,
        // and the down button height 14 at y 11, so they overlap by one row.
        W = std::max(W, 15);
        const int half = H / 2;
        upButton_->SetBounds(0, 0, W, half);
        // The two faces share the line between them.
        downButton_->SetBounds(0, half - 1, W, H - half + 1);
    } else {
        // Horizontal width is at least 20. The down (left) arrow takes the left half and the up
        // arrow the rest; for example, W = 25 gives 12 and 13.
        W = std::max(W, 20);
        const int half = W / 2;
        downButton_->SetBounds(0, 0, half, H);
        upButton_->SetBounds(half, 0, W - half, H);
    }
}

void TAdvSpinButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // AdjustSize may widen AWidth before the base call, so the control itself takes the minimum
    // width too; the height passes unchanged.
    AdjustSize(AWidth, AHeight);
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TAdvSpinButton::SetDirection(TSpinDirection Value) {
    if (direction_ == Value) return;
    direction_ = Value;
    // Horizontal uses kinds 1 and 0, so Paint draws these buttons as scroll frames.
    upButton_->ArrowKind = Value == spVertical ? 2 : 1;
    downButton_->ArrowKind = Value == spVertical ? 3 : 0;
    // Reapplying the same bounds reruns AdjustSize for the new orientation.
    SetBounds(Left(), Top(), Width(), Height());
    upButton_->Invalidate();
    downButton_->Invalidate();
}

void TAdvSpinButton::SetUpGlyph(TBitmap* Value) { SetArrowGlyph(upButton_, Value, "AdvSpinUp"); }
void TAdvSpinButton::SetDownGlyph(TBitmap* Value) { SetArrowGlyph(downButton_, Value, "AdvSpinDown"); }

void TAdvSpinButton::SetFlat(bool Value) {
    upButton_->SetFlat(Value);
    downButton_->SetFlat(Value);
}

void TAdvSpinButton::SetTransparent(bool Value) {
    upButton_->SetTransparent(Value);
    downButton_->SetTransparent(Value);
}

void TAdvSpinButton::BtnClick(TObject* Sender) {
    // Any sender other than the up button counts as the down button.
    if (Sender == upButton_) {
        if (OnUpClick) OnUpClick(this);
    } else if (OnDownClick) {
        OnDownClick(this);
    }
}

void TAdvSpinButton::SetFocusBtn(TAdvTimerSpeedButton* Btn) {
    // With TabStop on, the focus moves only if the control can take focus, and the focus rectangle
    // is shown only while the control is focused. A TabStop control that cannot take focus keeps
    // the old button. Without TabStop, the button is only recorded.
    if (TabStop() && CanFocus() && Btn != focusedButton_) {
        if (focusedButton_) focusedButton_->TimeBtnState >> tbFocusRect;
        focusedButton_ = Btn;
        if (Focused()) {
            focusedButton_->TimeBtnState << tbFocusRect;
            Invalidate();
        }
    } else if (!TabStop()) {
        focusedButton_ = Btn;
    }
}

void TAdvSpinButton::BtnMouseDown(TObject* Sender, TMouseButton Button) {
    if (Button != mbLeft) return;
    SetFocusBtn(static_cast<TAdvTimerSpeedButton*>(Sender));
    // A click focuses FocusControl, the spin edit, in preference to the pair itself; the pair
    // takes focus only when there is no FocusControl that can be focused.
    if (FocusControl && FocusControl->TabStop() && FocusControl->CanFocus() && !FocusControl->Focused())
        FocusControl->SetFocus();
    else if (TabStop() && CanFocus() && !Focused()) SetFocus();
}

void TAdvSpinButton::KeyDown(Word& Key, TShiftState Shift) {
    switch (Key) {
    case VK_UP:
        SetFocusBtn(upButton_);
        // Up and Down click the button they name and make it the focused one. Space clicks
        // whichever button is focused.
        upButton_->Click();
        break;
    case VK_DOWN:
        SetFocusBtn(downButton_);
        downButton_->Click();
        break;
    case VK_SPACE:
        if (focusedButton_) focusedButton_->Click();
        break;
    default: break;
    }
    // Every key, stepping or not, still reaches the base handler.
    TWinControl::KeyDown(Key, Shift);
}

// ---- TAdvSpinEdit: construction and layout -----------------------------------------------------------------
TAdvSpinEdit::TAdvSpinEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
    ControlStyle = ControlStyle - TControlStyle{csSetCaption};
    // The button pair is a child of the edit. FocusControl sends the focus of a button click back
    // to the edit.
    button_ = new TAdvSpinButton(this);
    button_->FocusControl = this;
    button_->OnUpClick = [this](TObject* Sender) { UpClick(Sender); };
    button_->OnDownClick = [this](TObject* Sender) { DownClick(Sender); };
    button_->SetParent(this);
    SetText("0");
    // Because button_ now exists, this SetBounds enforces MinHeight and lays out the buttons and
    // the text rectangle.
    SetBounds(Left(), Top(), 121, 21);
}

TAdvSpinEdit::~TAdvSpinEdit() = default;

int TAdvSpinEdit::MinHeight() const {
    TCanvas c;
    const TTextMetric sys = c.TextMetrics();
    c.SetFont(Font());
    const TTextMetric own = c.TextMetrics();
    // The height is the font height plus a quarter of the smaller of the system and own font
    // heights, plus borders. For example, tmHeight 16 for both fonts and SM_CYBORDER 1 give 16 + 4
    // + 4 + 2 = 26 with a border and 22 without.
    const int i = std::min(sys.tmHeight, own.tmHeight);
    if (BorderStyle() == bsSingle) return own.tmHeight + i / 4 + 4 * GetSystemMetrics(SM_CYBORDER) + 2;
    return own.tmHeight + i / 4 + 2;
}

void TAdvSpinEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Until button_ exists, the bounds pass through unchanged and no layout runs.
    if (button_) AHeight = std::max(AHeight, MinHeight());
    TCustomMaskEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!button_) return;
    PlaceButtons();
    SetEditRect();
    UpdateLabel();
}

void TAdvSpinEdit::PlaceButtons() {
    const bool border = BorderStyle() == bsSingle;
    // Example with a border, width 121, height 21 and a ButtonWidth of 15: x = 121 - 15 - 5 + 2 =
    // 103, y = 2, height 16.
    const int b = border ? 5 : 1;
    // The edit's client area here includes its two-pixel border, so the pair moves in by that much.
    const int off = border ? 2 : 0;
    button_->SetBounds(Width() - ButtonWidth() - b + off, off, ButtonWidth(), Height() - b);
}

void TAdvSpinEdit::SetEditRect() {
    const bool border = BorderStyle() == bsSingle;
    const int off = border ? 2 : 0;
    const int cw = Width() - 2 * off, ch = Height() - 2 * off;
    // Before the button exists, ButtonWidth() gives the width to leave free.
    const int bw = button_ ? button_->Width() : ButtonWidth();
    TRect r;
    if (flat_) {
        // The flat look keeps the text 2 px from the left and 4 px from the top, 4 px from the
        // button, and 4 px above the bottom, clear of the line that Paint draws at Height() - 2.
        r = {off + 2, off + 4, off + cw - bw - 4, off + ch - 4};
    } else {
        const int m = border ? 0 : 2;
        // A borderless, non-flat edit gets a 2 px margin. The bottom runs one row past the client
        // height.
        r = {off + m, off + m, off + cw - bw - 2 - m, off + ch + 1};
    }
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TAdvSpinEdit::Nudge() {
    // Re-layout through a resize, as a change of the window's width would.
    SetWidth(Width() + 1);
    SetWidth(Width() - 1);
}

void TAdvSpinEdit::SetDirection(TSpinDirection Value) {
    if (direction_ == Value) return;
    direction_ = Value;
    button_->SetDirection(Value);
    // After the orientation changes, the pair is set back to ButtonWidth, and Nudge re-lays out
    // the edit around it.
    button_->SetWidth(ButtonWidth());
    Nudge();
}

void TAdvSpinEdit::SetSpinFlat(bool Value) {
    spinFlat_ = Value;
    button_->SetFlat(Value);
}

void TAdvSpinEdit::SetSpinTransparent(bool Value) {
    spinTransparent_ = Value;
    button_->SetTransparent(Value);
    Nudge();
}

void TAdvSpinEdit::SetFlat(bool Value) {
    flat_ = Value;
    // The flat look drops the border. PlaceButtons and SetEditRect both depend on the border
    // style, so they must follow.
    SetBorderStyle(Value ? bsNone : bsSingle);
    PlaceButtons();
    SetEditRect();
    Invalidate();
}

void TAdvSpinEdit::SetTransparent(bool Value) {
    transparent_ = Value;
    // A transparent edit stops painting its own background.
    SetPaintBackground(!Value);
    Invalidate();
}

void TAdvSpinEdit::Paint() {
    if (!flat_) return;
    // The flat line spans the formatting rectangle's width, two rows above the bottom.
    const TRect r = FormatRect();
    TCanvas* c = Canvas();
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(flatLineColor_);
    c->MoveTo(r.Left, Height() - 2);
    c->LineTo(r.Right, Height() - 2);
}

void TAdvSpinEdit::Change() {
    // A transparent edit shows the parent through the old text's place too.
    if (transparent_) Invalidate();
    TCustomMaskEdit::Change();
}

void TAdvSpinEdit::FontChanged() {
    TCustomMaskEdit::FontChanged();
    // While loading, the label takes the edit's font.
    if (EditLabel() && Loading()) label_.Font()->Assign(Font());
    if (button_) {
        SetEditRect();
        // A larger font grows the control to MinHeight; a smaller font never shrinks it.
        if (Height() < MinHeight()) SetHeight(MinHeight());
    }
}

void TAdvSpinEdit::Loaded() {
    TCustomMaskEdit::Loaded();
    // While loading, the date, time and hex setters only stored their values; now that Loading()
    // is false, they write the text. SetSpinType then reformats for the type, and SetFlat
    // reapplies the layout.
    switch (spinType_) {
    case sptDate: SetDateValue(dateValue_); break;
    case sptTime: SetTimeValue(timeValue_); break;
    case sptHex: SetHexValue(hexValue_); break;
    default: break;
    }
    SetSpinType(spinType_);
    SetFlat(flat_);
}

// ---- values ----------------------------------------------------------------------------------------------------
int TAdvSpinEdit::CheckValue(int NewValue) const {
    // Equal bounds mean no range. Reversed bounds still work: with Min 10 and Max 0, a value of 15
    // clamps to 10.
    if (MinValue == MaxValue) return NewValue;
    return std::clamp(NewValue, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
}

int TAdvSpinEdit::StepFrom(std::int64_t Value, std::int64_t Delta, bool InRange) const {
    std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (InRange && MinValue != MaxValue) {
        lo = std::min(MinValue, MaxValue);
        hi = std::max(MinValue, MaxValue);
    }
    // The sum is taken in 64 bits, so stepping past an int limit clamps instead of overflowing.
    // For example, INT_MAX + 1 gives INT_MAX. With InRange false, only the int limits apply.
    return static_cast<int>(std::clamp(Value + Delta, lo, hi));
}

int TAdvSpinEdit::Value() const {
    int v = 0;
    // Text that does not parse as an integer reads as MinValue.
    return SysUtils::TryStrToInt(Text(), v) ? v : MinValue;
}

void TAdvSpinEdit::SetValue(int Value) {
    SetText(SysUtils::IntToStr(CheckValue(Value)));
    // With the editor disabled, the whole text stays selected, ready for the next step.
    if (!editorEnabled_) SelectAll();
}

double TAdvSpinEdit::FloatValue() const {
    double v = 0;
    // Text that does not parse as a number also reads as MinValue.
    return SysUtils::TryStrToFloat(Text(), v) ? v : MinValue;
}

void TAdvSpinEdit::SetFloatValue(double Value) {
    if (MinFloatValue != MaxFloatValue)
        Value = std::clamp(Value, std::min(MinFloatValue, MaxFloatValue), std::max(MinFloatValue, MaxFloatValue));
    // A positive precision gives exactly that many decimals, without thousands separators; a
    // precision of 0 gives the general form.
    SetText(precision_ > 0 ? AdvEdit::FormatFixed(Value, precision_, false) : AdvEdit::FormatGeneral(Value));
}

TDateTime TAdvSpinEdit::DateValue() const {
    const AnsiString t = Text();
    TDateTime d;
    // Text that is no date reads as now, as an empty edit does.
    if (t != "0" && !t.empty() && SysUtils::TryStrToDate(t, d)) return d;
    return SysUtils::Now();
}

void TAdvSpinEdit::SetDateValue(TDateTime Value) {
    // The range is applied only outside loading. While loading, the value is just kept for Loaded,
    // and no text is written.
    if (!Loading() && MinDateValue != MaxDateValue)
        Value = std::clamp(static_cast<double>(Value), std::min<double>(MinDateValue, MaxDateValue),
                           std::max<double>(MinDateValue, MaxDateValue));
    dateValue_ = Value;
    if (Loading()) return;
    // The caret is kept so that repeated steps act on the same date part.
    const int ss = SelStart();
    SetText(SysUtils::DateToStr(Value));
    SetSelStart(ss);
}

TDateTime TAdvSpinEdit::TimeValue() const {
    TDateTime t;
    // Text that does not parse as a time reads as 0.0, midnight.
    return SysUtils::TryStrToTime(Text(), t) ? t : TDateTime(0.0);
}

void TAdvSpinEdit::SetTimeValue(TDateTime Value) {
    timeValue_ = Value;
    if (Loading()) return;
    const int ss = SelStart();
    SetText(SysUtils::TimeToStr(Value));
    SetSelStart(ss);
}

int TAdvSpinEdit::HexValue() const {
    const AnsiString t = Text();
    // Skips the first two characters and reads the digits in pairs as bytes. For example, "0x1A3"
    // gives 0x1A = 26, then 26 * 16 + 3 = 419. More than eight digits wrap in the unsigned sum.
    const std::string s = t.size() > 2 ? t.substr(2) : std::string();
    unsigned v = 0;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        if (i + 1 < s.size()) v = v * 256u + static_cast<unsigned>(HexDigit(s[i]) * 16 + HexDigit(s[i + 1]));
        else v = v * 16u + static_cast<unsigned>(HexDigit(s[i]));
    }
    return static_cast<int>(v);
}

void TAdvSpinEdit::SetHexValue(int Value) {
    hexValue_ = Value;
    if (Loading()) return;
    // The hex text has no minimum width. Negative values are written as the digits of their
    // unsigned form.
    SetText("0x" + SysUtils::IntToHex(static_cast<unsigned>(Value), 0));
}

void TAdvSpinEdit::SetPrecision(int Value) {
    // A negative precision counts as 0, and a float value is reformatted at once.
    precision_ = std::max(0, Value);
    if (spinType_ == sptFloat && !Loading()) SetFloatValue(FloatValue());
}

void TAdvSpinEdit::SetSpinType(TAdvSpinType AValue) {
    spinType_ = AValue;
    if (Loading()) return;
    switch (AValue) {
    // Switching type rewrites the current text in the new type's form. The date form uses the
    // stored dateValue_, or, when that is zero, the parsed text or now.
    case sptNormal: SetValue(Value()); break;
    case sptFloat: SetFloatValue(FloatValue()); break;
    case sptDate: SetDateValue(dateValue_ != 0 ? dateValue_ : DateValue()); break;
    case sptTime: SetTimeValue(timeValue_); break;
    case sptHex: SetHexValue(hexValue_); break;
    }
}

// ---- steps ------------------------------------------------------------------------------------------------------
void TAdvSpinEdit::UpClick(TObject*) { Step(1); }
void TAdvSpinEdit::DownClick(TObject*) { Step(-1); }
void TAdvSpinEdit::IncSmart() { SmartStep(1); }
void TAdvSpinEdit::DecSmart() { SmartStep(-1); }

void TAdvSpinEdit::Step(int Sign) {
    // A read-only edit only beeps.
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    // The selection is restored after the step, so the caret stays in the part being stepped.
    const int ss = SelStart(), sl = SelLength();
    const std::string text = Text();
    const std::size_t caret = static_cast<std::size_t>(ss);
    switch (spinType_) {
    case sptNormal:
        if (IncrementSmart) SmartStep(Sign);
        else SetValue(StepFrom(Value(), std::int64_t{Sign} * Increment));
        break;
    case sptFloat:
        if (IncrementSmart) SmartStep(Sign);
        else SetFloatValue(FloatValue() + Sign * IncrementFloat);
        break;
    case sptDate: {
        // Day, month and year by the part the caret stands in.
        const std::size_t p1 = NthPos(text, SysUtils::DateSeparator, 0);
        const std::size_t p2 = NthPos(text, SysUtils::DateSeparator, 1);
        const TDateTime d = DateValue();
        // The part is chosen by the separator positions, not by the date format: caret up to the
        // first separator steps days, up to the second steps months, and beyond that steps years.
        if (p1 != std::string::npos && caret <= p1) SetDateValue(static_cast<double>(d) + Sign);
        else if (p2 != std::string::npos && caret <= p2) SetDateValue(SysUtils::IncMonth(d, Sign));
        // A year from 29 February lands on the 28th in a common year.
        else SetDateValue(SysUtils::IncMonth(d, 12 * Sign));
        break;
    }
    case sptTime: {
        const std::size_t p1 = NthPos(text, SysUtils::TimeSeparator, 0);
        const std::size_t p2 = NthPos(text, SysUtils::TimeSeparator, 1);
        // A time step defaults to one second (1/86400 of a day). Caret up to the first separator
        // steps hours, and up to the second steps minutes.
        double delta = 1.0 / 86400;
        if (p1 != std::string::npos && caret <= p1) delta = 1.0 / 24;
        else if (p2 != std::string::npos && caret <= p2) delta = 1.0 / 1440;
        double t = static_cast<double>(TimeValue()) + Sign * delta;
        // A time of day wraps over midnight.
        t -= std::floor(t + 1e-9);
        if (t < 0) t = 0;
        SetTimeValue(t);
        break;
    }
    // A hexadecimal value meets its range only when the edit is left.
    case sptHex: SetHexValue(StepFrom(HexValue(), std::int64_t{Sign} * Increment, false)); break;
    }
    SetSelStart(ss);
    SetSelLength(sl);
}

// The place value of the digit before the caret sets the step size. c counts the characters right
// of the caret, and d counts the digits after the decimal separator, or is -1 without one.
void TAdvSpinEdit::SmartStep(int Sign) {
    const int ss = SelStart(), sl = SelLength();
    const std::string text = Text();
    const int n = static_cast<int>(text.size());
    const int c = n - ss;
    const std::size_t dp = text.find(SysUtils::DecimalSeparator);
    const int d = dp == std::string::npos ? -1 : n - static_cast<int>(dp + 1);
    const bool minus = text.find('-') != std::string::npos;
    // A caret at the start, or just after a minus sign, steps by the normal increment.
    if (ss == 0 || (minus && ss == 1)) {
        if (spinType_ == sptNormal) SetValue(StepFrom(Value(), std::int64_t{Sign} * Increment));
        else if (spinType_ == sptFloat) SetFloatValue(FloatValue() + Sign * IncrementFloat);
    } else if (d > c) {
        // For example, "123.45" with the caret before '5' gives c = 1 and d = 2, so the step is
        // 0.1. An integer edit with the caret among decimals does not change.
        if (spinType_ == sptFloat) SetFloatValue(FloatValue() + Sign / std::pow(10.0, d - c));
    } else {
        // For example, "123.45" with the caret after '1' gives e = 5 - 2 - 1 = 2, a step of 100;
        // "1234" with the caret at 2 gives e = 2, also 100.
        const int e = c - d - 1;
        if (spinType_ == sptNormal) {
            // Past ten digits the step is beyond any int; it stops growing there.
            std::int64_t step = 1;
            for (int i = 0; i < e && step <= std::numeric_limits<int>::max(); ++i) step *= 10;
            SetValue(StepFrom(Value(), Sign * step));
        } else if (spinType_ == sptFloat) {
            // An e below 1, as with the caret right after the separator, steps by 1.
            SetFloatValue(FloatValue() + Sign * (e < 1 ? 1.0 : std::pow(10.0, e)));
        }
    }
    SetSelStart(ss);
    SetSelLength(sl);
}

// ---- keys and focus ------------------------------------------------------------------------------------------------
void TAdvSpinEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PASTE:
    case WM_CUT:
        // Paste and cut are refused while typing is disabled or the edit is read-only.
        if (!editorEnabled_ || ReadOnly()) return;
        break;
    case WM_LBUTTONDOWN: {
        // The click that enters a spin edit without typing keeps the whole text selected.
        const bool entering = !Focused();
        TCustomMaskEdit::WndProc(Message);
        if (entering && Focused() && !editorEnabled_ && AutoSelect()) SelectAll();
        return;
    }
    case WM_KEYDOWN: {
        const Word k = Message.CharCode();
        // Codes below 33 include Back, Tab, Return, Escape and Space. For these and the stepping
        // keys, the selection is put back after the base handling, so the caret stays where it
        // was.
        const bool keep = k < 33 || k == VK_UP || k == VK_DOWN || k == VK_PRIOR || k == VK_NEXT;
        if (!keep) break;
        const int ss = SelStart(), sl = SelLength();
        TCustomMaskEdit::WndProc(Message);
        SetSelStart(ss);
        SetSelLength(sl);
        return;
    }
    default: break;
    }
    TCustomMaskEdit::WndProc(Message);
}

void TAdvSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
    // The arrows step smartly only for integer and float values with nothing selected. The page
    // keys pass to SmartStep for any type when IncrementSmart is on, but SmartStep changes only
    // integer and float values.
    const bool smartKind = spinType_ == sptNormal || spinType_ == sptFloat;
    switch (Key) {
    case VK_UP:
        if (IncrementSmart && SelLength() == 0 && smartKind) IncSmart();
        else UpClick(this);
        break;
    case VK_DOWN:
        if (IncrementSmart && SelLength() == 0 && smartKind) DecSmart();
        else DownClick(this);
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        const int sign = Key == VK_PRIOR ? 1 : -1;
        if (IncrementSmart && SelLength() == 0) SmartStep(sign);
        else if (spinType_ == sptNormal) SetValue(StepFrom(Value(), std::int64_t{sign} * IncrementPage));
        else if (spinType_ == sptFloat) SetFloatValue(FloatValue() + sign * IncrementFloatPage);
        break;
    }
    case VK_RETURN:
        if (ReturnIsTab) {
            // The Tab arrives as its own key and moves the focus on.
            PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
            // A zeroed Key keeps the Return from the base handling.
            Key = 0;
        }
        break;
    case VK_DELETE:
        // Delete is blocked while typing is disabled, or while the caret is inside the hex "0x".
        if (!editorEnabled_ || (spinType_ == sptHex && SelStart() < 2)) Key = 0;
        break;
    default: break;
    }
    if (Key) TCustomMaskEdit::KeyDown(Key, Shift);
}

bool TAdvSpinEdit::IsValidChar(char32_t& Key) {
    const bool control = Key < 32;
    const char32_t dec = static_cast<unsigned char>(SysUtils::DecimalSeparator);
    const char32_t thou = static_cast<unsigned char>(SysUtils::ThousandSeparator);
    const char32_t tsep = static_cast<unsigned char>(SysUtils::TimeSeparator);
    const char32_t dsep = static_cast<unsigned char>(SysUtils::DateSeparator);
    const std::string text = Text();
    const int caret = SelStart();
    // With typing disabled, only control characters other than Backspace and Return pass, for
    // example Escape.
    if (!editorEnabled_) return control && Key != 8 && Key != 13;
    if (spinType_ == sptHex) {
        const bool digit = (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F') || (Key >= 'a' && Key <= 'f');
        if (!digit && !(control && Key != 13)) return false;
        // The "0x" in front stays.
        if (digit || Key == 8) {
            if (caret < 2) return false;
            // For example, with "0x1F" and the caret at 2, a digit may go in after the "0x", but
            // Backspace with no selection is refused because it would delete the 'x'.
            if (Key == 8 && caret == 2 && SelLength() == 0) return false;
        }
        return true;
    }
    const bool known = Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') || Key == dec || Key == thou ||
                       Key == tsep || Key == dsep || (control && Key != 13);
    if (!known) return false;
    if (spinType_ == sptFloat && Key != 8 && Key != 13 && Key != 27) {
        // In a float edit, a typed thousands separator becomes the decimal separator.
        if (Key == thou) Key = dec;
        if (Key == dec) {
            // One decimal separator; typing over a selection that holds it may bring it back.
            const std::size_t have = text.find(static_cast<char>(dec));
            // The separator counts as replaced when it lies in the selection, from caret up to
            // caret + SelLength.
            const bool replaced = have != std::string::npos && static_cast<int>(have) >= caret &&
                                  static_cast<int>(have) < caret + SelLength();
            if (have != std::string::npos && !replaced) return false;
        }
        const std::size_t dp = text.find(static_cast<char>(dec));
        if (precision_ >= 1 && dp != std::string::npos && SelLength() == 0) {
            const int pos1 = static_cast<int>(dp) + 1;
            // Once precision digits follow the separator, typing after it stops. For example,
            // "1.25" with precision 2 and the caret at 3: pos1 = 2 and the length 4 >= 4, so the
            // key is refused.
            if (caret >= pos1 && static_cast<int>(text.size()) >= pos1 + precision_) return false;
        }
        return true;
    }
    // A time separator is accepted only in a time edit that has fewer than two; a date separator
    // is accepted only in a date edit.
    if (Key == tsep && (spinType_ != sptTime || std::count(text.begin(), text.end(), static_cast<char>(tsep)) >= 2))
        return false;
    if (Key == dsep && spinType_ != sptDate) return false;
    return true;
}

void TAdvSpinEdit::KeyPress(AnsiString& Key) {
    // A key of more than one character gets a value that IsValidChar refuses for every type.
    char32_t c = Key.size() == 1 ? static_cast<unsigned char>(Key[0]) : 0x7FFFFFFF;
    if (Key.empty()) return;
    if (!IsValidChar(c)) {
        Key.clear();
        MessageBeep(0);
        return;
    }
    // IsValidChar may have changed the character, for example a thousands separator into the
    // decimal separator, so Key is rewritten.
    if (c < 0x80) Key = std::string(1, static_cast<char>(c));
    TCustomMaskEdit::KeyPress(Key);
}

void TAdvSpinEdit::DoEnter() {
    TCustomMaskEdit::DoEnter();
    // Without typing the buttons act on the whole text, even when entered by a click.
    if (AutoSelect() && !editorEnabled_) SelectAll();
}

void TAdvSpinEdit::DoExit() {
    switch (spinType_) {
    case sptNormal: {
        const int v = Value();
        // An integer out of range is rewritten through SetValue, which clamps it.
        if (CheckValue(v) != v) SetValue(v);
        break;
    }
    case sptHex: {
        const int v = HexValue();
        // An out-of-range hex value is written back clamped, since stepping checked only the int
        // limits.
        if (CheckValue(v) != v) SetHexValue(CheckValue(v));
        break;
    }
    case sptFloat: {
        const double v = FloatValue();
        if (MinFloatValue != MaxFloatValue &&
            (v < std::min(MinFloatValue, MaxFloatValue) || v > std::max(MinFloatValue, MaxFloatValue)))
            SetFloatValue(v);
        break;
    }
    case sptDate: {
        const double v = DateValue();
        const double lo = std::min<double>(MinDateValue, MaxDateValue),
                     hi = std::max<double>(MinDateValue, MaxDateValue);
        // SetDateValue clamps a date outside the range.
        if (MinDateValue != MaxDateValue && (v < lo || v > hi)) SetDateValue(v);
        break;
    }
    case sptTime:
        // A time of day is not held to the date range: it would turn into a date.
        break;
    }
    TCustomMaskEdit::DoExit();
}

// ---- label and visibility -------------------------------------------------------------------------------------------
void TAdvSpinEdit::SetVisible(bool Value) {
    TCustomMaskEdit::SetVisible(Value);
    // The attached label shows and hides with the edit.
    label_.EditVisibleChanged(Value);
}

void TAdvSpinEdit::SetParent(TWinControl* AParent) {
    TCustomMaskEdit::SetParent(AParent);
    label_.EditParentChanged(AParent);
}
