/*
 * Draws a button whose window region follows the glyph's non-background pixels and whose looks are
 * prepared once into bitmaps. SetRegion, reached from Loaded, SetGlyph and SetVisible, builds the
 * region from the glyph and then calls PaintToBitmap. PaintToBitmap lists the background pixels
 * next to the glyph with CreateShape and paints the normal, pressed, hover (flat style only) and
 * disabled bitmaps through PaintState. regionReady_ marks that the first build has happened, and
 * style and dither changes repaint the bitmaps only after it. Paint merely copies one cached
 * bitmap, chosen from the enabled, pressed and hover state that WndProc keeps up to date.
 */
#include "PictureButton.h"

#include "WinRegion.h"

// Each setter and Assign notify OnChange, which the owning button uses to repaint its cached
// looks.
void TdxfDither::SetStyle(TdxfDitherStyle Value) {
    style_ = Value;
    if (OnChange) OnChange(this);
}

void TdxfDither::SetColor(TColor Value) {
    color_ = Value;
    if (OnChange) OnChange(this);
}

// Copies both fields straight from another dither and notifies once; any other source goes to the
// base class.
void TdxfDither::Assign(TPersistent* Source) {
    if (auto* d = dynamic_cast<TdxfDither*>(Source)) {
        style_ = d->style_;
        color_ = d->color_;
        if (OnChange) OnChange(this);
        return;
    }
    TPersistent::Assign(Source);
}

TdxfPictureButton::TdxfPictureButton(TComponent* AOwner)
    : TdxfGroupButton(AOwner),
      glyph_(std::make_unique<TBitmap>()),
      normal_(std::make_unique<TBitmap>()),
      downBmp_(std::make_unique<TBitmap>()),
      hover_(std::make_unique<TBitmap>()),
      disabled_(std::make_unique<TBitmap>()),
      dither_(std::make_unique<TdxfDither>()) {
    // A glyph-less button starts at 40 by 40; SetGlyph later resizes it to the picture plus two
    // pixels.
    SetBounds(Left(), Top(), 40, 40);
    SetParentColor(true);
    glyph_->SetTransparent(true);
    // Before the region exists there are no looks to repaint, so a dither change then only
    // invalidates.
    dither_->OnChange = [this](TObject*) {
        if (regionReady_) PaintToBitmap();
        Invalidate();
    };
}

// Gives the window back its full rectangle before the button goes.
TdxfPictureButton::~TdxfPictureButton() { SetWindowRgn(this, nullptr, false); }

void TdxfPictureButton::Loaded() {
    TCustomControl::Loaded();
    // The shape can only be built once streamed properties such as the glyph and visibility are
    // in; this also first fills the cached looks.
    SetRegion();
    Invalidate();
}

void TdxfPictureButton::SetGlyph(TBitmap* Value) {
    glyph_->Assign(Value);
    glyph_->SetTransparent(true);
    // An empty glyph keeps the current region and size; a non-empty one rebuilds both, e.g. a 32
    // by 24 picture gives a 34 by 26 button.
    if (!glyph_->Empty()) {
        SetRegion();
        SetBounds(Left(), Top(), glyph_->Width() + 2, glyph_->Height() + 2);
    }
    Invalidate();
}

// Stored apart from the control's own visibility: the window stays, and SetRegion gives it an
// empty shape while hidden outside the designer.
void TdxfPictureButton::SetVisible(bool Value) {
    ownVisible_ = Value;
    if (regionReady_) SetRegion();
    Invalidate();
}

void TdxfPictureButton::SetStyle(TdxfButtonStyle Value) {
    style_ = Value;
    if (regionReady_) PaintToBitmap();
    Invalidate();
}

void TdxfPictureButton::SetDither(TdxfDither* Value) { dither_->Assign(Value); }

// Disabled buttons swallow clicks here, whatever message produced them.
void TdxfPictureButton::Click() {
    if (Enabled()) TCustomControl::Click();
}

// Outside the picture counts as different from the background, so pixels along the bitmap's edges
// see glyph beyond them.
bool TdxfPictureButton::Differs(int X, int Y) {
    if (X < 0 || Y < 0 || X >= glyph_->Width() || Y >= glyph_->Height()) return true;
    return glyph_->Canvas()->Pixels(X, Y) != transparentColor_;
}

