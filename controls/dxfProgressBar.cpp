/*
 * Draws a progress bar off screen and copies it to the control in one step. FilledRect maps
 * Position in Min..Max onto the inner rectangle, growing right or up, and DrawBar fills that part
 * as a solid bar, a gradient, blocks or glyph tiles, with the text from BarText centred on top. A
 * position change repaints only the strip between the old and new edges plus the text area, so
 * PositionStrip and TextRect must cover everything a step can change. Most setters repaint only
 * when the value changes and the current style uses it.
 */
#include "dxfProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "PartialPaint.h"

TdxfProgressBar::TdxfProgressBar(TComponent* AOwner) : TCustomControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
    SetBounds(Left(), Top(), 150, 16);
}

TdxfProgressBar::~TdxfProgressBar() = default;

// ---- setters --------------------------------------------------------------------------------------------
void TdxfProgressBar::SetBarBevelOuter(TdxfBevelOuter Value) {
    if (Value == barBevelOuter_) return;
    barBevelOuter_ = Value;
    Invalidate();
}

void TdxfProgressBar::SetBevelOuter(TdxfBevelOuter Value) {
    if (Value == bevelOuter_) return;
    bevelOuter_ = Value;
    Invalidate();
}

void TdxfProgressBar::SetOrientation(TdxfPBOrientation Value) {
    if (Value == orientation_) return;
    orientation_ = Value;
    Invalidate();
}

void TdxfProgressBar::SetMax(int Value) {
    // Min never exceeds Max: a Max below Min or a Min above Max is dropped, not swapped. Position
    // is not clamped; FilledRect and the painting handle values outside the range.
    if (Value == max_ || Value < min_) return;
    max_ = Value;
    Invalidate();
}

void TdxfProgressBar::SetMin(int Value) {
    if (Value == min_ || Value > max_) return;
    min_ = Value;
    Invalidate();
}

void TdxfProgressBar::SetPosition(int Value) {
    if (Value == position_) return;
    const int old = position_;
    position_ = Value;
    // Only the strip between the old and new fill edges is repainted, plus the text area when text
    // shows.
    InvalidatePosition(old);
    if (showText_) invalidateText();
}

void TdxfProgressBar::SetShowText(bool Value) {
    if (Value == showText_) return;
    showText_ = Value;
    Invalidate();
}

void TdxfProgressBar::SetShowTextStyle(TdxfShowTextStyle Value) {
    if (Value == showTextStyle_) return;
    showTextStyle_ = Value;
    if (showText_) Invalidate();
}

void TdxfProgressBar::SetBeginColor(TColor Value) {
    if (Value == beginColor_) return;
    beginColor_ = Value;
    // The pictures style uses no colours.
    if (style_ != sPictures) Invalidate();
}

void TdxfProgressBar::SetEndColor(TColor Value) {
    if (Value == endColor_) return;
    endColor_ = Value;
    // Only the gradient styles use the end colour.
    if (style_ == sExSolid || style_ == sExRectangles) Invalidate();
}

void TdxfProgressBar::SetStyle(TdxfPBStyle Value) {
    if (Value == style_) return;
    style_ = Value;
    Invalidate();
}

void TdxfProgressBar::SetGlyph(TBitmap* Value) {
    glyph_->Assign(Value);
    if (!glyph_->Empty()) {
        // The bar's thickness follows the glyph: its extent plus 2 pixels of bevel on each side.
        if (orientation_ == orVertical) SetWidth(glyph_->Width() + 4);
        else SetHeight(glyph_->Height() + 4);
        glyph_->SetTransparent(transparentGlyph_);
    }
    if (style_ == sPictures) Invalidate();
}

void TdxfProgressBar::SetTransparentGlyph(bool Value) {
    transparentGlyph_ = Value;
    glyph_->SetTransparent(Value);
    Invalidate();
}

