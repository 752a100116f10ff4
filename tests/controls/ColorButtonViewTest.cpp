// The colour button on a shown form: its round shape, the shaded ball, where glyph and caption go and
// its speed-button behaviour in groups.
#include <gtest/gtest.h>

#include "ColorButton.h"
#include "FlatViewSupport.h"
#include "WinRegion.h"

using flatview::At;
using flatview::Count;
using flatview::Grab;
using flatview::Rgb;

namespace {

// Fixture: two colour buttons 120 pixels apart (lefts 10 and 130) on a shown 300×200 form, both
// with the same 10-point black Arial font, plus a 16×16 red glyph for the placement and paint
// tests.
class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        // Two buttons are needed so the group test can press one and watch the other come up.
        for (int i = 0; i < 2; ++i) {
            btn[i] = new TdxfColorButton(form);
            btn[i]->SetParent(form);
            btn[i]->SetLeft(10 + 120 * i);
            btn[i]->SetTop(10);
            btn[i]->Font()->SetName("Arial");
            btn[i]->Font()->SetSize(10);
            btn[i]->Font()->SetColor(clBlack);
        }
        glyph.SetSize(16, 16);
        glyph.Canvas()->Brush()->SetColor(clRed);
        glyph.Canvas()->FillRect({0, 0, 16, 16});
        // The bottom-left pixel names the colour left out.
        glyph.Canvas()->SetPixels(0, 15, clWhite);
        // The form is shown and its messages processed before each test, so regions, bitmaps and
        // grabs see a laid-out window.
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { delete form; }
    // Each string becomes one caption line, in the order given, through a temporary TStringList.
    void SetLines(TdxfColorButton* b, std::initializer_list<const char*> lines) {
        TStringList l;
        for (const char* s : lines) l.Add(s);
        b->SetCaption(&l);
    }
    // Measures with button 0's font on a scratch bitmap, so the expected positions use the same
    // metrics as the button.
    int Width(const char* s) const {
        TBitmap m;
        m.Canvas()->SetFont(btn[0]->Font());
        return m.Canvas()->TextWidth(s);
    }
    // "Wg" gives a height that covers both ascenders and descenders.
    int LineHeight() const {
        TBitmap m;
        m.Canvas()->SetFont(btn[0]->Font());
        return m.Canvas()->TextHeight("Wg");
    }
    TForm* form = nullptr;
    TdxfColorButton* btn[2] = {};
    TBitmap glyph;
};

// The leftmost column holding dark ink, or -1.
int FirstInkColumn(const QImage& img) {
    // Columns are scanned left to right and each column top to bottom, so the first pixel with
    // lightness under 60 gives the leftmost dark column; a picture with nothing that dark gives
    // -1.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(x, y).lightness() < 60) return x;
    return -1;
}

// A fresh button is 100×40 and white, has no caption lines, puts the glyph left and has AllowAllUp
// off.
TEST_F(ColorButtonTest, Defaults) {
    EXPECT_EQ(100, btn[0]->Width());
    EXPECT_EQ(40, btn[0]->Height());
    EXPECT_EQ(clWhite, btn[0]->Color());
    EXPECT_EQ(0, btn[0]->Caption()->Count());
    EXPECT_EQ(dxfGlyphLeft, btn[0]->Layout());
    EXPECT_FALSE(btn[0]->AllowAllUp());
}

