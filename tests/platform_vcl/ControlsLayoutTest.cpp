// Geometry, alignment, inherited colours and fonts, and painting of controls on a form offscreen.
#include <QImage>

#include "ControlsTestSupport.h"
#include "ExtCtrls.h"
#include "GraphicsQt.h"
#include "StdCtrls.h"

using namespace controlstest;

namespace {

// Paints a frame and a diagonal with the canvas, as the system's own controls do.
class TSwatch : public TCustomControl {
public:
    // TSwatch never draws its own background, so any pixel outside the red square and the blue
    // line shows what the library erased before calling Paint.
    explicit TSwatch(TComponent* owner) : TCustomControl(owner) {}
    // Counts calls to Paint. Tests compare it before and after a call to tell a synchronous paint
    // from one that was only queued.
    int paints = 0;

protected:
    // Fills (0,0)..(9,9) red and draws a blue line along y=20 from x=0 toward x=30. The pixel
    // checks below depend on exactly these coordinates.
    void Paint() override {
        ++paints;
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(TRect(0, 0, 10, 10));
        Canvas()->Pen()->SetColor(clBlue);
        Canvas()->MoveTo(0, 20);
        Canvas()->LineTo(30, 20);
    }
};

// Converts the Qt pixel back into a TColor so that it can be compared directly with constants such
// as clRed.
TColor At(const QImage& img, int x, int y) { return GraphicsQt::FromQColor(img.pixelColor(x, y)); }

// Messages are processed first so that pending layout and paint work lands before the grab. The
// image's origin is the control's own top-left corner.
QImage Grab(TControl* c) {
    Application->ProcessMessages();
    return WidgetOf(c)->grab().toImage();
}

class Layout : public WithApplication {
protected:
    // The borderless form has a client area equal to its 200x150 bounds, so the alignment numbers
    // below can be read straight off the outer size. Controls in the tests are created with the
    // form as owner and are never deleted one by one.
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 200, 150);
    }
    void TearDown() override { delete form; }
    TForm* form = nullptr;
};

} // namespace

TEST_F(Layout, FormSizeCountsTheFrameOfItsBorderStyle) {
    TForm f(nullptr);
    f.SetBounds(40, 50, 300, 200);
    // Sizeable: 4-pixel borders and a 19-pixel caption.
    EXPECT_EQ(f.ClientWidth(), 300 - 8);
    EXPECT_EQ(f.ClientHeight(), 200 - 27);
    // Switching style keeps the client size at 292x173 and rebuilds the outer size around it:
    // 292+2*3=298 and 173+19+2*3=198.
    f.SetBorderStyle(bsDialog);
    // The client area stays as it was; the outer size follows the thinner frame.
    EXPECT_EQ(f.ClientWidth(), 292);
    EXPECT_EQ(f.ClientHeight(), 173);
    EXPECT_EQ(f.Width(), 292 + 6);
    EXPECT_EQ(f.Height(), 173 + 25);
    // Without a frame, outer size and client size are the same, so setting the client size also
    // sets Width and Height.
    f.SetBorderStyle(bsNone);
    EXPECT_EQ(f.Width(), f.ClientWidth());
    f.SetClientWidth(120);
    f.SetClientHeight(80);
    EXPECT_EQ(f.Width(), 120);
    EXPECT_EQ(f.Height(), 80);
    // Showing and processing messages pushes the bounds to the Qt widget, which must then match
    // the 120x80 client size.
    f.Show();
    Application->ProcessMessages();
    EXPECT_EQ(WidgetOf(&f)->width(), 120);
    EXPECT_EQ(WidgetOf(&f)->height(), 80);
}

// The borderless form's client origin is its own position, so a point converts to the screen by
// adding each ancestor's offset: (1,2) becomes (100+10+5+1, 60+20+6+2) = (116, 88).
TEST_F(Layout, ClientAndScreenCoordinatesConvertBothWays) {
    form->SetLeft(100);
    form->SetTop(60);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 20, 100, 80);
    auto* inner = new TSwatch(form);
    inner->SetParent(panel);
    inner->SetBounds(5, 6, 30, 30);
    const TPoint screen = inner->ClientToScreen({1, 2});
    EXPECT_EQ(screen, TPoint(100 + 10 + 5 + 1, 60 + 20 + 6 + 2));
    EXPECT_EQ(inner->ScreenToClient(screen), TPoint(1, 2));
    TForm framed(nullptr);
    framed.SetBounds(100, 60, 300, 200);
    // A sizeable form's client area starts past the 4-pixel border and the 19-pixel caption:
    // (100+4, 60+4+19).
    EXPECT_EQ(framed.ClientOrigin(), TPoint(104, 60 + 23));
}