void TdxfProgressBar::StepIt() {
    if (step_ != 0) SetPosition(position_ + step_);
}

void TdxfProgressBar::StepBy(int Delta) {
    if (Delta != 0) SetPosition(position_ + Delta);
}

void TdxfProgressBar::Loaded() {
    TCustomControl::Loaded();
    // Transparency is set again once all properties are loaded.
    if (!glyph_->Empty()) glyph_->SetTransparent(transparentGlyph_);
    Invalidate();
}

// ---- geometry --------------------------------------------------------------------------------------------
TRect TdxfProgressBar::InnerRect() const {
    TRect r = ClientRect();
    // Any outer bevel takes 2 pixels off each side.
    if (bevelOuter_ != bvNone) r = {r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
    return r;
}

TRect TdxfProgressBar::FilledRect(int APosition) const {
    const TRect in = InnerRect();
    // 64-bit arithmetic keeps Max - Min and done * extent from overflowing at extreme limits; e.g.
    // Min 0, Max 100, Position 25 with inner left 2 and width 146 end the fill at 2 + 25 * 146 /
    // 100 = 38. Positions past Max are clamped to the inner edge.
    const long long range = static_cast<long long>(max_) - min_;
    // The fill counts from Min; an empty range shows an empty bar.
    if (range <= 0 || APosition <= min_) return {in.Left, in.Top, in.Left, in.Top};
    const long long done = static_cast<long long>(APosition) - min_;
    if (orientation_ == orHorizontal) {
        const long long right = in.Left + done * in.Width() / range;
        return {in.Left, in.Top, static_cast<int>(std::min<long long>(right, in.Right)), in.Bottom};
    }
    // Vertical bars fill upwards from the inner bottom.
    const long long top = in.Bottom - done * in.Height() / range;
    return {in.Left, static_cast<int>(std::max<long long>(top, in.Top)), in.Right, in.Bottom};
}

int TdxfProgressBar::BlockSize() const {
    const TRect in = InnerRect();
    if (style_ == sPictures) return orientation_ == orHorizontal ? glyph_->Width() : glyph_->Height();
    const int across = orientation_ == orHorizontal ? in.Height() : in.Width();
    // Blocks are two thirds of the bar's thickness, rounded, plus 2 for the gap; an inner height
    // of 12 gives 10.
    return static_cast<int>(std::nearbyint(across * 2.0 / 3.0)) + 2;
}

TRect TdxfProgressBar::PositionStrip(int OldPosition) const {
    const TRect a = FilledRect(OldPosition), b = FilledRect(position_);
    const TRect client = ClientRect();
    const bool blocks = style_ == sRectangles || style_ == sExRectangles || style_ == sPictures;
    // Block styles draw only whole blocks behind the edge, so a step can change a block a whole
    // BlockSize away; the 2 extra pixels cover the gap and the bevel.
    const int widen = 2 + (blocks ? std::max(0, BlockSize()) : 0);
    if (orientation_ == orHorizontal) {
        const int e1 = a.Right, e2 = b.Right;
        // Equal edges mean the fill did not move, and the empty rectangle makes InvalidatePosition
        // skip the repaint.
        if (e1 == e2) return {};
        return {std::min(e1, e2) - widen, client.Top, std::max(e1, e2) + widen, client.Bottom};
    }
    const int e1 = a.Top, e2 = b.Top;
    if (e1 == e2) return {};
    return {client.Left, std::min(e1, e2) - widen, client.Right, std::max(e1, e2) + widen};
}

AnsiString TdxfProgressBar::BarText() const {
    if (showTextStyle_ == stsPosition) return SysUtils::IntToStr(position_);
    const long long range = static_cast<long long>(max_) - min_;
    // Rounded half to even: Min 0, Max 200, Position 51 gives 25.5 and so 26 %, while Position 49
    // gives 24.5 and so 24 %. An empty or inverted range shows 0 %.
    const long long percent = range <= 0 ? 0
                                         : std::llround(std::nearbyint((static_cast<double>(position_) - min_) * 100.0 /
                                                                       static_cast<double>(range)));
    return SysUtils::IntToStr(percent) + " %";
}

TRect TdxfProgressBar::TextRect() const {
    TBitmap measure;
    TCanvas* c = measure.Canvas();
    c->SetFont(Font());
    // Sized for the widest expected text, so the area invalidated on each step holds any value;
    // vertical text swaps the two extents because it is turned.
    const AnsiString widest = showTextStyle_ == stsPercent ? AnsiString("100 %") : SysUtils::IntToStr(max_);
    int tw = c->TextWidth(widest), th = c->TextHeight(widest);
    if (orientation_ == orVertical) std::swap(tw, th);
    const int x = (Width() - tw) / 2, y = (Height() - th) / 2;
    return {x, y, x + tw, y + th};
}

void TdxfProgressBar::InvalidatePosition(int OldPosition) {
    const TRect strip = PositionStrip(OldPosition);
    if (!strip.IsEmpty()) PartialPaint::InvalidateRect(this, strip);
}

void TdxfProgressBar::invalidateText() { PartialPaint::InvalidateRect(this, TextRect()); }

// ---- painting --------------------------------------------------------------------------------------------
TColor TdxfProgressBar::GradientColor(int Offset, int Span) const {
    // Converted so that system colours can be split into channels.
    const TColor b = Graphics::ColorToRGB(beginColor_), e = Graphics::ColorToRGB(endColor_);
    if (Span <= 0) return b;
    auto channel = [&](int cb, int ce) {
        // Each channel goes Offset / Span of the way from begin to end, rounded; a Span of 0 or
        // less gives the begin colour.
        return static_cast<int>(std::nearbyint(cb + (ce - cb) * static_cast<double>(Offset) / Span));
    };
    return RGB(channel(GetRValue(b), GetRValue(e)), channel(GetGValue(b), GetGValue(e)),
               channel(GetBValue(b), GetBValue(e)));
}

void TdxfProgressBar::BarBevel(TCanvas* C, TRect R) {
    // bvNone draws no bevel on the bar.
    if (barBevelOuter_ == bvLowered) ExtCtrls::Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    else if (barBevelOuter_ == bvRaised) ExtCtrls::Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
}

void TdxfProgressBar::DrawBar(TCanvas* C, const TRect& in) {
    const TRect fill = FilledRect(position_);
    if (fill.IsEmpty()) return;
    const bool horizontal = orientation_ == orHorizontal;
    auto block = [&](const TRect& r, TColor color, bool bevel) {
        C->Brush()->SetColor(color);
        C->FillRect(r);
        if (bevel) BarBevel(C, r);
    };
    switch (style_) {
    case sSolid: block(fill, beginColor_, true); break;
    // The gradient spans the whole inner width or height, not just the fill, so each column keeps
    // its colour as the bar grows; vertical bars start from the bottom.
    case sExSolid:
        if (horizontal) {
            for (int x = fill.Left; x < fill.Right; ++x)
                block({x, fill.Top, x + 1, fill.Bottom}, GradientColor(x - in.Left, in.Width()), false);
        } else {
            for (int y = fill.Bottom - 1; y >= fill.Top; --y)
                block({fill.Left, y, fill.Right, y + 1}, GradientColor(in.Bottom - y, in.Height()), false);
        }
        BarBevel(C, fill);
        break;
    case sRectangles:
    case sExRectangles: {
        const int b = BlockSize();
        const bool ex = style_ == sExRectangles;
        if (horizontal) {
            int last = fill.Left;
            for (int x = fill.Left + 1; x <= fill.Right; ++x) {
                // A block is drawn each time x reaches a multiple of the block size from the inner
                // left, over the preceding b pixels less a 2-pixel gap; e.g. b 10, inner left 2
                // and fill right 38 give blocks 2..10, 12..20 and 22..30, with last at 32.
                if ((x - in.Left) % b != 0) continue;
                block({x - b, fill.Top, x - 2, fill.Bottom},
                      ex ? GradientColor(x - b - in.Left, in.Width()) : beginColor_, true);
                last = x;
            }
            // A partial block after the last whole one shows only once Position reaches Max,
            // filling to the end.
            if (position_ >= max_ && last < fill.Right)
                block({last, fill.Top, fill.Right, fill.Bottom},
                      ex ? GradientColor(last - in.Left, in.Width()) : beginColor_, true);
        } else {
            int last = fill.Bottom;
            for (int y = fill.Bottom - 1; y >= fill.Top; --y) {
                // The vertical bar mirrors this, counting blocks up from the inner bottom.
                if ((in.Bottom - y) % b != 0) continue;
                block({fill.Left, y + 2, fill.Right, y + b},
                      ex ? GradientColor(in.Bottom - (y + b), in.Height()) : beginColor_, true);
                last = y;
            }
            if (position_ >= max_ && last > fill.Top)
                block({fill.Left, fill.Top, fill.Right, last},
                      ex ? GradientColor(in.Bottom - last, in.Height()) : beginColor_, true);
        }
        break;
    }
    case sPictures: {
        // An empty glyph draws nothing.
        if (glyph_->Width() <= 0 || glyph_->Height() <= 0) break;
        const int b = BlockSize();
        // The clip keeps tiles from spilling over the bevel.
        C->IntersectClipRect(in);
        if (horizontal) {
            int last = -1;
            for (int x = fill.Left + 1; x <= fill.Right; ++x) {
                if ((x - in.Left) % b != 0) continue;
                C->Draw(x - b, fill.Top, glyph_.get());
                last = x;
            }
            // At exactly Max one more tile goes after the last whole one, and the clip cuts it at
            // the inner edge.
            if (position_ == max_ && last >= 0) C->Draw(last, fill.Top, glyph_.get());
        } else {
            int last = -1;
            for (int y = fill.Bottom - 1; y >= fill.Top; --y) {
                if ((in.Bottom - y) % b != 0) continue;
                C->Draw(in.Left, y, glyph_.get());
                last = y;
            }
            if (position_ == max_ && last >= 0) C->Draw(in.Left, last - b, glyph_.get());
        }
        C->ResetClip();
        break;
    }
    }
}

void TdxfProgressBar::Paint() {
    // A fresh bitmap each paint; the whole control is composed in it and drawn with one Draw.
    TBitmap bmp;
    bmp.SetSize(Width(), Height());
    TCanvas* C = bmp.Canvas();
    TRect r = ClientRect();
    C->Brush()->SetColor(Color());
    C->FillRect(r);
    if (bevelOuter_ == bvLowered) ExtCtrls::Frame3D(C, r, clBtnShadow, clBtnHighlight, 1);
    else if (bevelOuter_ == bvRaised) ExtCtrls::Frame3D(C, r, clBtnHighlight, clBtnShadow, 1);
    DrawBar(C, InnerRect());

    if (showText_) {
        const AnsiString text = BarText();
        C->SetFont(Font());
        C->Brush()->SetStyle(bsClear);
        const int tw = C->TextWidth(text), th = C->TextHeight(text);
        if (orientation_ == orHorizontal) {
            C->TextOut((Width() - tw) / 2, (Height() - th) / 2, text);
        } else {
            // Turning needs an outline font.
            if (!C->Font()->IsTrueType()) C->Font()->SetName("Arial");
            C->Font()->SetOrientation(2700);
            // Turned 270 degrees, the text reads downwards and lies to the left of its origin, so
            // adding th centres it across the bar.
            C->TextOut((Width() - th) / 2 + th, (Height() - tw) / 2, text);
        }
    }
    Canvas()->Draw(0, 0, &bmp);
}
