// Animated GIFs: the frame picture and its control, the picture control, and GIFs animating in the
// label's text, painted on images and driven by their timers.
#include <chrono>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "AdvPicture.h"
#include "GifMaker.h"
#include "GraphicsQt.h"
#include "HTMLabel.h"
#include "HtmlTestApp.h"
#include "TempDir.h"
#include "TestTime.h"

using namespace htmltest;

namespace {

// Colours of the test GIFs' palette.
constexpr int kRed = 1, kGreen = 2, kBlue = 3;

// Encodes a w x h image of one colour as PNG bytes in memory and returns them as a std::string.
// The result can feed LoadFromStream or a temporary file, in the same way as the GIF bytes.
std::string Png(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Wraps the bytes in a TStringStream and hands it to LoadFromStream. It is a template so that any
// picture type with that method can use it.
template <class T>
void Load(T& pic, const std::string& bytes) {
    TStringStream s(bytes);
    pic.LoadFromStream(&s);
}

// Paints a control on a white image the size of the control.
QImage PaintControl(TControl* control) {
    // The image takes the control's size at the moment of the call, so a SetBounds made before
    // painting changes the area that is checked.
    QImage img(control->Width(), control->Height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    // The painter's address travels in WPARAM. The tests depend on the control drawing into img
    // through it.
    control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&painter));
    return img;
}

// Converts a Qt pixel to a TColor so it can be compared with clRed, clLime and similar constants.
TColor PixelOf(const QImage& img, int x, int y) { return GraphicsQt::FromQColor(img.pixelColor(x, y)); }

// Bounds of the pixels of one colour.
TRect Area(const QImage& img, TColor col) {
    // The rectangle starts inverted (left and top at the far corner, right and bottom at 0), so
    // the first matching pixel sets all four edges. If no pixel matches it stays inverted and an
    // empty TRect is returned. Right and Bottom are one past the last pixel: a green 4 x 5 box at
    // (2, 3) gives (2, 3, 6, 8).
    TRect r{img.width(), img.height(), 0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (PixelOf(img, x, y) == col) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.IsEmpty() ? TRect() : r;
}

// Runs the event loop until Done holds or the time is up.
template <class F>
bool RunUntil(F Done, int Milliseconds = 2000) {
    // Each poll processes events for up to 20 ms, so timers and posted events fire between the
    // checks of Done. The tests read the result as whether Done held in time.
    return testsupport::PollUntil(Done, Milliseconds,
                                  [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
}

// Three frames: the whole 12 x 10 screen red, a green 4 x 5 box at (2, 3), a blue 3 x 3 box at (6, 1).
std::string ThreeFrames(int d1 = 10, int d2 = 20, int d3 = 30) {
    // Each entry is {left, top, width, height, colour, delay}. The delays are hundredths of a
    // second, and the defaults give the three frames different lengths.
    return testgif::Make(12, 10, {{0, 0, 12, 10, kRed, d1}, {2, 3, 4, 5, kGreen, d2}, {6, 1, 3, 3, kBlue, d3}});
}

class FramePicture : public Painting {};

// Frames are numbered from 1. GetFrameTime(3) is the third frame's delay and GetFrameTime(0)
// answers -1. Frame() is 0 while nothing is loaded.
TEST_F(FramePicture, ShowsTheCurrentFrameAloneAtItsOffset) {
    TIPicture pic;
    EXPECT_TRUE(pic.Empty());
    EXPECT_EQ(pic.Frame(), 0);
    Load(pic, ThreeFrames());
    EXPECT_EQ(pic.GetFrameCount(), 3);
    EXPECT_EQ(pic.GetFrameTime(3), 30);
    EXPECT_EQ(pic.GetFrameTime(0), -1);
    EXPECT_EQ(pic.GetMaxWidth(), 12);
    EXPECT_EQ(pic.GetMaxHeight(), 10);
    // Before a frame is chosen the first one shows.
    EXPECT_EQ(pic.Width(), 12);
    c->Draw(0, 0, &pic);
    EXPECT_EQ(Ink(), TRect(0, 0, 12, 10));

    int changes = 0;
    pic.OnFrameChange = [&](TObject*) { ++changes; };
    // Choosing the green frame makes the picture's size that of the frame (4 x 5) and fires
    // OnFrameChange once.
    pic.SetFrame(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pic.Width(), 4);
    EXPECT_EQ(pic.Height(), 5);
    Reset(40, 40);
    // The frame's offset (2, 3) is added to the draw position (10, 10), giving ink from (12, 13)
    // to (16, 18).
    c->Draw(10, 10, &pic);
    EXPECT_EQ(Ink(), TRect(12, 13, 16, 18));
    EXPECT_EQ(At(12, 13), clLime);
    // Stretched: the frame fills the rectangle moved by its offset.
    Reset(40, 40);
    // The 8 x 10 rectangle moved by (2, 3) gives (2, 3, 10, 13).
    c->StretchDraw(TRect(0, 0, 8, 10), &pic);
    EXPECT_EQ(Ink(), TRect(2, 3, 10, 13));

    // Frames 4 and 0 are outside 1..3, so both calls leave frame 2 in place and fire no change
    // event.
    pic.SetFrame(4); // no such frame
    pic.SetFrame(0);
    EXPECT_EQ(pic.Frame(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(FramePicture, LoadsFromResourcesFilesAndCopies) {
    const std::string gif = ThreeFrames();
    TIPicture byName, byId, missing, byUrl;
    for (TIPicture* picture : {&byName, &byId, &missing, &byUrl})
        picture->SetResourceLookup([&](const AnsiString& name, std::string& bytes) {
            if (name != "ANIM" && name != "#7") return false;
            bytes = gif;
            return true;
        });
    byName.LoadFromResourceName(nullptr, "ANIM");
    byId.LoadFromResourceID(nullptr, 7);
    missing.LoadFromResourceName(nullptr, "NICHTDA");
    byUrl.LoadFromURL("res://ANIM");
    EXPECT_EQ(byName.GetFrameCount(), 3);
    EXPECT_EQ(byId.GetFrameCount(), 3);
    EXPECT_TRUE(missing.Empty());
    EXPECT_FALSE(byUrl.Empty());

    testsupport::TempDir dir;
    dir.write("bild.png", Png(6, 4, Qt::blue));
    TIPicture file, web;
    file.LoadFromURL("FILE://" + dir.file("bild.png"));
    EXPECT_EQ(file.Width(), 6);
    EXPECT_EQ(file.GetFrameCount(), -1);
    // The test expects an http URL to leave the picture empty.
    web.LoadFromURL("http://example.invalid/a.gif");
    EXPECT_TRUE(web.Empty());

    // A copy starts again at the first frame; its bytes are the original's.
    byName.SetFrame(3);
    TIPicture copy;
    copy.Assign(&byName);
    EXPECT_EQ(copy.Frame(), 1);
    EXPECT_EQ(copy.Width(), 12);
    TMemoryStream out;
    // The copy saves the stored bytes, which must match the generated GIF byte for byte.
    copy.SaveToStream(&out);
    EXPECT_EQ(out.DataString(), gif);

    TIPicture bad;
    // Bytes that are no picture throw, leave the picture empty, and drawing it then paints
    // nothing.
    EXPECT_THROW(Load(bad, "hello"), SysUtils::Exception);
    EXPECT_TRUE(bad.Empty());
    c->Draw(0, 0, &bad);
    EXPECT_TRUE(Ink().IsEmpty());
}

class PictureControl : public Painting {
protected:
    // Each test gets a fresh TAdvPicture with no owner; the unique_ptr destroys it when the
    // fixture ends.
    void SetUp() override {
        Painting::SetUp();
        control = std::make_unique<TAdvPicture>(nullptr);
    }
    std::unique_ptr<TAdvPicture> control;
};

TEST_F(PictureControl, FramesAdvanceOnTheTimerAfterTheirDelays) {
    EXPECT_EQ(control->Width(), 100);
    EXPECT_EQ(control->Height(), 100);
    // Delays 20, 0 and 30 hundredths: the frame without a delay still shows for 10.
    Load(*control->Picture(), ThreeFrames(20, 0, 30));
    EXPECT_TRUE(control->Animated());
    EXPECT_EQ(control->Picture()->Frame(), 1);
    std::vector<int> changes; // the tick at which each frame came
    int tick = 0;
    control->OnFrameChange = [&](TObject*) { changes.push_back(tick); };
    control->SetAnimate(true);
    ASSERT_NE(control->HelperWnd(), nullptr);
    // Each Timer() call below stands for one tick of this interval, one hundredth of the GIF
    // delays.
    EXPECT_EQ(control->HelperWnd()->Timer()->Interval(), 10u);
    // The handler captures tick by reference, so each change records the loop's current tick.
    for (tick = 0; tick < 120; ++tick) control->Timer();
    // Frame 2 after 20 ticks, frame 3 10 later, frame 1 30 after that, and so on.
    ASSERT_GE(changes.size(), 4u);
    // The first switch comes one call after the delay has passed (tick 20 for a delay of 20).
    // Later switches follow exactly the delay: 10 for the frame without one, then 30, then 20.
    EXPECT_EQ(changes[0], 20);
    EXPECT_EQ(changes[1], 30);
    EXPECT_EQ(changes[2], 60);
    EXPECT_EQ(changes[3], 80);
    control->SetAnimate(false);
    // Stopping the animation destroys the helper window again.
    EXPECT_EQ(control->HelperWnd(), nullptr);
}

TEST_F(PictureControl, DrawsTheFrameOnShow) {
    Load(*control->Picture(), ThreeFrames(5, 5, 5));
    QImage img = PaintControl(control.get());
    EXPECT_EQ(Area(img, clRed), TRect(0, 0, 12, 10));
    control->SetAnimate(true);
    // As above, the first switch needs one call more than the delay of 5. Five calls keep frame 1
    // and the sixth shows frame 2.
    for (int i = 0; i < 5; ++i) control->Timer();
    EXPECT_EQ(control->Picture()->Frame(), 1);
    control->Timer();
    EXPECT_EQ(control->Picture()->Frame(), 2);
    img = PaintControl(control.get());
    // Only the current frame is drawn: the green 4 x 5 box at (2, 3), with no red left from frame
    // 1.
    EXPECT_EQ(Area(img, clLime), TRect(2, 3, 6, 8));
    EXPECT_EQ(Area(img, clRed), TRect());
    // Five calls after the first switch is exactly frame 2's delay, so frame 3 (blue at (6, 1))
    // shows.
    for (int i = 0; i < 5; ++i) control->Timer();
    img = PaintControl(control.get());
    EXPECT_EQ(Area(img, clBlue), TRect(6, 1, 9, 4));

    // A still picture never moves, whatever the timer does.
    Load(*control->Picture(), Png(8, 8, Qt::red));
    // After a PNG is loaded Animated is false, and the Timer() calls that follow must not change
    // the picture.
    EXPECT_FALSE(control->Animated());
    for (int i = 0; i < 50; ++i) control->Timer();
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(0, 0, 8, 8));
}

TEST_F(PictureControl, TheHelperWindowsTimerRunsTheAnimation) {
    // Delays of 2 hundredths keep the real-time wait short.
    Load(*control->Picture(), ThreeFrames(2, 2, 2));
    int changes = 0;
    control->OnFrameChange = [&](TObject*) { ++changes; };
    control->SetAnimate(true);
    // Here the helper window's real timer drives the animation through the event loop, not direct
    // Timer() calls.
    EXPECT_TRUE(RunUntil([&] { return changes >= 2; }));
    EXPECT_NE(control->Picture()->Frame(), 0);
    control->SetAnimate(false);
    const int seen = changes;
    // Done is never true, so this just runs the event loop for 200 ms to give any leftover timer a
    // chance to fire.
    RunUntil([] { return false; }, 200); // without the helper nothing moves
    EXPECT_EQ(changes, seen);
}

TEST_F(PictureControl, PositionsAndShrinking) {
    Load(*control->Picture(), Png(200, 100, Qt::red));
    control->SetStretchMode(smShrink);
    // Shrinking keeps the aspect ratio: 200 x 100 fits the 100 x 100 control as 100 x 50.
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(0, 0, 100, 50));
    control->SetPicturePosition(bpBottomRight);
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(0, 50, 100, 100));
    Load(*control->Picture(), Png(50, 200, Qt::red));
    control->SetPicturePosition(bpTopLeft);
    // 50 x 200 shrinks to 25 x 100.
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(0, 0, 25, 100));
    control->SetPicturePosition(bpCenter);
    // Centred: (100 - 25) / 2 = 37, so the picture spans 37 to 62.
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(37, 0, 62, 100));

    // Without shrinking: natural size, clipped by the control; never placed left of or above it.
    control->SetStretchMode(smNever);
    Load(*control->Picture(), Png(30, 20, Qt::red));
    control->SetPicturePosition(bpTopRight);
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(70, 0, 100, 20));
    control->SetPicturePosition(bpBottomLeft);
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(0, 80, 30, 100));
    control->SetPicturePosition(bpCenter);
    // Centred at natural size: (100 - 30) / 2 = 35 and (100 - 20) / 2 = 40.
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(35, 40, 65, 60));
    control->SetPicturePosition(bpStretched);
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(0, 0, 100, 100));
    control->SetPicturePosition(bpStretchedWithAspect); // 30 x 20 fitted into 100 x 100
    // The scale is 100 / 30, so the height becomes 20 * 100 / 30 = 66 after truncation.
    EXPECT_EQ(Area(PaintControl(control.get()), clRed), TRect(0, 0, 100, 66));
    control->SetPicturePosition(bpTiled);
    control->SetBounds(0, 0, 70, 50);
    const QImage tiled = PaintControl(control.get());
    // Tiles of 30 x 20 cover the whole 70 x 50 control.
    EXPECT_EQ(Area(tiled, clRed), TRect(0, 0, 70, 50));

    // An animated picture stretched: the frame keeps its share of the picture.
    Load(*control->Picture(), ThreeFrames());
    control->Picture()->SetFrame(2);
    control->SetBounds(0, 0, 24, 20);
    control->SetPicturePosition(bpStretched);
    // A 12 x 10 picture stretched to 24 x 20 doubles everything. Frame 2's offset (2, 3) becomes
    // (4, 6) and its 4 x 5 size becomes 8 x 10.
    EXPECT_EQ(Area(PaintControl(control.get()), clLime), TRect(4, 6, 12, 16));

    // AutoSize takes the whole picture's size of 12 x 10, not the current frame's 4 x 5.
    control->SetAutoSize(true);
    EXPECT_EQ(control->Width(), 12);
    EXPECT_EQ(control->Height(), 10);

    // Nothing to draw.
    TAdvPicture empty(nullptr);
    const QImage blank = PaintControl(&empty);
    EXPECT_EQ(Area(blank, clWhite), TRect(0, 0, 100, 100));
}