void TdxfPictureButton::SetRegion() {
    if ((!ownVisible_ && !HasState(csDesigning)) || glyph_->Empty()) {
        // A rectangle with no area: the window shows and receives nothing. The cached looks are
        // left as they were.
        SetWindowRgn(this, CreateEllipticRgn(-1, -1, -1, -1), true);
        regionReady_ = true;
        return;
    }
    // The top-left pixel names the background, for the shape as for drawing the picture.
    transparentColor_ = glyph_->Canvas()->Pixels(0, 0);
    glyph_->SetTransparentColor(transparentColor_);
    const int gw = glyph_->Width(), gh = glyph_->Height();
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    auto add = [rgn](const std::vector<TPoint>& poly) {
        HRGN part = CreatePolygonRgn(poly);
        UnionRgn(rgn, part);
        DeleteRgn(part);
    };
    // Each horizontal run of glyph pixels adds a four-cornered piece; e.g. pixels 3 to 5 of row 10
    // end the run at x = 6 and give corners (2,9) and (7,12).
    int topRow = -1;
    for (int y = 0; y < gh; ++y) {
        int start = -1;
        for (int x = 0; x <= gw; ++x) {
            // A run reaching the right edge ends there: its pixels belong to the picture too.
            const bool glyph = x < gw && Differs(x, y);
            if (start < 0 && glyph) {
                start = x - 1;
            } else if (start >= 0 && !glyph) {
                // topRow remembers the first row holding any glyph pixel, for the pass below.
                if (topRow < 0) topRow = y;
                add({{start, y - 1}, {x + 1, y - 1}, {x + 1, y + 2}, {start, y + 2}});
                start = -1;
            }
        }
    }
    // Runs on that first row get further pieces reaching up to two rows above it.
    if (topRow >= 0) {
        for (int x = 0; x < gw;) {
            if (!Differs(x, topRow)) {
                ++x;
                continue;
            }
            int xe = x;
            while (xe < gw && Differs(xe, topRow)) ++xe;
            add({{x, topRow - 2}, {xe, topRow - 2}, {xe, topRow}, {x, topRow - 2}});
            x = xe;
        }
    }
    SetWindowRgn(this, rgn, true);
    // The looks are rebuilt each time the region is, since CreateShape depends on the
    // transparentColor_ just taken from the glyph.
    PaintToBitmap();
    regionReady_ = true;
}

// Lists every background pixel with its kind: 3 when the diagonal neighbour to the lower right is
// glyph or outside the picture, else 2 when the one to the upper left is, else 1. Pixel (0,0) is
// always background, so it is kind 3 if (1,1) is glyph and otherwise kind 2, since (-1,-1) lies
// outside.
void TdxfPictureButton::CreateShape() {
    points_.clear();
    for (int y = 0; y < glyph_->Height(); ++y)
        for (int x = 0; x < glyph_->Width(); ++x) {
            if (Differs(x, y)) continue;
            TdxfPoint p;
            p.X = static_cast<short>(x);
            p.Y = static_cast<short>(y);
            if (Differs(x + 1, y + 1)) p.Color = 3;
            else if (Differs(x - 1, y - 1)) p.Color = 2;
            points_.push_back(p);
        }
}

// points_ lives only for this call and is emptied, with its memory returned, once all looks are
// painted. For styles other than flat the hover bitmap is left as it was, and Paint never shows
// it.
void TdxfPictureButton::PaintToBitmap() {
    CreateShape();
    PaintState(normal_.get(), State::Normal);
    PaintState(downBmp_.get(), State::Down);
    if (style_ == dxfFlat) PaintState(hover_.get(), State::Hover);
    PaintState(disabled_.get(), State::Disabled);
    points_.clear();
    points_.shrink_to_fit();
}

