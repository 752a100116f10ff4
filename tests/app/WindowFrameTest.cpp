// The window's frame, its place per view, its translucency and the fading.
#include "AppFixture.h"

#include <algorithm>
#include <chrono>

#include "Fadeing.h"
#include "WinUser.h"

using namespace apptest;

namespace {
// Same registry paths as in the tray tests: the user key and its subkey with the view and places.
const char* const kZorbelin = "\\Software\\Hallowerk\\Zorbelin";
const char* const kTarvolin = "\\Software\\Hallowerk\\Zorbelin\\Tarvolin";

// Unlike the tray fixture, this one does not initialise the application window.
class WindowFrame : public AppTest {
protected:
    std::string db;
    void SetUp() override {
        AppTest::SetUp();
        LayOutDesign();
        db = LayOutDatabase();
        WriteUserString(kZorbelin, "BENUTZER", "hans");
        WriteUserInteger(kTarvolin, "VORLAGE", 1);
    }
    void Connect(TProgram& form) { form.ADOConnection1->SetConnectionString(ZorbelinConnectionString(db)); }
    // -9999 means the key or the value is absent, so a test can tell "never written" from any
    // stored number.
    int ReadInt(const char* name) {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(kTarvolin) || !reg.ValueExists(name)) return -9999;
        return reg.ReadInteger(name);
    }
    // True while the window has the layered extended style, which the hidden frame uses for its
    // colour key and opacity.
    bool Layered(TProgram& form) { return (GetWindowLong(form.Window().Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }
};

using Steps = std::vector<int>;

// A fade thread that records its steps and windows instead of touching a window. The thread is the
// last member, so it has ended before anything it writes to goes.
struct RecordedFade {
    // Guards `steps` and `windows`, which the fade thread writes while the test thread reads them.
    std::mutex mutex;
    Steps steps;
    std::vector<HWND> windows;
    // Counts completion reports. `Run` waits for this count to rise past its value at the start.
    std::atomic<int> done{0};
    Fadeing fade;
    RecordedFade() {
        // No delay between steps, so a whole fade takes no real time.
        fade.Pause = [](int) {};
        // Records each alpha and the window it was meant for, instead of changing a window.
        fade.Apply = [this](HWND w, COLORREF, Byte a) {
            std::lock_guard<std::mutex> lock(mutex);
            steps.push_back(a);
            windows.push_back(w);
        };
        fade.OnFadeDone = [this](bool) { ++done; };
    }
    // Clears the recorded steps, starts a fade in the given direction, and waits up to 20 seconds
    // for its report while pumping messages. Returns a copy of the steps taken.
    Steps Run(bool in) {
        const int before = done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            steps.clear();
        }
        fade.Start(in);
        testsupport::PollUntil([&] { return done > before; }, 20000,
                               [] {
                                   Application->ProcessMessages();
                                   usleep(1000);
                               });
        // The copy is made under the lock, because the thread may still be writing.
        std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }
};
} // namespace

