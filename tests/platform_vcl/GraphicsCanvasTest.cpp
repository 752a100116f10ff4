// Shapes, lines, fills and pixels painted on a bitmap and read back pixel by pixel.
#include <QImage>
#include <QPainter>

#include "GraphicsQt.h"
#include "GraphicsTestApp.h"

using namespace graphicstest;

namespace {

// Each test starts from a fresh 20 by 20 white bitmap, and `c` is that bitmap's own canvas, so
// drawing through `c` and reading through `At` touch the same pixels.
class CanvasTest : public Painting {
protected:
    void SetUp() override {
        MakeWhite(bmp, 20, 20);
        c = bmp.Canvas();
    }
    TColor At(int x, int y) { return c->Pixels(x, y); }
    TBitmap bmp;
    // The canvas belongs to `bmp` and is only borrowed here, so it stays valid for as long as the
    // fixture's bitmap does.
    TCanvas* c = nullptr;
};

TEST_F(CanvasTest, LineLeavesOutItsEndPixel) {
    c->Pen()->SetColor(clRed);
    c->MoveTo(2, 3);
    c->LineTo(10, 3);
    // `LineTo` paints from the start point up to, but not including, the end point: x runs from 2
    // to 9 and x = 10 stays white.
    for (int x = 2; x < 10; ++x) EXPECT_EQ(At(x, 3), clRed) << x;
    EXPECT_EQ(At(10, 3), clWhite);
    EXPECT_EQ(At(1, 3), clWhite);
    EXPECT_EQ(c->PenPos(), TPoint(10, 3));

    // Vertical, upwards, and the next segment starts where the last one stopped.
    c->LineTo(10, 0);
    // The second segment starts at (10,3), which the first segment left white, so this pixel is
    // painted now.
    EXPECT_EQ(At(10, 3), clRed);
    EXPECT_EQ(At(10, 1), clRed);
    EXPECT_EQ(At(10, 0), clWhite);

    // A diagonal: exactly the points before the end.
    c->MoveTo(0, 10);
    c->LineTo(5, 15);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(i, 10 + i), clRed) << i;
    EXPECT_EQ(At(5, 15), clWhite);
    // Sixteen red pixels in all: 8 from (2,3) to (9,3), 3 from (10,3) up to (10,1), and 5 on the
    // diagonal.
    EXPECT_EQ(CountColor(bmp, clRed), 8 + 3 + 5);
}

TEST_F(CanvasTest, PolylineAndPolygonOutline) {
    c->Pen()->SetColor(clBlue);
    c->Polyline({{1, 1}, {6, 1}, {6, 6}});
    EXPECT_EQ(At(1, 1), clBlue);
    EXPECT_EQ(At(6, 1), clBlue); // a corner is the start of the next segment
    EXPECT_EQ(At(6, 5), clBlue);
    EXPECT_EQ(At(6, 6), clWhite); // the last point is left out
    // `Polyline` does not move the pen, which is still at its starting point (0,0).
    EXPECT_EQ(c->PenPos(), TPoint(0, 0));

    // A closed polygon has every outline pixel, filled inside with the brush.
    c->Brush()->SetColor(clLime);
    c->Polygon({{10, 10}, {18, 10}, {18, 18}, {10, 18}});
    // Unlike `Polyline`, the closing outline takes in the last point, so every edge covers all of
    // 10 to 18.
    for (int i = 10; i <= 18; ++i) {
        EXPECT_EQ(At(i, 10), clBlue) << i;
        EXPECT_EQ(At(i, 18), clBlue) << i;
        EXPECT_EQ(At(10, i), clBlue) << i;
        EXPECT_EQ(At(18, i), clBlue) << i;
    }
    EXPECT_EQ(At(14, 14), clLime);
}