TEST_F(ColorButtonTest, BallIsShadedFromItsColour) {
    TBitmap* n = btn[0]->NormalBitmap();
    ASSERT_EQ(100, n->Width());
    // 0x99 is 153, three fifths of 255, taken from the default white at the corner outside the
    // ball.
    EXPECT_EQ(TColor(0x999999), Rgb(n->Canvas()->Pixels(0, 0))) << "three fifths of white outside the ball";
    // TColor keeps red in its low byte, so 0x0000FF is pure red and both corners shade to
    // 0x000099.
    btn[0]->SetColor(TColor(0x0000FF));
    EXPECT_EQ(TColor(0x000099), Rgb(n->Canvas()->Pixels(0, 0)));
    EXPECT_EQ(TColor(0x000099), Rgb(n->Canvas()->Pixels(99, 39)));
    // Lighter towards the upper left of the ball than at its lower right.
    const TColor lit = n->Canvas()->Pixels(22, 9), dark = n->Canvas()->Pixels(85, 33);
    EXPECT_GT(GetGValue(lit), GetGValue(dark));
    EXPECT_GT(GetRValue(lit), 0x99);
    // Pressed, the lightest spot lies to the lower right of the middle.
    TBitmap* d = btn[0]->DownBitmap();
    // (65, 26) lies right of and below the centre, where the pressed bitmap must be the lighter
    // one.
    EXPECT_GT(GetGValue(d->Canvas()->Pixels(65, 26)), GetGValue(n->Canvas()->Pixels(65, 26)));
    // A new size paints the looks again.
    btn[0]->SetBounds(btn[0]->Left(), btn[0]->Top(), 60, 60);
    EXPECT_EQ(60, n->Width());
    EXPECT_EQ(60, d->Height());
}

TEST_F(ColorButtonTest, ShapeIsAnEllipse) {
    // (1, 20) is on the left edge at mid-height, inside the ellipse, while the corners (0, 0) and
    // (98, 38) fall outside it.
    EXPECT_TRUE(PtInWindowRgn(btn[0], 50, 20));
    EXPECT_TRUE(PtInWindowRgn(btn[0], 1, 20));
    EXPECT_FALSE(PtInWindowRgn(btn[0], 0, 0));
    EXPECT_FALSE(PtInWindowRgn(btn[0], 98, 38));
    // Hiding takes the centre out of the region test but leaves the width, and showing restores
    // it.
    btn[0]->SetVisible(false);
    EXPECT_FALSE(btn[0]->Visible());
    EXPECT_FALSE(PtInWindowRgn(btn[0], 50, 20));
    EXPECT_EQ(100, btn[0]->Width());
    btn[0]->SetVisible(true);
    EXPECT_TRUE(PtInWindowRgn(btn[0], 50, 20));
}

TEST_F(ColorButtonTest, GlyphAndCaptionPlaces) {
    btn[0]->SetGlyph(&glyph);
    auto P = btn[0]->CaptionPlacement();
    // 42 is (100 - 16) / 2 and 12 is (40 - 16) / 2.
    EXPECT_EQ((TPoint{42, 12}), P.glyph) << "no caption: no gap, the glyph is centred";

    SetLines(btn[0], {"Test"});
    const int tw = Width("Test"), lh = LineHeight();
    P = btn[0]->CaptionPlacement();
    EXPECT_EQ(tw, P.textWidth);
    // Glyph, 4-pixel gap and text form one block centred across the 100-pixel width; the text
    // starts 20 (16 + 4) after the glyph and is centred vertically by one line height.
    EXPECT_EQ((TPoint{(100 - 16 - 4 - tw) / 2, 12}), P.glyph);
    EXPECT_EQ((TPoint{(100 - 16 - 4 - tw) / 2 + 20, (40 - lh) / 2}), P.text);

    // With the glyph right the text opens the block and the glyph follows after the text width and
    // the 4-pixel gap.
    btn[0]->SetLayout(dxfGlyphRight);
    P = btn[0]->CaptionPlacement();
    EXPECT_EQ((TPoint{(100 - 16 - 4 - tw) / 2, (40 - lh) / 2}), P.text);
    EXPECT_EQ((TPoint{(100 - 16 - 4 - tw) / 2 + tw + 4, 12}), P.glyph);

    SetLines(btn[0], {"Ein", "Zweite"});
    const int tw2 = Width("Zweite");
    btn[0]->SetLayout(dxfGlyphTop);
    P = btn[0]->CaptionPlacement();
    // Glyph top, gap and both lines stack as one block centred in the 40-pixel height;
    // horizontally the text is centred by its widest line, "Zweite", and the glyph by its own 16
    // pixels.
    EXPECT_EQ((TPoint{42, (40 - 16 - 2 * lh - 4) / 2}), P.glyph);
    EXPECT_EQ((TPoint{(100 - tw2) / 2, P.glyph.Y + 20}), P.text);
    btn[0]->SetLayout(dxfGlyphBottom);
    P = btn[0]->CaptionPlacement();
    EXPECT_EQ((TPoint{(100 - tw2) / 2, (40 - 16 - 2 * lh - 4) / 2}), P.text);
    // Below the text the glyph sits after both lines and the 4-pixel gap.
    EXPECT_EQ(P.text.Y + 2 * lh + 4, P.glyph.Y);
}