// Hiding and showing the frame keeps the client area at one screen place. The offsets measured
// while framed are stored and reused only by the same frame.
TEST_F(WindowFrame, HidingAndShowingTheFrameKeepsTheClientAreaInPlace) {
    WriteUserInteger(kTarvolin, "Alpha", 200);
    TProgram form;
    Connect(form);
    // Where start-up's placement put it.
    form.Window().SetPosition(poDesigned);
    form.Window().SetBounds(100, 200, 300, 460);
    const TRect framedClient{0, 0, form.Window().ClientWidth(), form.Window().ClientHeight()};
    // Rough frame sizes from the framed client: dx is half the width lost, dy is the height lost
    // minus one dx. For example, a 290×430 client gives dx = 5 and dy = 25.
    const int dx = (300 - framedClient.Width()) / 2, dy = (460 - framedClient.Height()) - dx;

    // The first hide (at start-up) neither moves nor remembers anything.
    form.Frame().SetFrameVisible(false);
    EXPECT_EQ(form.Window().BoundsRect(), (TRect{100, 200, 400, 660}));
    EXPECT_EQ(ReadInt("divL"), -9999);
    EXPECT_EQ(form.Window().BorderStyle(), bsNone);
    EXPECT_EQ(form.ColorKey(), 8);
    EXPECT_EQ(form.ViewParameters.ColorKeyHtml, "#080000");
    EXPECT_FALSE(form.Tray().Fensterrahmensichtbar1->Checked);
    EXPECT_TRUE(Layered(form));
    EXPECT_EQ(WinUser::WindowOpacity(form.Window().Handle()), 200);
    COLORREF key = 0;
    Byte alpha = 0;
    DWORD flags = 0;
    // The hidden window uses both the colour key and the alpha of 200 from the settings.
    ASSERT_TRUE(GetLayeredWindowAttributes(form.Window().Handle(), &key, &alpha, &flags));
    EXPECT_EQ(key, 8u);
    EXPECT_EQ(flags, LWA_COLORKEY | LWA_ALPHA);
    EXPECT_EQ(form.Window().Color(), 8);
    EXPECT_EQ(form.BuildCount(), 1);

    // The frame goes round the client area where it is, opaque and white.
    form.Frame().SetFrameVisible(true);
    // The client area stays where the frameless window was, so the framed window grows up and to
    // the left.
    EXPECT_EQ(form.Window().ClientOrigin(), (TPoint{100, 200}));
    EXPECT_EQ(form.Window().BoundsRect().Width(), 300);
    // How far the client area lies inside the framed window, as the platform puts it.
    const int fx = form.Window().ClientOrigin().X - form.Window().Left(),
              fy = form.Window().ClientOrigin().Y - form.Window().Top();
    EXPECT_GE(fx, 0);
    EXPECT_GE(fy, dy);
    EXPECT_EQ(form.Window().BorderStyle(), bsSizeToolWin);
    EXPECT_EQ(form.ViewParameters.ColorKeyHtml, "#FFFFFF");
    EXPECT_TRUE(form.Tray().Fensterrahmensichtbar1->Checked);
    EXPECT_FALSE(Layered(form));
    EXPECT_EQ(WinUser::WindowOpacity(form.Window().Handle()), 255);

    form.Frame().SetFrameVisible(false);
    EXPECT_EQ(form.Window().BoundsRect(), (TRect{100, 200, 400, 660}));
    // Stored on the hide that follows a framed state, as the offsets just measured.
    EXPECT_EQ(ReadInt("divL"), fx);
    EXPECT_EQ(ReadInt("divT"), fy);
    // Offsets stored by another frame are not taken over.
    WriteUserInteger(kTarvolin, "divL", 50);
    form.Frame().SetFrameVisible(true);
    EXPECT_EQ(form.Window().Left(), 100 - fx);
    EXPECT_EQ(form.Window().Top(), 200 - fy);
    // One build for each change of frame: the three changes above plus the earlier build.
    EXPECT_EQ(form.BuildCount(), 4);
    EXPECT_TRUE(form.Window().Visible());
}

