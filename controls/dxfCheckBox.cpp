/*
 * Paints a check box from either the user's two glyphs or a strip of built-in cells, and draws it
 * on an offscreen bitmap before copying that to the screen. Clicking, double-clicking or releasing
 * Space toggles it through SetChecked. SetChecked applies the group rules of TdxfGroupControl: it
 * may refuse to uncheck, and checking a positive group calls NotifyGroup, while GroupRelease
 * clears the box without either check. Glyph size, caption and font feed CalcSize when AutoSize is
 * on, and alignment decides which side the glyph is drawn on.
 */
#include "dxfCheckBox.h"

#include <algorithm>

#include "dxfres.h"

TdxfCheckBox::TdxfCheckBox(TComponent* AOwner)
    : TdxfGroupControl(AOwner, true),
      glyphChecked_(std::make_unique<TBitmap>()),
      glyphUnChecked_(std::make_unique<TBitmap>()),
      strip_(dxfres::LoadCBBmp()),
      draw_(std::make_unique<TBitmap>()) {
    // The default size is 100 by 17, and the control takes focus by Tab.
    SetBounds(Left(), Top(), 100, 17);
    SetTabStop(true);
}

TdxfCheckBox::~TdxfCheckBox() = default;

void TdxfCheckBox::SetChecked(bool Value) {
    if (Value == checked_) return;
    // A checked member of a group stays checked unless the group may be all up.
    if (!Value && groupIndex_ != 0 && checked_ && !(groupIndex_ >= 1 && allowAllUp_)) return;
    checked_ = Value;
    Invalidate();
    // Only a positive group index notifies the group, and only when the box becomes checked, not
    // when it is cleared.
    if (groupIndex_ > 0 && checked_) NotifyGroup();
}

void TdxfCheckBox::SetAutoSize(bool Value) {
    autoSize_ = Value;
    if (Value) CalcSize();
}

void TdxfCheckBox::SetAlignment(TAlignment Value) {
    // Any value other than left justify, including centre, is stored as right justify.
    alignment_ = Value == taLeftJustify ? taLeftJustify : taRightJustify;
    Invalidate();
}

void TdxfCheckBox::SetGlyphChecked(TBitmap* Value) {
    glyphChecked_->Assign(Value);
    if (autoSize_) CalcSize();
    Invalidate();
}

void TdxfCheckBox::SetGlyphUnChecked(TBitmap* Value) {
    glyphUnChecked_->Assign(Value);
    if (autoSize_) CalcSize();
    Invalidate();
}

void TdxfCheckBox::SetStyle(int Value) {
    style_ = std::clamp(Value, 1, dxfres::StyleCount(*strip_));
    Invalidate();
}

void TdxfCheckBox::Click() {
    SetChecked(!checked_);
    // The base Click, and so OnClick, runs even when SetChecked refused the change.
    TCustomControl::Click();
    if (CanFocus()) SetFocus();
}

void TdxfCheckBox::GroupRelease() {
    // Sets the state directly, skipping the group test and NotifyGroup, and raises no click.
    checked_ = false;
    Invalidate();
}

// A glyph that is empty counts as a square cell the height of the strip. For example, with a strip
// 13 high, a 16x12 checked glyph and no unchecked glyph, the box is 16 by 13.
TSize TdxfCheckBox::GlyphBox() const {
    const int strip = strip_->Height();
    const int h1 = glyphChecked_->Empty() ? strip : glyphChecked_->Height();
    const int h2 = glyphUnChecked_->Empty() ? strip : glyphUnChecked_->Height();
    const int w1 = glyphChecked_->Empty() ? strip : glyphChecked_->Width();
    const int w2 = glyphUnChecked_->Empty() ? strip : glyphUnChecked_->Width();
    return {std::max(w1, w2), std::max(h1, h2)};
}

void TdxfCheckBox::CalcSize() {
    const TSize g = GlyphBox();
    TBitmap measure;
    measure.Canvas()->SetFont(Font());
    // A scratch bitmap canvas measures the text. The height is the larger of the glyph and the
    // text height plus 2, and the width is the caption, the glyph and 4 pixels; a caption 40 wide
    // with a 13-pixel glyph gives a width of 57.
    const int h = std::max(g.cy, measure.Canvas()->TextHeight("Wg") + 2);
    const int w = measure.Canvas()->TextWidth(Caption()) + g.cx + 2 + 2;
    SetBounds(Left(), Top(), w, h);
}

void TdxfCheckBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    // A double click counts as one more click, so two quick clicks toggle twice and the message is
    // not passed on.
    case WM_LBUTTONDBLCLK: Click(); return;
    case WM_KEYUP:
        // Space toggles on key up, and the message still goes on to the base handler.
        if (Message.WParam == VK_SPACE) Click();
        break;
    // Background erasing is skipped because Paint covers the whole control from its buffer.
    case WM_ERASEBKGND: Message.Result = 1; return;
    default: break;
    }
    TdxfGroupControl::WndProc(Message);
    // This runs after the base handler, so the new font or caption is already in place when the
    // size is recomputed.
    switch (Message.Msg) {
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        if (autoSize_) CalcSize();
        Invalidate();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED: Invalidate(); break;
    default: break;
    }
}

// Cell is 0 for unchecked, 1 for checked, 2 for unchecked disabled and 3 for checked disabled, as
// Paint passes them.
void TdxfCheckBox::DrawImage(TCanvas* Canvas, const TRect& R, int Cell, TBitmap* Own) {
    TBitmap glyph;
    if (Own && !Own->Empty()) {
        glyph.Assign(Own);
    } else {
        TBitmap* strip = strip_.get();
        const int cell = strip->Height();
        if (cell <= 0) return;
        glyph.SetSize(cell, cell);
        // Each style takes four square cells in the strip. With 13-pixel cells, style 2 and Cell
        // 1, the source starts at 13 × 5 = 65.
        const int x = cell * ((style_ - 1) * 4 + Cell);
        glyph.Canvas()->CopyRect({0, 0, cell, cell}, strip->Canvas(), {x, 0, x + cell, cell});
    }
    // The glyph's transparent colour shows the brush of the target instead.
    glyph.SetTransparent(true);
    // The glyph is centred in R, and R is filled with the canvas's current brush before the glyph
    // is drawn.
    const int gx = R.Left + (R.Width() - glyph.Width()) / 2, gy = R.Top + (R.Height() - glyph.Height()) / 2;
    Canvas->FillRect(R);
    Canvas->Draw(gx, gy, &glyph);
}

void TdxfCheckBox::Paint() {
    TBitmap* draw = draw_.get();
    dxfres::GrowSurface(*draw, Width(), Height());
    TCanvas* C = draw->Canvas();
    const int W = Width(), H = Height();
    C->Brush()->SetColor(Color());
    C->FillRect({0, 0, W, H});

    const TSize g = GlyphBox();
    const int top = (H - g.cy) / 2;
    // Right justify puts the glyph at the left edge with the text after it; left justify puts the
    // glyph at the right edge.
    const TRect box =
        alignment_ == taRightJustify ? TRect{0, top, g.cx, top + g.cy} : TRect{W - g.cx, top, W, top + g.cy};
    if (checked_) DrawImage(C, box, Enabled() ? 1 : 3, glyphChecked_.get());
    else DrawImage(C, box, Enabled() ? 0 : 2, glyphUnChecked_.get());

    C->SetFont(Font());
    const AnsiString text = Caption();
    const int th = C->TextHeight("Wg"), tw = C->TextWidth(text);
    // The text rectangle starts 2 pixels past the glyph, or at the left edge and capped short of
    // the glyph. It is then clipped to the control and inset by one pixel for drawing.
    TRect r = alignment_ == taRightJustify ? TRect{g.cx + 2, (H - th) / 2, g.cx + 2 + tw + 2, (H - th) / 2 + th}
                                           : TRect{0, (H - th) / 2, std::min(tw + 2, W - g.cx - 2), (H - th) / 2 + th};
    r = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, W), std::min(r.Bottom, H)};
    TRect textRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    C->Brush()->SetStyle(bsClear);
    if (Enabled()) {
        C->DrawText(text, textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    } else {
        // Disabled text is drawn twice: first in white one pixel down and right, then in grey on
        // top, which gives an engraved look.
        TRect engraved{textRect.Left + 1, textRect.Top + 1, textRect.Right + 1, textRect.Bottom + 1};
        C->Font()->SetColor(clWhite);
        C->DrawText(text, engraved, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        C->Font()->SetColor(clGray);
        C->DrawText(text, textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    C->Brush()->SetStyle(bsSolid);
    // The focus rectangle uses the text rectangle before the inset, and it is drawn only when
    // there is a caption.
    if (Focused() && !text.empty()) C->DrawFocusRect(r);
    Canvas()->CopyRect({0, 0, W, H}, C, {0, 0, W, H});
}