// alTop and alBottom take the full width first, and alLeft then takes what height is left. Here
// that is top 0..30 and bottom 150-20=130..150, then left 30..130 by 40 wide, and alClient gets
// the remainder.
TEST_F(Layout, AlignedChildrenShareTheClientAreaInTheClassLibrarysOrder) {
    auto* top = new TPanel(form);
    top->SetParent(form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    auto* bottom = new TPanel(form);
    bottom->SetParent(form);
    bottom->SetHeight(20);
    bottom->SetAlign(alBottom);
    auto* left = new TPanel(form);
    left->SetParent(form);
    left->SetWidth(40);
    left->SetAlign(alLeft);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 200, 30));
    EXPECT_EQ(bottom->BoundsRect(), TRect(0, 130, 200, 150));
    EXPECT_EQ(left->BoundsRect(), TRect(0, 30, 40, 130));
    EXPECT_EQ(client->BoundsRect(), TRect(40, 30, 200, 130));
    int resized = 0;
    // The handler is attached after the first layout, so only the form's resize is counted. It
    // must fire exactly once even though width and height both change.
    client->OnResize = [&](TObject*) { ++resized; };
    form->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(client->BoundsRect(), TRect(40, 30, 300, 180));
    EXPECT_EQ(resized, 1);
    // A hidden control gives its room to the others.
    top->Hide();
    // With top gone, left now runs from 0 down to the bottom panel, which begins at 200-20=180.
    EXPECT_EQ(left->BoundsRect(), TRect(0, 0, 40, 180));
    // A panel keeps its bevel free of aligned children.
    auto* child = new TPanel(form);
    child->SetParent(client);
    child->SetAlign(alClient);
    // The one-pixel inset on every side shows a bevel width of one.
    EXPECT_EQ(child->BoundsRect(), TRect(1, 1, client->Width() - 1, client->Height() - 1));
}

// A fresh child follows the parent's colour and font, and keeps following later changes. An own
// colour or a change to its own font clears ParentColor or ParentFont, which cuts it off from the
// parent. Turning ParentColor back on picks up the parent's current colour.
TEST_F(Layout, ColourAndFontComeFromTheParentUntilSetOwnly) {
    form->SetColor(clYellow);
    form->Font()->SetSize(12);
    auto* swatch = new TSwatch(form);
    swatch->SetParent(form);
    EXPECT_EQ(swatch->Color(), clYellow);
    EXPECT_TRUE(swatch->ParentColor());
    EXPECT_EQ(swatch->Font()->Size(), 12);
    form->SetColor(clAqua);
    form->Font()->SetName("DejaVu Serif");
    EXPECT_EQ(swatch->Color(), clAqua);
    EXPECT_EQ(swatch->Font()->Name(), "DejaVu Serif");
    swatch->SetColor(clLime);
    swatch->Font()->SetSize(20);
    EXPECT_FALSE(swatch->ParentColor());
    EXPECT_FALSE(swatch->ParentFont());
    form->SetColor(clWhite);
    form->Font()->SetSize(9);
    EXPECT_EQ(swatch->Color(), clLime);
    EXPECT_EQ(swatch->Font()->Size(), 20);
    swatch->SetParentColor(true);
    EXPECT_EQ(swatch->Color(), clWhite);
}

// ShowHint is inherited only while ParentShowHint holds. Setting it directly clears that flag,
// even when the value set matches the parent's.
TEST_F(Layout, HintAndShowHintFollowTheParentWhileParentShowHint) {
    auto* swatch = new TSwatch(form);
    swatch->SetParent(form);
    EXPECT_FALSE(swatch->ShowHint());
    form->SetShowHint(true);
    EXPECT_TRUE(swatch->ShowHint());
    swatch->SetShowHint(false);
    EXPECT_FALSE(swatch->ParentShowHint());
    EXPECT_FALSE(swatch->ShowHint());
}

TEST_F(Layout, CustomControlPaintsWithItsCanvasOnTheWindow) {
    form->SetColor(clWhite);
    auto* swatch = new TSwatch(form);
    swatch->SetParent(form);
    swatch->SetBounds(10, 10, 40, 30);
    swatch->SetColor(clGreen);
    form->Show();
    const QImage img = Grab(swatch);
    // The grab is exactly the control's 40-pixel width, so pixel coordinates are control-relative.
    ASSERT_EQ(img.width(), 40);
    // A non-zero count shows that the red and blue pixels came from Paint.
    EXPECT_GT(swatch->paints, 0);
    EXPECT_EQ(At(img, 0, 0), clRed);
    EXPECT_EQ(At(img, 9, 9), clRed);
    // The background is erased in the control's colour before Paint.
    EXPECT_EQ(At(img, 12, 12), clGreen);
    // A line leaves out its end point.
    EXPECT_EQ(At(img, 0, 20), clBlue);
    EXPECT_EQ(At(img, 29, 20), clBlue);
    // LineTo(30,20) stops at x=29, so x=30 keeps the green background.
    EXPECT_EQ(At(img, 30, 20), clGreen);
    // The form around it shows the form's colour.
    const QImage whole = Grab(form);
    EXPECT_EQ(At(whole, 5, 5), clWhite);
    // Form pixel (10,10) is the swatch's origin because of SetBounds(10,10,...), so it shows the
    // red square.
    EXPECT_EQ(At(whole, 10, 10), clRed);
}