class HTMLImageControl : public Painting {};

TEST_F(HTMLImageControl, PutsItsPictureWhereAsked) {
    THTMLImage image(nullptr);
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(Area(PaintControl(&image), clWhite), TRect(0, 0, 100, 100)); // empty: nothing
    Load(*image.HTMLPicture(), Png(30, 20, Qt::red));
    EXPECT_EQ(Area(PaintControl(&image), clRed), TRect(0, 0, 30, 20));
    // A 30 x 20 picture in the default 100 x 100 control, one expected red area per position.
    const std::pair<TPicturePosition, TRect> cases[] = {
        {bpTopRight, TRect(70, 0, 100, 20)},      {bpBottomLeft, TRect(0, 80, 30, 100)},
        {bpBottomRight, TRect(70, 80, 100, 100)}, {bpCenter, TRect(35, 40, 65, 60)},
        {bpTiled, TRect(0, 0, 100, 100)},         {bpStretched, TRect(0, 0, 100, 100)},
    };
    for (const auto& [pos, area] : cases) {
        image.SetPicturePosition(pos);
        // Streaming pos names the failing position in the message.
        EXPECT_EQ(Area(PaintControl(&image), clRed), area) << pos;
    }
    // A picture larger than the control starts at the top-left corner.
    image.SetPicturePosition(bpBottomRight);
    image.SetBounds(0, 0, 20, 10);
    // A 30 x 20 picture in a 20 x 10 control is expected at (0, 0) even with bpBottomRight, and is
    // clipped to the control.
    EXPECT_EQ(Area(PaintControl(&image), clRed), TRect(0, 0, 20, 10));

    // Download events of the picture reach the control's own.
    AnsiString error;
    image.OnDownLoadError = [&](TObject* sender, const AnsiString& e) {
        EXPECT_EQ(sender, &image);
        error = e;
    };
    // The control is expected to raise its own OnDownLoadError with itself as sender.
    image.HTMLPicture()->DownLoadError("weg");
    EXPECT_EQ(error, "weg");
}