TEST_F(CanvasTest, RectangleCoversHalfOpenBox) {
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clYellow);
    c->Rectangle(2, 3, 8, 9);
    // Although the corners are (2,3) and (8,9), the ink stops at column 7 and row 8, so the box is
    // half-open.
    EXPECT_EQ(InkBounds(bmp, clWhite), TRect(2, 3, 8, 9));
    for (int x = 2; x < 8; ++x) {
        EXPECT_EQ(At(x, 3), clBlack);
        EXPECT_EQ(At(x, 8), clBlack);
    }
    for (int y = 3; y < 9; ++y) {
        EXPECT_EQ(At(2, y), clBlack);
        EXPECT_EQ(At(7, y), clBlack);
    }
    // The yellow inside spans columns 3 to 6 and rows 4 to 7 within the black outline, which makes
    // 16 pixels.
    EXPECT_EQ(CountColor(bmp, clYellow), 4 * 4);

    // Corners given the wrong way round draw the same rectangle.
    TBitmap other;
    MakeWhite(other, 20, 20);
    other.Canvas()->Pen()->SetColor(clBlack);
    other.Canvas()->Brush()->SetColor(clYellow);
    other.Canvas()->Rectangle(8, 9, 2, 3);
    EXPECT_TRUE(SamePixels(bmp, other));
}

TEST_F(CanvasTest, RectangleWithoutPenStopsShortOfRightAndBottom) {
    c->Pen()->SetStyle(psClear);
    c->Brush()->SetColor(clRed);
    c->Rectangle(2, 2, 6, 6);
    // With no outline, the fill covers columns and rows 2 to 4 only, one pixel short of the
    // pen-drawn rectangle.
    EXPECT_EQ(InkBounds(bmp, clWhite), TRect(2, 2, 5, 5));
}

TEST_F(CanvasTest, FillAndFrameUseTheBrush) {
    c->Brush()->SetColor(clNavy);
    c->FillRect(TRect(1, 1, 5, 4));
    // The rectangle is 4 pixels wide and 3 high, so 12 pixels.
    EXPECT_EQ(CountColor(bmp, clNavy), 12);
    EXPECT_EQ(InkBounds(bmp, clWhite), TRect(1, 1, 5, 4));

    c->Brush()->SetColor(clMaroon);
    c->FrameRect(TRect(10, 10, 15, 14));
    // The frame is 5 by 4: two full rows of 5 pixels each, plus the 2 pixels left over on each
    // side between them.
    EXPECT_EQ(CountColor(bmp, clMaroon), 5 + 5 + 2 + 2);
    EXPECT_EQ(At(10, 10), clMaroon);
    EXPECT_EQ(At(14, 13), clMaroon);
    EXPECT_EQ(At(12, 12), clWhite);

    // A clear brush fills nothing; the empty rectangle neither.
    c->Brush()->SetStyle(bsClear);
    c->FillRect(TRect(0, 0, 20, 20));
    c->Brush()->SetColor(clRed);
    // A rectangle whose left and right edges are equal is empty, so even a solid red brush paints
    // nothing.
    c->FillRect(TRect(5, 5, 5, 9));
    EXPECT_EQ(CountColor(bmp, clRed), 0);
    // The navy block is still complete, which shows that the clear-brush fill of the whole canvas
    // left it untouched.
    EXPECT_EQ(CountColor(bmp, clNavy), 12);
}

TEST_F(CanvasTest, BrushColourNoneIsClear) {
    TBrush b;
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.SetColor(clNone);
    EXPECT_EQ(b.Style(), bsClear);
    b.SetColor(clRed);
    EXPECT_EQ(b.Style(), bsSolid);
    // Each `SetColor` call fires the event once, even when it also changes the brush style.
    EXPECT_EQ(changes, 2);
}