// Every close request (WM_CLOSE, system command 1 or SC_CLOSE) arms a one-second timer instead of
// closing. When the timer fires, it hides the frame and stops itself.
TEST_F(WindowFrame, CloseBoxHidesTheFrameASecondLaterAndNeverCloses) {
    TProgram form;
    Connect(form);
    int closes = 0;
    CountCloses(form, closes);
    form.Window().Show();
    form.Window().Perform(WM_CLOSE);
    EXPECT_TRUE(form.Frame().WindowCloseTimer->Enabled());
    EXPECT_EQ(form.Frame().WindowCloseTimer->Interval(), 1000u);
    EXPECT_EQ(closes, 0);
    // Disarmed before each request, so each request is seen to arm the timer anew.
    form.Frame().WindowCloseTimer->SetEnabled(false);
    EXPECT_EQ(form.Window().Perform(WM_SYSCOMMAND, 1), 0);
    EXPECT_TRUE(form.Frame().WindowCloseTimer->Enabled());
    form.Frame().WindowCloseTimer->SetEnabled(false);
    form.Window().Perform(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_TRUE(form.Frame().WindowCloseTimer->Enabled());
    // The timer handler is called directly rather than waiting a second.
    form.Frame().WindowCloseTimerTimer(form.Frame().WindowCloseTimer);
    EXPECT_FALSE(form.Frame().WindowCloseTimer->Enabled());
    EXPECT_FALSE(form.Frame().FrameVisible);
    EXPECT_TRUE(form.Window().Visible());
    EXPECT_EQ(closes, 0);
}

// Defaults by view: view 1 sits 310 pixels from the right edge, 290 wide and 40 shorter than the
// screen (on 1920×1080: left 1610, height 1040). View 0 sits at left 20, 150 narrower and 50
// shorter than the screen.
TEST_F(WindowFrame, PlacementDefaultsDependOnTheViewAndTheScreen) {
    TProgram form;
    const int sw = Screen->Width(), sh = Screen->Height();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTarvolin, false));
    reg.DeleteValue("VORLAGE");
    form.Frame().LoadWindowPlacement();
    // A missing view is read as 1 and written back.
    EXPECT_EQ(ReadInt("VORLAGE"), 1);
    EXPECT_EQ(form.Window().Left(), sw - 310);
    EXPECT_EQ(form.Window().Width(), 290);
    EXPECT_EQ(form.Window().Height(), sh - 40);

    WriteUserInteger(kTarvolin, "VORLAGE", 0);
    form.Frame().LoadWindowPlacement();
    EXPECT_EQ(form.Window().Left(), 20);
    EXPECT_EQ(form.Window().Width(), sw - 150);
    EXPECT_EQ(form.Window().Height(), sh - 50);

    // One value missing: the defaults, all of them.
    WriteUserInteger(kTarvolin, "FormPosLeftMonth", 33);
    WriteUserInteger(kTarvolin, "FormPosWidthMonth", 444);
    form.Frame().LoadWindowPlacement();
    EXPECT_EQ(form.Window().Left(), 20);
    EXPECT_EQ(form.Window().Width(), sw - 150);
    WriteUserInteger(kTarvolin, "FormPosHeightMonth", 555);
    form.Frame().LoadWindowPlacement();
    EXPECT_EQ(form.Window().BoundsRect(), (TRect{33, form.Window().Top(), 33 + 444, form.Window().Top() + 555}));
}

// Huge or negative values written straight into the registry file must still give a window inside
// the work area and no smaller than 250×400.
TEST_F(WindowFrame, PlacesAndSizesFromADamagedSettingsFileStayInsideTheWorkArea) {
    const TRect work = Screen->WorkAreaRect();
    TProgram form;
    for (const char* big : {"7fffffff", "80000000", "fffffff0"}) {
        const std::string huge = std::string("dword:") + big;
        dir.write("registry/HKEY_CURRENT_USER.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin\\Tarvolin]\n"
                  "\"VORLAGE\"=dword:00000001\n\"FormPosLeftNormal\"=" +
                      huge + "\n\"FormPosTopNormal\"=" + huge + "\n\"FormPosWidthNormal\"=" + huge +
                      "\n\"FormPosHeightNormal\"=" + huge + "\n");
        form.Frame().LoadWindowPlacement();
        const TRect r = form.Window().BoundsRect();
        EXPECT_GE(r.Left, work.Left) << big;
        EXPECT_LE(r.Right, work.Right) << big;
        EXPECT_LE(r.Height(), work.Height()) << big;
        // Never below the window's least size.
        EXPECT_GE(r.Width(), 250) << big;
        EXPECT_GE(r.Height(), 400) << big;
    }
}

