// Window styles, stacking and layered windows of forms; the program minimised and restored as a
// whole; application events as components; notification-area icons.
#include <QSystemTrayIcon>

#include <cstring>
#include <fstream>
#include <thread>

#include "AppEvnts.h"
#include "ControlsTestSupport.h"
#include "ExtCtrls.h"
#include "ShellNotify.h"
#include "WinUser.h"

using namespace controlstest;

namespace {
// The fixtures add nothing to WithApplication except NotifyIcons, whose TearDown sets the
// notification-area setting back to -1 after every test, because the icon tests below set it to 0
// or 1.
class WindowStyles : public WithApplication {};
class LayeredWindows : public WithApplication {};
class ProgramWindows : public WithApplication {};
class NotifyIcons : public WithApplication {
protected:
    void TearDown() override { ShellNotify::SetNotificationAreaForTesting(-1); }
};

// An empty result means the window has no shape of its own; after the layered style is removed the
// shape is expected to be empty again.
std::vector<TRect> Shape(TForm& f) { return WinUser::WindowShape(f.Handle()); }

// Adds width times height for each rectangle and does not merge overlaps, so an exact area check
// assumes the shape's rectangles do not overlap.
int Area(const std::vector<TRect>& rects) {
    int a = 0;
    for (const TRect& r : rects) a += r.Width() * r.Height();
    return a;
}
} // namespace

// A sizeable tool border maps to both WS_CAPTION and WS_THICKFRAME plus WS_EX_TOOLWINDOW. Clearing
// or setting those bits directly through SetWindowLong is read back as a change of BorderStyle,
// and the outer rectangle stays put while the client area grows or shrinks.
TEST_F(WindowStyles, StyleBitsFollowTheBorderAndTakingTheFrameKeepsTheOuterRectangle) {
    TForm form(nullptr);
    form.SetBorderStyle(bsSizeToolWin);
    form.SetBounds(100, 50, 300, 400);
    const HWND h = form.Handle();
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), WS_CAPTION | WS_THICKFRAME);
    EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    // The frame takes part of the 300 pixels, so the framed client width must be smaller than the
    // outer width.
    const int framedClient = form.ClientWidth();
    ASSERT_LT(framedClient, 300);

    SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) & ~(WS_CAPTION | WS_THICKFRAME));
    EXPECT_EQ(form.BorderStyle(), bsNone);
    // SetBounds takes left, top, width and height, so the outer rectangle is 100+300 = 400 wide
    // and 50+400 = 450 down.
    EXPECT_EQ(form.BoundsRect(), (TRect{100, 50, 400, 450}));
    EXPECT_EQ(form.ClientWidth(), 300);
    // Still off the task bar without its frame.
    EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    // The Qt widget keeps the Qt::Tool flag too, not only the style bit.
    EXPECT_TRUE(WidgetOf(&form)->windowFlags().testFlag(Qt::Tool));

    SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_CAPTION | WS_THICKFRAME);
    EXPECT_EQ(form.BorderStyle(), bsSizeToolWin);
    EXPECT_EQ(form.BoundsRect(), (TRect{100, 50, 400, 450}));
    // Putting the bits back gives the same frame as before, so the client width returns exactly to
    // the framed value.
    EXPECT_EQ(form.ClientWidth(), framedClient);
}