// Every look starts at the glyph's size filled with the button colour, so background pixels the
// steps below leave alone show that colour.
void TdxfPictureButton::PaintState(TBitmap* Target, State S) {
    const int gw = glyph_->Width(), gh = glyph_->Height();
    Target->SetSize(gw, gh);
    TCanvas* C = Target->Canvas();
    const TColor B = Color();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(B);
    C->FillRect({0, 0, gw, gh});

    // Sets every other pixel, shifted by one on alternate rows, giving a checkerboard.
    auto checker = [&](TColor c) {
        for (int y = 0; y < gh; ++y)
            for (int x = y % 2; x < gw; x += 2) C->SetPixels(x, y, c);
    };
    if (S == State::Disabled) {
        // As the window system's own disabled buttons look beside it: the picture itself, faded two
        // thirds of the way toward the button face (a black caption becomes the grey of theirs, a
        // dark frame a light one), flat, without the raised rim.
        const TColor face = Graphics::ColorToRGB(clBtnFace);
        // Mixes one 8-bit channel one part picture to two parts face: a black pixel with a face
        // channel of 192 becomes (0 + 384) / 3 = 128.
        const auto fade = [&](TColor p, int shift) {
            return (((p >> shift) & 0xFF) + 2 * ((face >> shift) & 0xFF)) / 3;
        };
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                const TColor p = Graphics::ColorToRGB(glyph_->Canvas()->Pixels(x, y));
                if (p == Graphics::ColorToRGB(transparentColor_)) continue;
                C->SetPixels(x, y, TColor(fade(p, 0) | fade(p, 8) << 8 | fade(p, 16) << 16));
            }
        // Disabled looks end here, before the edge pixels below are drawn.
        return;
    }
    const TColor dc = dither_->Color();
    // Pressed: without a dither colour the picture moves one pixel down and right; a fill paints
    // the whole look in the dither colour, a dither lays the checkerboard over the face, and a
    // blend does both the shift and the checkerboard.
    if (S == State::Down) {
        if (dc == dxfNoDither) {
            C->Draw(1, 1, glyph_.get());
        } else {
            switch (dither_->Style()) {
            case dxfFill:
                C->Brush()->SetColor(dc);
                C->FillRect({0, 0, gw, gh});
                break;
            case dxfDither: checker(dc); break;
            case dxfDitherBlend:
                C->Draw(1, 1, glyph_.get());
                checker(dc);
                break;
            }
        }
    } else {
        // Unpressed looks draw the picture in place, or one pixel up and left for the raised
        // style, leaving room for the black edge painted below on its lower right.
        const int at = style_ == dxfRaised ? -1 : 0;
        C->Draw(at, at, glyph_.get());
    }

    const bool down = S == State::Down;
    // The edge pass, per style. Flat and highlight when pressed: kind 3 puts black on the pixel
    // and its lower-right diagonal, kind 2 white; an unpressed flat normal look has no rim; other
    // looks draw kind 2 grey and kind 3 white. Normal only marks pressed kind 3 in black. Raised
    // when pressed clears the lower-right neighbour; unpressed, kind 2 becomes a 2 by 2 black
    // block reaching up and left.
    for (const TdxfPoint& p : points_) {
        const int x = p.X, y = p.Y;
        auto diagonal = [&](TColor c) {
            C->SetPixels(x, y, c);
            C->SetPixels(x + 1, y + 1, c);
        };
        switch (style_) {
        case dxfFlat:
        case dxfHighlight:
            if (down) {
                if (p.Color == 3) diagonal(clBlack);
                else C->SetPixels(x, y, p.Color == 2 ? clWhite : B);
            } else if (style_ == dxfFlat && S == State::Normal) {
                C->SetPixels(x, y, B);
            } else {
                C->SetPixels(x, y, p.Color == 1 ? B : p.Color == 2 ? clGray : clWhite);
            }
            break;
        case dxfNormal:
            if (down && p.Color == 3) diagonal(clBlack);
            else C->SetPixels(x, y, B);
            break;
        case dxfRaised:
            if (down) {
                C->SetPixels(x + 1, y + 1, B);
            } else if (p.Color == 2) {
                C->SetPixels(x, y, clBlack);
                C->SetPixels(x - 1, y, clBlack);
                C->SetPixels(x, y - 1, clBlack);
                C->SetPixels(x - 1, y - 1, clBlack);
            } else if (p.Color == 1) {
                C->SetPixels(x, y, B);
            }
            break;
        }
    }
}

void TdxfPictureButton::Paint() {
    // A glyph-less button draws only a dashed outline, and only in the designer, so it can be
    // found there.
    if (glyph_->Empty()) {
        if (HasState(csDesigning)) {
            Canvas()->Pen()->SetStyle(psDash);
            Canvas()->Brush()->SetStyle(bsClear);
            Canvas()->Rectangle(0, 0, Width(), Height());
        }
        return;
    }
    // Disabled outranks pressed, which outranks hover (flat style only); a look still empty
    // because the shape has not been built draws nothing.
    TBitmap* look = !Enabled()                            ? disabled_.get()
                    : pressed_                            ? downBmp_.get()
                    : (style_ == dxfFlat && mouseInside_) ? hover_.get()
                                                          : normal_.get();
    if (!look->Empty()) Canvas()->Draw(0, 0, look);
}

void TdxfPictureButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    // Reporting the background as erased leaves the window unfilled until Paint draws the cached
    // look over it.
    case WM_ERASEBKGND: Message.Result = 1; return;
    default: break;
    }
    TdxfGroupButton::WndProc(Message);
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    // A double click starts a press just as a single press does.
    case WM_LBUTTONDBLCLK: PressStarts(); break;
    case WM_LBUTTONUP: {
        const int x = Message.XPos(), y = Message.YPos();
        // A release ends the press, telling PressEnds whether the pointer is still inside both the
        // client rectangle and the shaped region.
        PressEnds(ClientRect().Contains({x, y}) && PtInWindowRgn(this, x, y));
        Invalidate();
        break;
    }
    case CM_MOUSEENTER:
        mouseInside_ = true;
        // Coming back in with the button still held, or while latched down, shows the pressed look
        // again.
        pressed_ = down_ || mouseDown_;
        Invalidate();
        break;
    case CM_MOUSELEAVE:
        mouseInside_ = false;
        // Leaving drops the pressed look, except that a grouped button keeps showing its latched
        // state.
        pressed_ = groupIndex_ != 0 ? down_ : false;
        Invalidate();
        break;
    case CM_ENABLEDCHANGED:
    case WM_SIZE: Invalidate(); break;
    default: break;
    }
}