// The place is saved under the keys of the view shown. An unreadable view saves under the month
// keys and leaves the normal keys unwritten.
TEST_F(WindowFrame, PlacementIsSavedForTheViewShown) {
    TProgram form;
    form.Window().SetBounds(11, 22, 333, 444);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTarvolin, false));
    reg.DeleteValue("VORLAGE");
    // Unreadable view: the month's values.
    form.Frame().SaveWindowPlacement();
    EXPECT_EQ(ReadInt("FormPosTopMonth"), 22);
    EXPECT_EQ(ReadInt("FormPosLeftMonth"), 11);
    EXPECT_EQ(ReadInt("FormPosWidthMonth"), 333);
    EXPECT_EQ(ReadInt("FormPosHeightMonth"), 444);
    EXPECT_EQ(ReadInt("FormPosTopNormal"), -9999);
    WriteUserInteger(kTarvolin, "VORLAGE", 2);
    form.Window().SetBounds(1, 2, 300, 400);
    form.Frame().SaveWindowPlacement();
    EXPECT_EQ(ReadInt("FormPosTopNormal"), 2);
    EXPECT_EQ(ReadInt("FormPosHeightNormal"), 400);
    // The month value from the first save survives the save for view 2.
    EXPECT_EQ(ReadInt("FormPosTopMonth"), 22);
}

// Each change of size re-arms the resize timer. A single save and build follow a second after the
// last change, and only once the placement has been loaded.
TEST_F(WindowFrame, ResizingSavesAndRebuildsOnceASecondAfterTheLastChange) {
    TProgram form;
    Connect(form);
    form.Window().SetBounds(10, 20, 300, 400);
    form.Frame().ResizeTimerTimer(form.Frame().ResizeTimer);
    // Without a loaded placement, the timer handler builds nothing.
    EXPECT_EQ(form.BuildCount(), 0); // not before start-up has placed the window
    form.Frame().PlacementLoaded = true;
    for (int w : {310, 320, 330}) {
        form.Window().SetBounds(10, 20, w, 400);
        EXPECT_TRUE(form.Frame().ResizeTimer->Enabled());
        // Messages are pumped between changes, but the timer does not fire this soon.
        Application->ProcessMessages();
    }
    EXPECT_EQ(form.BuildCount(), 0);
    EXPECT_TRUE(WaitUntil([&] { return form.BuildCount() > 0; }, 3000));
    // A little longer: no second save or build follows.
    WaitUntil([] { return false; }, 1300);
    EXPECT_EQ(form.BuildCount(), 1);
    EXPECT_FALSE(form.Frame().ResizeTimer->Enabled());
    // The last width is the one stored.
    EXPECT_EQ(ReadInt("FormPosWidthNormal"), 330);
}

// Runs without the fixture, on its own empty registry file. With no values, the limits are 240 and
// 255. Values outside 50..255 are pulled into that range first. A low limit not below the high one
// then gives 245 and 255: 0/30 becomes 50/30 and ends as 245/255, while -5/300 becomes 50/255.
TEST(FadeLimits, LowNotBelowHighGivesTheFixedPair) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv registry{"ZORBELIN_REGISTRY", dir.file("registry")};
    int low = 0, high = 0;
    Fadeing::ReadLimits(low, high);
    EXPECT_EQ(low, 240);
    EXPECT_EQ(high, 255);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTarvolin, true));
    for (auto [a, b, l, h] : {std::tuple{200, 100, 245, 255},
                              {250, 250, 245, 255},
                              {240, 255, 240, 255},
                              {50, 80, 50, 80},
                              // A damaged file: what the dialog offers, never an invisible window.
                              {0, 30, 245, 255},
                              {int(0x80000000u), 0x7fffffff, 50, 255},
                              {-5, 300, 50, 255}}) {
        reg.WriteInteger("Alpha", a);
        reg.WriteInteger("AlphaAktive", b);
        Fadeing::ReadLimits(low, high);
        EXPECT_EQ(low, l) << a << "/" << b;
        EXPECT_EQ(high, h) << a << "/" << b;
    }
}

// A fade ends exactly on its limit, and the next fade starts where the last one stopped. With
// 200/100 the limits become 245/255, so fading out from 255 takes a single step.
TEST_F(WindowFrame, FadesRestExactlyAtTheirLimitsAndGoOnFromWhereTheyStopped) {
    WriteUserInteger(kTarvolin, "Alpha", 240);
    WriteUserInteger(kTarvolin, "AlphaAktive", 255);
    RecordedFade f;
    EXPECT_EQ(f.Run(true), (Steps{250, 255}));
    EXPECT_EQ(f.Run(false), (Steps{245, 240}));
    EXPECT_EQ(f.Run(true), (Steps{250, 255}));
    // New limits are read after each fade.
    WriteUserInteger(kTarvolin, "Alpha", 200);
    WriteUserInteger(kTarvolin, "AlphaAktive", 100);
    EXPECT_EQ(f.Run(false), (Steps{245}));
    EXPECT_EQ(f.Run(true), (Steps{255}));
}