// For a handle that names no window, GetWindowLong returns 0 and leaves ERROR_INVALID_HANDLE for
// GetLastError. A null handle makes SetWindowPos fail.
TEST_F(WindowStyles, UnknownHandlesFailAndSetWindowPosHonoursItsFlags) {
    EXPECT_EQ(GetWindowLong(reinterpret_cast<HWND>(0x7FFFFFF0), GWL_STYLE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetWindowPos(nullptr, HWND_BOTTOM, 0, 0, 1, 1, 0));

    TForm form(nullptr);
    form.SetBounds(10, 20, 200, 100);
    // SWP_NOSIZE keeps the 200x100 size and takes only the position: 30+200 = 230 and 40+100 =
    // 140.
    EXPECT_TRUE(SetWindowPos(form.Handle(), HWND_BOTTOM, 30, 40, 250, 150, SWP_NOACTIVATE | SWP_NOSIZE));
    EXPECT_EQ(form.BoundsRect(), (TRect{30, 40, 230, 140}));
    // SWP_NOMOVE keeps 30,40 and applies the new size, giving 280,190. SWP_SHOWWINDOW also makes
    // the form visible.
    EXPECT_TRUE(SetWindowPos(form.Handle(), nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW));
    EXPECT_EQ(form.BoundsRect(), (TRect{30, 40, 280, 190}));
    EXPECT_TRUE(form.Visible());
    // ShowWindow returns whether the window was visible before the call. Hiding the visible form
    // therefore returns TRUE, and showing it again returns FALSE.
    EXPECT_TRUE(ShowWindow(form.Handle(), SW_HIDE));
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(ShowWindow(form.Handle(), SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
}

TEST_F(LayeredWindows, AttributesNeedTheLayeredStyleAndSetTheOpacity) {
    TForm form(nullptr);
    const HWND h = form.Handle();
    // Without WS_EX_LAYERED both the setter and the getter fail.
    EXPECT_FALSE(SetLayeredWindowAttributes(h, 0, 100, LWA_ALPHA));
    EXPECT_FALSE(GetLayeredWindowAttributes(h, nullptr, nullptr, nullptr));

    // Adding only the style, before any attributes, leaves the window at opacity 0.
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    // Layered and not yet given its look: nothing shows.
    EXPECT_EQ(WinUser::WindowOpacity(h), 0);
    // The colour key is stored with LWA_ALPHA even though only the alpha value is applied; the
    // getter returns all three values as they were given.
    ASSERT_TRUE(SetLayeredWindowAttributes(h, 0x123456, 185, LWA_ALPHA));
    COLORREF key = 0;
    Byte alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(h, &key, &alpha, &flags));
    EXPECT_EQ(key, 0x123456u);
    EXPECT_EQ(alpha, 185);
    EXPECT_EQ(flags, LWA_ALPHA);
    EXPECT_EQ(WinUser::WindowOpacity(h), 185);
    // Only the key, no alpha: fully opaque.
    SetLayeredWindowAttributes(h, 8, 40, LWA_COLORKEY);
    EXPECT_EQ(WinUser::WindowOpacity(h), 255);

    // Removing the layered style drops the opacity back to 255 and clears the shape. The
    // attributes can no longer be set.
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    EXPECT_EQ(WinUser::WindowOpacity(h), 255);
    EXPECT_TRUE(Shape(form).empty());
    EXPECT_FALSE(SetLayeredWindowAttributes(h, 0, 100, LWA_ALPHA));
}

// The form is filled with colour 8, and the same colour is used as the key, so only the white
// 50x30 panel at 20,10 should remain. Its area must be 1500, within x 20..70 and y 10..40.
TEST_F(LayeredWindows, PixelsInTheKeyColourAreCutFromTheWindow) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 120, 80);
    form.SetColor(TColor(8));
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clWhite);
    panel->SetBounds(20, 10, 50, 30);
    form.Show();
    const HWND h = form.Handle();
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(h, 8, 200, LWA_COLORKEY | LWA_ALPHA));
    // Computes the shape right away. The later checks show that it also follows repaints on its
    // own.
    WinUser::UpdateWindowShape(h);
    const std::vector<TRect> shape = Shape(form);
    ASSERT_FALSE(shape.empty());
    EXPECT_EQ(Area(shape), 50 * 30);
    for (const TRect& r : shape) {
        EXPECT_GE(r.Left, 20);
        EXPECT_GE(r.Top, 10);
        EXPECT_LE(r.Right, 70);
        EXPECT_LE(r.Bottom, 40);
    }
    // The cut is also applied to the Qt widget as a mask.
    EXPECT_FALSE(WidgetOf(&form)->mask().isEmpty());
    // With both flags set, the alpha of 200 still applies alongside the key.
    EXPECT_EQ(WinUser::WindowOpacity(h), 200);

    // The shape follows what the window shows, shortly after it painted.
    panel->SetColor(TColor(8));
    // The shape is rebuilt only after painting, so the check polls with RunUntil. A panel in the
    // key colour removes everything, and a red one brings back the full 50x30.
    EXPECT_TRUE(RunUntil([&] { return Area(Shape(form)) == 0; }));
    panel->SetColor(clRed);
    EXPECT_TRUE(RunUntil([&] { return Area(Shape(form)) == 50 * 30; }));
}

// A call from a worker thread returns TRUE and stores the alpha at once, so it reads 90 right
// after join. The opacity shown changes only once the main loop runs, which is why the last check
// polls.
TEST_F(LayeredWindows, AnotherThreadChangesTheWindowThroughTheMainLoop) {
    TForm form(nullptr);
    const HWND h = form.Handle();
    // Replaces the extended style with WS_EX_LAYERED alone rather than adding the bit.
    SetWindowLong(h, GWL_EXSTYLE, WS_EX_LAYERED);
    SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA);
    BOOL ok = FALSE;
    std::thread worker([&] { ok = SetLayeredWindowAttributes(h, 0, 90, LWA_ALPHA); });
    worker.join();
    EXPECT_TRUE(ok);
    Byte alpha = 0;
    GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 90);
    EXPECT_TRUE(RunUntil([&] { return WinUser::WindowOpacity(h) == 90; }));
}