TEST_F(Layout, RepaintPaintsNowAndPerformedPaintMessageAsksForIt) {
    auto* swatch = new TSwatch(form);
    swatch->SetParent(form);
    swatch->SetBounds(0, 0, 40, 30);
    form->Show();
    // Paints queued by Show run here first, so the baseline already includes them.
    Application->ProcessMessages();
    const int before = swatch->paints;
    swatch->Repaint();
    // Repaint paints synchronously: the count rises by exactly one without processing messages,
    // and so does Perform(WM_PAINT) below.
    EXPECT_EQ(swatch->paints, before + 1);
    swatch->Perform(WM_PAINT, 0, 0);
    EXPECT_EQ(swatch->paints, before + 2);
}

TEST_F(Layout, PanelDrawsItsRaisedBevelAndCaption) {
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 120, 40);
    panel->SetColor(clSilver);
    form->Show();
    const QImage img = Grab(panel);
    // The system colour constants go through ColorToRGB because the grabbed pixels hold plain RGB
    // values. A raised bevel is light at the top-left and dark at the bottom-right.
    EXPECT_EQ(At(img, 0, 0), Graphics::ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(img, 119, 39), Graphics::ColorToRGB(clBtnShadow));
    // The dark side owns the top-right and bottom-left corners, as the platform's 3-D edges do.
    EXPECT_EQ(At(img, 0, 39), Graphics::ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(img, 119, 0), Graphics::ColorToRGB(clBtnShadow));
    // One pixel above the bottom-left corner the left edge is light again, so only the corner
    // pixel itself belongs to the dark side.
    EXPECT_EQ(At(img, 0, 38), Graphics::ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(img, 5, 5), clSilver);
    // bvLowered swaps the two sides, so the top-left turns dark and the bottom-right turns light.
    panel->SetBevelOuter(bvLowered);
    const QImage lowered = Grab(panel);
    EXPECT_EQ(At(lowered, 0, 0), Graphics::ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(lowered, 119, 39), Graphics::ColorToRGB(clBtnHighlight));
}

TEST_F(Layout, LabelSizesItselfToItsTextInTheFontInUse) {
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption("Hallo Welt");
    TBitmap bmp;
    bmp.Canvas()->SetFont(label->Font());
    // A bitmap canvas given the label's font measures the reference size. The label must match its
    // width and height, and must follow a later font change.
    EXPECT_EQ(label->Width(), bmp.Canvas()->TextWidth("Hallo Welt"));
    EXPECT_EQ(label->Height(), bmp.Canvas()->TextHeight("Hallo Welt"));
    label->Font()->SetSize(20);
    bmp.Canvas()->SetFont(label->Font());
    EXPECT_EQ(label->Width(), bmp.Canvas()->TextWidth("Hallo Welt"));
    // "&&" shows one "&"; with ShowAccelChar off both stay.
    label->SetCaption("A&&B");
    const int accel = label->Width();
    label->SetShowAccelChar(false);
    // With ShowAccelChar on, "A&&B" measures as "A&B". Turned off, both ampersands are drawn, so
    // the label grows wider.
    EXPECT_GT(label->Width(), accel);
}

TEST_F(Layout, ImageShowsItsPictureStretchedOrAtItsSize) {
    TBitmap source;
    source.SetSize(4, 4);
    source.Canvas()->Brush()->SetColor(clBlue);
    source.Canvas()->FillRect(TRect(0, 0, 4, 4));
    form->SetColor(clWhite);
    auto* image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(0, 0, 20, 20);
    image->Picture()->SetGraphic(&source);
    form->Show();
    // A windowless control shows on its parent: the form's picture holds it.
    QImage img = Grab(form);
    // Unstretched, the 4x4 picture sits at the image's top-left: (3,3) is blue, while (10,10)
    // shows the form's white through the rest of the 20x20 area.
    EXPECT_EQ(At(img, 3, 3), clBlue);
    EXPECT_EQ(At(img, 10, 10), clWhite);
    image->SetStretch(true);
    img = Grab(form);
    // Stretched, the picture covers all 20x20 pixels, so even the far corner is blue.
    EXPECT_EQ(At(img, 19, 19), clBlue);
    image->SetAutoSize(true);
    // AutoSize shrinks the control to the picture's 4-pixel width.
    EXPECT_EQ(image->Width(), 4);
}