// The fade is turned round while it runs and picks up the new window at once. The two starts end
// with only one report.
TEST_F(WindowFrame, AFadeTurnsRoundAndTakesTheWindowHandedOverWhileItRan) {
    WriteUserInteger(kTarvolin, "Alpha", 100);
    WriteUserInteger(kTarvolin, "AlphaAktive", 250);
    RecordedFade f;
    // A 2 ms pause per step keeps the fade running long enough to be turned round.
    f.fade.Pause = [](int) { usleep(2000); };
    // Fake handles: `Apply` only records them, so no window is ever touched.
    HWND first = reinterpret_cast<HWND>(std::intptr_t(0x10)), second = reinterpret_cast<HWND>(std::intptr_t(0x20));
    f.fade.Window = first;
    f.fade.Start(true);
    // Waits until at least three steps have been taken.
    ASSERT_TRUE(testsupport::SleepUntil(
        [&] {
            std::lock_guard<std::mutex> lock(f.mutex);
            return f.steps.size() >= 3;
        },
        20000));
    // While it runs, the main thread hands over another window and turns the fade round.
    f.fade.Window = second;
    f.fade.ColorKey = 0xFFFFFF;
    // `Run` cleared the steps, so these cover the rest of the fade that turned round: alpha rises
    // to a peak above 100, then falls without rising again to end on 100.
    const Steps steps = f.Run(false);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_GT(*std::max_element(steps.begin(), steps.end()), 100);
    EXPECT_EQ(steps.back(), 100);
    EXPECT_TRUE(std::is_sorted(std::max_element(steps.begin(), steps.end()), steps.end(), std::greater<int>()));
    // The fade that turned round has ended with its one report; nothing runs on after it.
    WaitUntil([] { return false; }, 300);
    std::lock_guard<std::mutex> lock(f.mutex);
    EXPECT_EQ(f.done, 1);
    EXPECT_EQ(f.steps, steps);
    EXPECT_EQ(f.windows.front(), first);
    // The first step went to the first window and the last to the one handed over.
    EXPECT_EQ(f.windows.back(), second);
}

// Hiding the frame sets the low opacity and marks the window faded out. Each fade reports its
// direction, and the window reaches the matching limit.
TEST_F(WindowFrame, FadeThreadChangesTheWindowAndTellsWhichWayItWent) {
    WriteUserInteger(kTarvolin, "Alpha", 100);
    WriteUserInteger(kTarvolin, "AlphaAktive", 220);
    TProgram form;
    Connect(form);
    form.Frame().SetFrameVisible(false);
    EXPECT_EQ(WinUser::WindowOpacity(form.Window().Handle()), 100);
    EXPECT_TRUE(form.Frame().FadedOut);
    // Fading out again while already out starts no thread.
    form.Frame().FadeOut(); // already out: nothing starts
    EXPECT_EQ(form.Frame().FadeThread(), nullptr);
    form.Frame().FadeIn();
    ASSERT_TRUE(WaitUntil([&] { return !form.Frame().FadedOut; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return WinUser::WindowOpacity(form.Window().Handle()) == 220; }, 2000));
    form.Frame().FadeOut();
    ASSERT_TRUE(WaitUntil([&] { return form.Frame().FadedOut; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return WinUser::WindowOpacity(form.Window().Handle()) == 100; }, 2000));
}

