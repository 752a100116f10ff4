/*
 * Paints a frame with a caption set into it at one of twelve places, the caption optionally
 * doubled by an offset shadow. CaptionLayout measures the caption with the same font preparation
 * Paint uses and widens it by the shadow offset. It then picks the frame rectangle, moved in by
 * half a text height on the caption's side so the line runs through the text, and the caption's
 * rectangle and origin. Paint draws the frame, then the caption over it with a solid brush so the
 * frame line is hidden behind the text. Every setter repaints only when the value changes.
 */
#include "dxfGroupBox.h"

TdxfGroupBox::TdxfGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle << csAcceptsControls;
    SetBounds(Left(), Top(), 185, 105);
}

void TdxfGroupBox::SetAlignment(TdxfGBAlignment Value) {
    if (Value == alignment_) return;
    alignment_ = Value;
    Invalidate();
}

void TdxfGroupBox::SetShadowColor(TColor Value) {
    if (Value == shadowColor_) return;
    shadowColor_ = Value;
    Invalidate();
}

void TdxfGroupBox::SetShadowSize(int Value) {
    if (Value == shadowSize_) return;
    shadowSize_ = Value;
    Invalidate();
}

void TdxfGroupBox::SetShadowPos(TdxfShadowPos Value) {
    if (Value == shadowPos_) return;
    shadowPos_ = Value;
    Invalidate();
}

void TdxfGroupBox::SetCtl3D(bool Value) {
    if (Value == ctl3D_) return;
    ctl3D_ = Value;
    Invalidate();
}

void TdxfGroupBox::WndProc(TMessage& Message) {
    // Caption, font and enabled changes all alter what CaptionLayout and Paint produce, so the
    // whole box is repainted after the base handles them.
    TCustomControl::WndProc(Message);
    if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_FONTCHANGED || Message.Msg == CM_ENABLEDCHANGED)
        Invalidate();
}

void TdxfGroupBox::PrepareFont(TCanvas* C) const {
    C->SetFont(Font());
    // Only outline fonts turn; the sides fall back to one.
    if (Side() && !C->Font()->IsTrueType()) C->Font()->SetName("Arial");
}

TdxfGroupBox::Layout TdxfGroupBox::CaptionLayout() {
    TBitmap measure;
    TCanvas* C = measure.Canvas();
    PrepareFont(C);
    const AnsiString text = Caption();
    // Side captions are measured with "Wg" to take in ascent and descent, since their height runs
    // across the turned text; top and bottom ones use "0".
    int h = Side() ? C->TextHeight("Wg") : C->TextHeight("0");
    int w = C->TextWidth(text);

    Layout L;
    // The shadow widens the caption only along the axes it moves in; e.g. shadow size 2 at spRight
    // adds 2 to the width and nothing to the height.
    if (shadowSize_ > 0) {
        switch (shadowPos_) {
        case spTopLeft:
        case spTopRight:
        case spBottomRight:
        case spBottomLeft: L.dx = L.dy = shadowSize_; break;
        case spRight:
        case spLeft: L.dx = shadowSize_; break;
        case spTop:
        case spBottom: L.dy = shadowSize_; break;
        }
    }
    w += L.dx;
    h += L.dy;

    // half puts the frame's edge through the caption's middle: a 16-pixel caption gives half = 7,
    // so a top caption's frame starts at y = 7.
    const int W = Width(), H = Height(), half = h / 2 - 1;
    switch (alignment_) {
    case alTopLeft:
    case alTopCenter:
    case alTopRight: L.frame = {0, half, W, H}; break;
    case alBottomLeft:
    case alBottomCenter:
    case alBottomRight: L.frame = {0, 0, W, H - half}; break;
    case alLeftTop:
    case alLeftCenter:
    case alLeftBottom: L.frame = {half, 0, W, H}; break;
    default: L.frame = {0, 0, W - half, H}; break;
    }

    // cy centres the caption's length along the height, because side captions are turned and their
    // text width runs vertically.
    const int cx = (W - w) / 2, cy = (H - w) / 2;
    switch (alignment_) {
    case alTopLeft:
        // Top and bottom captions sit 8 pixels in from the corner, with the origin at the text
        // rectangle's top left.
        L.text = {8, 0, w + 8, h};
        L.origin = {8, 0};
        break;
    case alTopCenter:
        L.text = {cx, 0, cx + w, h};
        L.origin = {cx, 0};
        break;
    case alTopRight:
        L.text = {W - w - 8, 0, W - 8, h};
        L.origin = {W - w - 8, 0};
        break;
    case alBottomLeft:
        L.text = {8, H - h, w + 8, H};
        L.origin = {8, H - h};
        break;
    case alBottomCenter:
        L.text = {cx, H - h, cx + w, H};
        L.origin = {cx, H - h};
        break;
    case alBottomRight:
        L.text = {W - w - 8, H - h, W - 8, H};
        L.origin = {W - w - 8, H - h};
        break;
    // Left captions are turned 90 degrees and read upwards, so their origin is the bottom of the
    // text rectangle; right captions read downwards from an origin at the right edge, with the
    // text lying to its left.
    case alLeftTop:
        L.text = {0, 8, h, w + 8};
        L.origin = {0, w + 8};
        break;
    case alLeftCenter:
        L.text = {0, cy, h, cy + w};
        L.origin = {0, cy + w};
        break;
    case alLeftBottom:
        L.text = {0, H - w - 8, h, H - 8};
        L.origin = {0, H - 8};
        break;
    case alRightTop:
        L.text = {W - h, 8, W, w + 8};
        L.origin = {W, 8};
        break;
    case alRightCenter:
        L.text = {W - h, cy, W, cy + w};
        L.origin = {W, cy};
        break;
    case alRightBottom:
        L.text = {W - h, H - w - 8, W, H - 8};
        L.origin = {W, H - w - 8};
        break;
    }
    return L;
}