class AnimatedLabel : public Painting {
protected:
    void SetUp() override {
        Painting::SetUp();
        label = std::make_unique<THTMLabel>(nullptr);
        label->SetBounds(0, 0, 120, 40);
        label->SetColor(clWhite);
        // Two full-size frames, red for 10 hundredths and green for 20. The PNG is a still picture
        // for comparison.
        dir.write("anim.gif", testgif::Make(12, 10, {{0, 0, 12, 10, kRed, 10}, {0, 0, 12, 10, kGreen, 20}}));
        dir.write("still.png", Png(12, 10, Qt::blue));
    }
    void Tick(int n) {
        // Calls the timer's OnTimer handler directly, with the timer as sender, so the animation
        // steps without an event loop.
        for (int i = 0; i < n; ++i) label->AnimationTimer()->OnTimer(label->AnimationTimer());
    }
    std::unique_ptr<THTMLabel> label;
    testsupport::TempDir dir;
};

TEST_F(AnimatedLabel, AGifInTheTextAnimates) {
    label->HTMLText()->Add("<IMG src=\"file://" + dir.file("anim.gif") + "\">");
    // The timer stays off until a paint finds an animated picture.
    EXPECT_FALSE(label->AnimationTimer()->Enabled());
    QImage img = PaintControl(label.get());
    EXPECT_EQ(Area(img, clRed), TRect(0, 0, 12, 10));
    EXPECT_TRUE(label->AnimationTimer()->Enabled());
    // An interval of 100 makes one Tick equal 10 hundredths of GIF delay.
    EXPECT_EQ(label->AnimationTimer()->Interval(), 100u);

    // Index 0 is the first cached picture, the one loaded for the IMG tag.
    THTMLPicture* pic = label->PictureCache()->GetPicture(0);
    std::vector<int> frames;
    for (int i = 0; i < 8; ++i) {
        Tick(1);
        frames.push_back(pic->Frame());
    }
    // Frame 1 for 10 hundredths, frame 2 for 20: one tick, two ticks, one tick ...
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 1, 2, 2, 1, 2}));
    img = PaintControl(label.get());
    EXPECT_EQ(Area(img, clLime), TRect(0, 0, 12, 10));
    EXPECT_EQ(Area(img, clRed), TRect());

    // New text without a moving picture stops the timer at the next paint.
    label->HTMLText()->Clear();
    label->HTMLText()->Add("x<IMG src=\"file://" + dir.file("still.png") + "\">");
    // Only painting checks for animation again, so the timer stops here and not at Clear or Add.
    PaintControl(label.get());
    EXPECT_FALSE(label->AnimationTimer()->Enabled());
}