TEST_F(ProgramWindows, MinimisingTheProgramHidesItsFormsAndBringingOneForwardRestoresThem) {
    TApplicationEvents events(nullptr);
    int minimised = 0, restored = 0;
    events.OnMinimize = [&](TObject*) { ++minimised; };
    events.OnRestore = [&](TObject*) { ++restored; };
    TForm shown(nullptr), hidden(nullptr);
    shown.Show();
    // Minimising the application's own handle hides every form shown at that time and fires
    // OnMinimize exactly once.
    ShowWindow(Application->Handle(), SW_MINIMIZE);
    EXPECT_TRUE(AppEvnts::ApplicationMinimized());
    EXPECT_FALSE(WidgetOf(&shown)->isVisible());
    EXPECT_FALSE(IsWindowVisible(shown.Handle()));
    EXPECT_EQ(minimised, 1);
    // Hiding the program's own window changes nothing.
    ShowWindow(Application->Handle(), SW_HIDE);
    EXPECT_TRUE(AppEvnts::ApplicationMinimized());

    // Bringing a form forward restores the program and fires OnRestore once. Only forms that were
    // shown before come back; the never-shown form stays hidden.
    EXPECT_TRUE(SetForegroundWindow(shown.Handle()));
    EXPECT_FALSE(AppEvnts::ApplicationMinimized());
    EXPECT_TRUE(WidgetOf(&shown)->isVisible());
    EXPECT_FALSE(WidgetOf(&hidden)->isVisible());
    EXPECT_EQ(restored, 1);
    // Restoring an already restored program does not fire OnRestore again.
    ShowWindow(Application->Handle(), SW_RESTORE);
    EXPECT_EQ(restored, 1);
}

// Every TApplicationEvents component hears each message in creation order, and a component setting
// handled stops the later ones and the window procedure. The wParam 0 message gives first, second
// and then delivery; the wParam 1 message gives only first. The application's own OnMessage still
// runs while the components are attached.
TEST_F(ProgramWindows, ApplicationEventsHearMessagesAndExceptionsAndHandBackTheHooks) {
    bool appSaw = false;
    Application->OnMessage = [&](TMsg&, bool&) { appSaw = true; };
    std::vector<std::string> log;
    {
        TApplicationEvents first(nullptr), second(nullptr);
        first.OnMessage = [&](TMsg& m, bool& handled) {
            if (m.message == WM_USER + 5) {
                log.push_back("first");
                handled = m.wParam == 1;
            }
        };
        second.OnMessage = [&](TMsg& m, bool&) {
            if (m.message == WM_USER + 5) log.push_back("second");
        };
        second.OnException = [&](TObject*, SysUtils::Exception* e) { log.push_back("failure: " + e->Message); };
        int delivered = 0;
        HWND wnd = AllocateHWnd([&](TMessage& m) {
            if (m.Msg == WM_USER + 5) ++delivered;
        });
        PostMessage(wnd, WM_USER + 5, 0, 0);
        PostMessage(wnd, WM_USER + 5, 1, 0);
        Application->ProcessMessages();
        EXPECT_EQ(delivered, 1);
        EXPECT_TRUE(appSaw);
        // Guarded catches the thrown Exception and passes it to OnException, which logs its
        // Message text.
        Vcl::Detail::Guarded(nullptr, [] { throw SysUtils::Exception("kaputt"); });
        DeallocateHWnd(wnd);
        EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first", "failure: kaputt"}));
    }
    // The last component gone, the application's own hook is back.
    appSaw = false;
    // Calling the restored hook directly with a default TMsg shows that it is the test's lambda
    // again.
    TMsg m;
    bool handled = false;
    ASSERT_TRUE(Application->OnMessage);
    Application->OnMessage(m, handled);
    EXPECT_TRUE(appSaw);
    // Cleared so that later tests start without an application hook.
    Application->OnMessage = nullptr;
}