TEST_F(ColorButtonTest, PaintsGlyphAndCaptionAndMovesThemWhenPressed) {
    // A group index is set because SetDown without one has no effect, as the group test shows.
    btn[0]->SetGroupIndex(1);
    btn[0]->SetGlyph(&glyph);
    SetLines(btn[0], {"Los"});
    const auto P = btn[0]->CaptionPlacement();
    QImage img = Grab(btn[0]);
    // The samples skip the glyph's white bottom-left pixel, (X, Y + 15), which is not painted as
    // glyph colour.
    EXPECT_EQ(Rgb(clRed), At(img, P.glyph.X, P.glyph.Y + 1));
    EXPECT_EQ(Rgb(clRed), At(img, P.glyph.X + 15, P.glyph.Y + 15));
    const int ink = FirstInkColumn(img);
    // The first ink lies at the text start or up to two pixels right of it, leaving room for the
    // letter's side bearing.
    EXPECT_GE(ink, P.text.X);
    EXPECT_LT(ink, P.text.X + 3);

    // Pressed, glyph and caption move one pixel right and one down: the glyph's lower right corner
    // reaches (X + 16, Y + 16) and the first ink column moves by one.
    btn[0]->SetDown(true);
    img = Grab(btn[0]);
    EXPECT_EQ(Rgb(clRed), At(img, P.glyph.X + 16, P.glyph.Y + 16));
    EXPECT_EQ(ink + 1, FirstInkColumn(img));

    btn[0]->SetDown(false);
    btn[0]->SetEnabled(false);
    img = Grab(btn[0]);
    // The counted area is one pixel wider and taller than the text, so both the shadow and the
    // offset highlight copy of the caption fall inside it.
    EXPECT_GT(Count(img, P.text.X, P.text.Y, P.text.X + P.textWidth + 1, P.text.Y + P.lineHeight + 1, clBtnShadow), 3)
        << "an engraved caption";
    EXPECT_GT(Count(img, P.text.X, P.text.Y, P.text.X + P.textWidth + 1, P.text.Y + P.lineHeight + 1, clBtnHighlight),
              3);
}

TEST_F(ColorButtonTest, GroupsLatchAndRelease) {
    // Outside any group SetDown has no effect.
    btn[0]->SetDown(true);
    EXPECT_FALSE(btn[0]->Down());
    int clicks = 0;
    btn[0]->OnClick = [&](TObject*) { ++clicks; };
    // Sends a left press and release at the centre (50, 20), checking that Pressed holds only
    // while the button is held.
    auto press = [](TdxfColorButton* b) {
        b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 20));
        EXPECT_TRUE(b->Pressed());
        b->Perform(WM_LBUTTONUP, 0, MAKELPARAM(50, 20));
    };
    press(btn[0]);
    EXPECT_EQ(1, clicks);
    EXPECT_FALSE(btn[0]->Pressed());

    // In a shared group a click latches the button down, and with AllowAllUp off a second release
    // leaves it down; pressing the other member releases it.
    btn[0]->SetGroupIndex(2);
    btn[1]->SetGroupIndex(2);
    press(btn[0]);
    EXPECT_TRUE(btn[0]->Down());
    btn[0]->Perform(WM_LBUTTONUP, 0, MAKELPARAM(50, 20));
    EXPECT_TRUE(btn[0]->Down()) << "no AllowAllUp";
    press(btn[1]);
    EXPECT_FALSE(btn[0]->Down());
    EXPECT_FALSE(btn[0]->Pressed());
    // Released outside, even a latched button comes up.
    btn[1]->Perform(WM_LBUTTONUP, 0, MAKELPARAM(200, 20));
    EXPECT_FALSE(btn[1]->Down());

    btn[0]->SetEnabled(false);
    clicks = 0;
    // A disabled button's Click does not reach OnClick.
    btn[0]->Click();
    EXPECT_EQ(0, clicks);
}

} // namespace