TEST_F(AnimatedLabel, TheEventLoopDrivesIt) {
    label->HTMLText()->Add("<IMG src=\"file://" + dir.file("anim.gif") + "\">");
    PaintControl(label.get());
    THTMLPicture* pic = label->PictureCache()->GetPicture(0);
    // Real timers within RunUntil's default 2 s must reach frame 2.
    EXPECT_TRUE(RunUntil([&] { return pic->Frame() == 2; }));
}

TEST_F(AnimatedLabel, ContainerPicturesAnimateOnceForAllTheirLabels) {
    TPictureContainer box(nullptr);
    TPictureItem* item = box.Items()->Add();
    item->SetName("Anim");
    // Two frames of 10 hundredths each, so one container tick of 100 equals one frame delay.
    Load(*item->Picture(), testgif::Make(12, 10, {{0, 0, 12, 10, kRed, 10}, {0, 0, 12, 10, kGreen, 10}}));
    EXPECT_TRUE(box.HasAnimation());
    EXPECT_EQ(box.AnimationTimer()->Interval(), 100u);
    THTMLabel other(nullptr);
    other.SetBounds(0, 0, 120, 40);
    for (THTMLabel* l : {label.get(), &other}) {
        l->SetPictureContainer(&box);
        l->HTMLText()->Add("<IMG src=\"anim\">");
        // Both labels paint the first, red frame and start their own timers.
        EXPECT_EQ(Area(PaintControl(l), clRed), TRect(0, 0, 12, 10));
        EXPECT_TRUE(l->AnimationTimer()->Enabled());
    }
    // Labels ticking do not step the shared picture; the container's own tick does.
    Tick(3);
    EXPECT_EQ(item->Picture()->Frame(), 1);
    const int before = box.FrameChanges();
    box.AnimationTimer()->OnTimer(box.AnimationTimer());
    // As with the label's own picture, the first switch needs one call more than the delay. The
    // two calls bring exactly one frame change.
    box.AnimationTimer()->OnTimer(box.AnimationTimer());
    EXPECT_EQ(item->Picture()->Frame(), 2);
    EXPECT_EQ(box.FrameChanges(), before + 1);
    EXPECT_EQ(Area(PaintControl(label.get()), clLime), TRect(0, 0, 12, 10));
    // Both labels read the shared picture and paint its green frame.
    EXPECT_EQ(Area(PaintControl(&other), clLime), TRect(0, 0, 12, 10));
}

} // namespace