// A mouse move sent to the panel's widget reaches OnMessage with the panel's handle. Its lParam
// holds the panel-local point 7,9, not the form-relative 17,19.
TEST_F(ProgramWindows, MouseMovesOverAnyWindowReachOnMessage) {
    TApplicationEvents events(nullptr);
    std::vector<TMsg> moves;
    events.OnMessage = [&](TMsg& m, bool&) {
        if (m.message == WM_MOUSEMOVE) moves.push_back(m);
    };
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 100, 100);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 50, 50);
    form.Show();
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 9), QPointF(7, 9), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(WidgetOf(panel), &move);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, panel->Handle());
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 7);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 9);
}

TEST_F(NotifyIcons, WithoutANotificationAreaNothingIsAdded) {
    // With the notification area set to 0, adding, changing and removing an icon all fail, and no
    // icon record exists.
    ShellNotify::SetNotificationAreaForTesting(0);
    HWND wnd = AllocateHWnd([](TMessage&) {});
    NOTIFYICONDATA data;
    data.hWnd = wnd;
    data.uID = 7;
    data.uFlags = NIF_TIP;
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));
    EXPECT_FALSE(ShellNotify::FindIcon(wnd, 7, data));
    DeallocateHWnd(wnd);
}

TEST_F(NotifyIcons, IconIsAddedChangedClickedAndRemoved) {
    // With the area set to 1, an icon can be added. Adding the same hWnd and uID a second time
    // fails.
    ShellNotify::SetNotificationAreaForTesting(1);
    std::vector<TMessage> got;
    HWND wnd = AllocateHWnd([&](TMessage& m) { got.push_back(m); });
    NOTIFYICONDATA data;
    data.hWnd = wnd;
    data.uID = 1002;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = 0x47D;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data));

    // Only NIF_TIP is set, so only the tooltip changes. The 70 characters offered come back as 63
    // both in the stored record and on the QSystemTrayIcon.
    NOTIFYICONDATA change;
    change.hWnd = wnd;
    change.uID = 1002;
    change.uFlags = NIF_TIP;
    std::string tip(70, 'x');
    std::memcpy(change.szTip, tip.c_str(), sizeof change.szTip - 1);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &change));
    NOTIFYICONDATA shown;
    ASSERT_TRUE(ShellNotify::FindIcon(wnd, 1002, shown));
    EXPECT_EQ(std::string(shown.szTip), std::string(63, 'x'));
    auto* tray = qobject_cast<QSystemTrayIcon*>(ShellNotify::TrayObject(wnd, 1002));
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip().toStdString(), std::string(63, 'x'));

    // Each activation is posted as the icon's callback message, with WParam set to the uID and
    // LParam naming a mouse message. DoubleClick becomes WM_LBUTTONDBLCLK, Context becomes
    // WM_RBUTTONUP and Trigger becomes WM_LBUTTONUP. The messages arrive only after
    // ProcessMessages.
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    emit tray->activated(QSystemTrayIcon::Context);
    emit tray->activated(QSystemTrayIcon::Trigger);
    Application->ProcessMessages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].Msg, 0x47Du);
    EXPECT_EQ(got[0].WParam, 1002u);
    EXPECT_EQ(got[0].LParam, WM_LBUTTONDBLCLK);
    EXPECT_EQ(got[1].LParam, WM_RBUTTONUP);
    EXPECT_EQ(got[2].LParam, WM_LBUTTONUP);

    // Deleting removes both the record and the Qt tray object.
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
    EXPECT_FALSE(ShellNotify::FindIcon(wnd, 1002, shown));
    EXPECT_EQ(ShellNotify::TrayObject(wnd, 1002), nullptr);
    DeallocateHWnd(wnd);
}

// With no instance, LoadIcon looks for a picture in the program folder and returns null when there
// is none. The name matches regardless of case, so ZBTESTICON finds zbtesticon.xpm.
TEST_F(NotifyIcons, TheProgramsIconIsAPictureBesideTheProgram) {
    const std::string folder = SysUtils::ProgramFolder();
    EXPECT_EQ(LoadIcon(nullptr, "NO_SUCH_ICON_HERE"), nullptr);
    // A picture named in another case is found too.
    const std::string file = folder + "zbtesticon.xpm";
    {
        std::ofstream out(file);
        out << "/* XPM */\nstatic const char *x[] = {\n\"2 2 2 1\",\n\". c #000000\",\n\"# c "
               "#FFFFFF\",\n\".#\",\n\"#.\"};\n";
    }
    HICON icon = LoadIcon(nullptr, "ZBTESTICON");
    // The file is removed before the handle is checked, so the loaded icon must not depend on the
    // file still being there.
    std::remove(file.c_str());
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(DestroyIcon(icon));
}