// Mouse movement arms a 400 ms check. Where activation does the fading, the check stops and only
// activation starts a fade. Otherwise a check that finds no page under the mouse fades out.
TEST_F(WindowFrame, MouseOverFadesOnlyWhenActivationDoesNot) {
    TProgram form;
    TMsg move{nullptr, WM_MOUSEMOVE, 0, 0};
    bool handled = false;
    // The message is passed on, not handled.
    form.ApplicationEvents1->OnMessage(move, handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(form.Frame().MouseOverCheck->Enabled());
    EXPECT_EQ(form.Frame().MouseOverCheck->Interval(), 400u);

    form.ViewParameters.FadeOnActivation = true;
    form.Frame().MouseOverCheckTimer(form.Frame().MouseOverCheck);
    EXPECT_FALSE(form.Frame().MouseOverCheck->Enabled());
    EXPECT_EQ(form.Frame().FadeThread(), nullptr);
    form.Frame().ApplicationEvents1Activate(nullptr);
    ASSERT_NE(form.Frame().FadeThread(), nullptr);
    EXPECT_TRUE(form.Frame().FadeThread()->Direction());

    // Without a page under the mouse the window fades out and the check stops.
    TProgram other(nullptr);
    other.Frame().FadedOut = false;
    other.Frame().MouseOverCheck->SetEnabled(true);
    other.Frame().MouseOverCheckTimer(other.Frame().MouseOverCheck);
    EXPECT_FALSE(other.Frame().MouseOverCheck->Enabled());
    ASSERT_NE(other.Frame().FadeThread(), nullptr);
    EXPECT_FALSE(other.Frame().FadeThread()->Direction());
    // On this window, deactivation does not touch the fade the check started.
    other.Frame().ApplicationEvents1Deactivate(nullptr); // activation does not fade this window
    EXPECT_FALSE(other.Frame().FadeThread()->Direction());
}

// Ten rounds of showing and hiding the frame must keep the framed window inside the work area.
// They must bring the unframed window back to the same bounds and client area, and leave the
// stored place unchanged.
TEST_F(WindowFrame, TenFrameCyclesLeaveTheClientAreaAndTheStoredPlaceAsTheyWere) {
    TProgram form;
    Connect(form);
    const TRect work = Screen->WorkAreaRect();
    form.Window().SetPosition(poDesigned);
    form.Window().SetBounds(work.Right - 310, work.Top + 20, 290, std::min(700, work.Height() - 40));
    form.Window().Show();
    // Start-up hides the frame before the place counts.
    form.Frame().SetFrameVisible(false);
    WaitUntil([] { return false; }, 300);
    form.Frame().PlacementLoaded = true;
    // Saves the starting place so that `before` can be compared at the end.
    form.Frame().SaveWindowPlacement();
    const TRect bounds = form.Window().BoundsRect();
    const TPoint origin = form.Window().ClientOrigin();
    const TRect client = form.Window().ClientRect();
    const auto stored = [&] {
        return std::vector<int>{ReadInt("FormPosLeftNormal"), ReadInt("FormPosTopNormal"),
                                ReadInt("FormPosWidthNormal"), ReadInt("FormPosHeightNormal")};
    };
    const std::vector<int> before = stored();
    ASSERT_EQ(before, (std::vector<int>{bounds.Left, bounds.Top, bounds.Width(), bounds.Height()}));
    for (int cycle = 0; cycle < 10; ++cycle) {
        form.Frame().SetFrameVisible(true);
        WaitUntil([] { return false; }, 100);
        const TRect framed = form.Window().BoundsRect();
        EXPECT_GE(framed.Left, work.Left) << cycle;
        EXPECT_GE(framed.Top, work.Top) << cycle;
        EXPECT_LE(framed.Right, work.Right) << cycle;
        EXPECT_LE(framed.Bottom, work.Bottom) << cycle;
        form.Frame().SetFrameVisible(false);
        // A window manager places the window a moment later.
        WaitUntil([&] { return form.Window().ClientOrigin() == origin; }, 2000);
        EXPECT_EQ(form.Window().ClientOrigin(), origin) << cycle;
        EXPECT_EQ(form.Window().ClientRect(), client) << cycle;
        EXPECT_EQ(form.Window().BoundsRect(), bounds) << cycle;
    }
    // What a change of size stored meanwhile (a second after it) is the place it had.
    WaitUntil([&] { return !form.Frame().ResizeTimer->Enabled(); }, 3000);
    EXPECT_EQ(stored(), before);
}