TEST_F(CanvasTest, PixelsReadAndWrite) {
    c->SetPixels(4, 5, clBtnFace); // system colours are resolved
    EXPECT_EQ(At(4, 5), Graphics::ColorToRGB(clBtnFace));
    EXPECT_EQ(At(-1, 0), CLR_INVALID);
    // The bitmap is 20 pixels wide, so x = 20 is the first column outside it.
    EXPECT_EQ(At(20, 0), CLR_INVALID);
    TCanvas bare;
    EXPECT_EQ(bare.Pixels(0, 0), CLR_INVALID);
    // A canvas with no surface behind it reads as `CLR_INVALID`.
    bare.LineTo(5, 5); // no surface: nothing happens, the pen still moves
    EXPECT_EQ(bare.PenPos(), TPoint(5, 5));
}

TEST_F(CanvasTest, XorPenTwiceRestores) {
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect(0, 0, 10, 10));
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->MoveTo(0, 5);
    c->LineTo(10, 5);
    EXPECT_EQ(At(3, 5), clAqua); // red xor white
    c->MoveTo(0, 5);
    c->LineTo(10, 5);
    // A second XOR with the same colour cancels the first and brings back the red fill.
    EXPECT_EQ(At(3, 5), clRed);

    c->Pen()->SetMode(pmNot);
    c->MoveTo(0, 15);
    c->LineTo(3, 15);
    EXPECT_EQ(At(1, 15), clBlack); // white inverted
}

TEST_F(CanvasTest, DottedPenLeavesGapsInBrushColour) {
    c->Pen()->SetStyle(psDot);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    c->MoveTo(0, 1);
    c->LineTo(12, 1);
    EXPECT_EQ(At(0, 1), clBlack);
    EXPECT_EQ(At(2, 1), clBlack);
    EXPECT_EQ(At(3, 1), clWhite);
    // Only these positions are checked; this shows that dots and gaps alternate along the line.
    EXPECT_EQ(At(6, 1), clBlack);

    c->Brush()->SetColor(clRed);
    c->MoveTo(0, 2);
    c->LineTo(12, 2);
    // When the brush is solid, the gaps between dots take the brush colour instead of staying
    // white.
    EXPECT_EQ(At(3, 2), clRed);
    EXPECT_EQ(At(12, 2), clWhite);
}

TEST_F(CanvasTest, FocusRectDrawnTwiceDisappears) {
    c->DrawFocusRect(TRect(2, 2, 12, 8));
    EXPECT_EQ(At(2, 2), clBlack);
    EXPECT_EQ(At(3, 2), clWhite);
    EXPECT_GT(CountColor(bmp, clBlack), 10);
    c->DrawFocusRect(TRect(2, 2, 12, 8));
    // The second call removes every black pixel that the first call drew.
    EXPECT_EQ(CountColor(bmp, clBlack), 0);
}

TEST_F(CanvasTest, EllipseAndRoundRectStayInTheirBox) {
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clLime);
    c->Ellipse(2, 2, 12, 10);
    EXPECT_EQ(InkBounds(bmp, clWhite), TRect(2, 2, 12, 10));
    EXPECT_EQ(At(7, 6), clLime);
    EXPECT_EQ(At(2, 2), clWhite); // the corner is outside the ellipse

    // `MakeWhite` keeps the canvas brush, so the round rectangle below is still filled lime and
    // outlined in black.
    MakeWhite(bmp, 20, 20);
    c->RoundRect(1, 1, 19, 15, 8, 8);
    EXPECT_EQ(InkBounds(bmp, clWhite), TRect(1, 1, 19, 15));
    // With a corner size of 8, the rounded corner leaves (1,1) unpainted, while the middle of the
    // top edge is drawn.
    EXPECT_EQ(At(1, 1), clWhite);
    EXPECT_EQ(At(10, 1), clBlack);
}