void TdxfGroupBox::Paint() {
    TCanvas* C = Canvas();
    const Layout L = CaptionLayout();
    PrepareFont(C);

    C->Brush()->SetStyle(bsSolid);
    // The etched look: a highlight frame one pixel down and right, then a shadow frame one pixel
    // up and left drawn over it.
    if (ctl3D_) {
        C->Brush()->SetColor(clBtnHighlight);
        C->FrameRect({L.frame.Left + 1, L.frame.Top + 1, L.frame.Right, L.frame.Bottom});
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect({L.frame.Left, L.frame.Top, L.frame.Right - 1, L.frame.Bottom - 1});
    } else {
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect(L.frame);
    }

    const AnsiString text = Caption();
    if (text.empty()) return;
    // Values from alLeftTop on are side captions; the orientation is in tenths of a degree, 900
    // for the left side and 2700 for the right.
    if (alignment_ >= alLeftTop) C->Font()->SetOrientation(alignment_ <= alLeftBottom ? 900 : 2700);
    // With the solid brush in the box colour, TextRect fills the caption's rectangle and so hides
    // the frame line under it.
    C->Brush()->SetColor(Color());
    const TPoint O = L.origin;
    if (shadowSize_ < 1) {
        C->TextRect(L.text, O.X, O.Y, text);
        return;
    }
    // S is where the shadow copy goes and T where the text goes; whichever is moved by the offset
    // decides the side the shadow shows on, e.g. spTopLeft moves the text down and right, leaving
    // the shadow above and left.
    TPoint S = O, T = O;
    switch (shadowPos_) {
    case spTopLeft: T = {O.X + L.dx, O.Y + L.dy}; break;
    case spTop: T = {O.X, O.Y + L.dy}; break;
    case spTopRight:
        S = {O.X + L.dx, O.Y};
        T = {O.X, O.Y + L.dy};
        break;
    case spRight: S = {O.X + L.dx, O.Y}; break;
    case spBottomRight:
    case spBottom: S = {O.X + L.dx, O.Y + L.dy}; break;
    case spBottomLeft:
        S = {O.X, O.Y + L.dy};
        T = {O.X + L.dx, O.Y};
        break;
    case spLeft: T = {O.X + L.dx, O.Y}; break;
    }
    const TColor fontColor = C->Font()->Color();
    C->Font()->SetColor(shadowColor_);
    C->TextRect(L.text, S.X, S.Y, text);
    C->Font()->SetColor(fontColor);
    // The clear brush keeps the second pass from wiping out the shadow just drawn.
    C->Brush()->SetStyle(bsClear);
    C->TextRect(L.text, T.X, T.Y, text);
    C->Brush()->SetStyle(bsSolid);
}