TEST_F(CanvasTest, ClipRectLimitsPainting) {
    EXPECT_EQ(c->ClipRect(), TRect(0, 0, 20, 20));
    c->IntersectClipRect(TRect(5, 5, 10, 10));
    EXPECT_EQ(c->ClipRect(), TRect(5, 5, 10, 10));
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect(0, 0, 20, 20));
    EXPECT_EQ(InkBounds(bmp, clWhite), TRect(5, 5, 10, 10));
    // The clip survives the canvas letting go of the image (a pixel read, an assignment).
    TBitmap copy;
    // The copy is taken after the red fill, so it never receives the blue fill made afterwards.
    copy.Assign(&bmp);
    c->Brush()->SetColor(clBlue);
    c->FillRect(TRect(0, 0, 20, 20));
    // Blue reaches only the 5 by 5 clip, which is 25 pixels.
    EXPECT_EQ(CountColor(bmp, clBlue), 25);
    EXPECT_EQ(CountColor(copy, clBlue), 0);
    c->ResetClip();
    EXPECT_EQ(c->ClipRect(), TRect(0, 0, 20, 20));
}

TEST_F(CanvasTest, CanvasOverALentPainter) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The painter's origin moves to (2,3), so canvas point (0,0) lands on image pixel (2,3).
    p.translate(2, 3);
    TCanvas canvas;
    canvas.Brush()->SetColor(clRed);
    canvas.Pen()->SetColor(clBlue);
    {
        GraphicsQt::CanvasPaintScope scope(&canvas, &p);
        canvas.FillRect(TRect(0, 0, 2, 2));
        canvas.MoveTo(0, 4);
        canvas.LineTo(3, 4);
        EXPECT_EQ(canvas.Pixels(1, 1), clRed); // read back through the painter's origin
    }
    // When the scope ends, the canvas no longer has a handle, so the `FillRect` that follows draws
    // nothing.
    EXPECT_FALSE(canvas.HandleAllocated());
    canvas.FillRect(TRect(0, 0, 10, 10)); // after the paint: nothing
    // The painter is ended before the image pixels are read back.
    p.end();
    EXPECT_EQ(img.pixelColor(2, 3), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(3, 4), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(4, 5), QColor(Qt::white));
    // The canvas line at y = 4 lands on image row 7 and covers image columns 2 to 4; canvas x = 3,
    // the end point, would be column 5, which stays white.
    EXPECT_EQ(img.pixelColor(4, 7), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(5, 7), QColor(Qt::white));
}

TEST(RectHelpers, WindowSystemRules) {
    TRect r = Types::Rect(1, 2, 5, 6);
    // `Bounds` takes a width and height: 1 + 4 = 5 and 2 + 4 = 6.
    EXPECT_EQ(Types::Bounds(1, 2, 4, 4), r);
    InflateRect(r, 1, 2);
    // Growing by 1 and 2 on every side turns (1,2,5,6) into (0,0,6,8).
    EXPECT_EQ(r, TRect(0, 0, 6, 8));
    OffsetRect(r, 3, -1);
    EXPECT_EQ(r, TRect(3, -1, 9, 7));
    EXPECT_TRUE(PtInRect(r, Types::Point(3, -1)));
    EXPECT_FALSE(PtInRect(r, Types::Point(9, 0))); // right edge is outside
    TRect d{9, 9, 9, 9};
    EXPECT_TRUE(IntersectRect(d, r, TRect(5, 5, 20, 20)));
    // The result is the overlap of (3,-1,9,7) and (5,5,20,20).
    EXPECT_EQ(d, TRect(5, 5, 9, 7));
    EXPECT_FALSE(IntersectRect(d, r, TRect(9, 0, 12, 3))); // touching is not overlapping
    // When there is no overlap, the output rectangle is set to empty.
    EXPECT_EQ(d, TRect());
    EXPECT_TRUE(UnionRect(d, TRect(), TRect(1, 1, 2, 2)));
    // An empty input adds nothing to the union.
    EXPECT_EQ(d, TRect(1, 1, 2, 2));
    TFontStyles s{fsBold};
    s << fsItalic;
    EXPECT_TRUE(s.Contains(fsItalic));
    // `<<` adds a style and `>>` removes one.
    s >> fsBold;
    EXPECT_FALSE(s.Contains(fsBold));
    EXPECT_EQ(s, TFontStyles({fsItalic}));
}

} // namespace
