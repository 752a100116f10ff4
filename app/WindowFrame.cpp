#include "WindowFrame.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Fadeing.h"
#include "Settings.h"
#include "WinApi.h"
#include "WinUser.h"
#include "WindowPlacement.h"

namespace {
constexpr LONG CaptionAndSizing = WS_CAPTION | WS_THICKFRAME;
} // namespace

TWindowFrame::TWindowFrame(TForm& Window, ::ViewParameters& View, TMenuItem* FrameItem)
    : window_(Window), view_(View), frameItem_(FrameItem) {
    MouseOverCheck = new TTimer(&window_);
    MouseOverCheck->SetEnabled(false);
    MouseOverCheck->SetInterval(400);
    ResizeTimer = new TTimer(&window_);
    ResizeTimer->SetEnabled(false);
    ResizeTimer->SetInterval(1000);
    WindowCloseTimer = new TTimer(&window_);
    WindowCloseTimer->SetEnabled(false);
    WindowCloseTimer->SetInterval(1000);
    MouseOverCheck->OnTimer = [this](TObject* Sender) { MouseOverCheckTimer(Sender); };
    ResizeTimer->OnTimer = [this](TObject* Sender) { ResizeTimerTimer(Sender); };
    WindowCloseTimer->OnTimer = [this](TObject* Sender) { WindowCloseTimerTimer(Sender); };
}

TWindowFrame::~TWindowFrame() = default;

void TWindowFrame::EndFade() { fader_.reset(); }

namespace {
using V = TSettingsValue;

// The settings with a view stored: a missing one is written as the default view (the key made when
// missing). Unwritten, the missing value still means the default view.
TSettingsValue SettingsWithView() {
    TSettings& settings = TSettings::Program();
    TSettingsValue s = settings.Current();
    if (!s.WasRead("VORLAGE") && settings.Write(&V::VORLAGE, SettingDefault::VORLAGE, true)) s = settings.Current();
    return s;
}

// The window's place in the month view, or in the others.
struct TPlaceFields {
    TSettingField<int> Top, Left, Width, Height;
};
TPlaceFields PlaceOf(bool Month) {
    if (Month) return {&V::FormPosTopMonth, &V::FormPosLeftMonth, &V::FormPosWidthMonth, &V::FormPosHeightMonth};
    return {&V::FormPosTopNormal, &V::FormPosLeftNormal, &V::FormPosWidthNormal, &V::FormPosHeightNormal};
}
} // namespace

// The top of the window for the view, which the placement itself leaves alone.
void TWindowFrame::ReadTopPlacement() {
    int top = 20;
    const TSettingsValue s = SettingsWithView();
    if (s.WasRead("VORLAGE")) {
        const TSettingField<int> field = PlaceOf(s.VORLAGE == 0).Top;
        if (s.WasRead(TSettings::NameOf(field))) top = s.*field;
    }
    if (top < 0) top = 20;
    // Wholly inside the work area, whatever the settings file holds.
    const TRect work = Screen->WorkAreaRect();
    window_.SetTop(WindowPlacement::FitIntoWorkArea(window_.Left(), top, window_.Width(), window_.Height(), work).Top);
}

void TWindowFrame::LoadWindowPlacement() {
    const TSettingsValue s = SettingsWithView();
    if (!s.KeyFound) return;
    // The view the page shows, whatever number the file holds.
    const int view = s.VORLAGE;
    const TPlaceFields place = PlaceOf(view == 0);
    const int sw = Screen->Width(), sh = Screen->Height();
    int left = s.*place.Left, width = s.*place.Width, height = s.*place.Height;
    const bool stored = s.WasRead(TSettings::NameOf(place.Left)) && s.WasRead(TSettings::NameOf(place.Width)) &&
                        s.WasRead(TSettings::NameOf(place.Height));
    if (!stored) {
        if (view == 0) {
            left = 20;
            width = sw - 150;
            height = sh - 50;
        } else {
            // The desktop has no Windows Sidebar to keep clear of.
            left = sw - 310;
            width = 290;
            height = sh - 40;
        }
    }
    // The stored (or default) place wins over the platform's choice for a new window, as it does
    // where the window exists before its placement is loaded. A damaged or foreign settings file
    // may hold any number: the window stays inside the work area and never below its least size
    // (a huge size would take the memory of a window of that size). The top comes later, from its
    // own value, and is only held to the work area's height here.
    const TRect fitted =
        WindowPlacement::FitIntoWorkArea(left, Screen->WorkAreaTop(), width, height, Screen->WorkAreaRect(),
                                         window_.Constraints()->MinWidth(), window_.Constraints()->MinHeight());
    window_.SetPosition(poDesigned);
    window_.SetBounds(fitted.Left, window_.Top(), fitted.Width(), fitted.Height());
}

void TWindowFrame::SetFrameVisible(bool Visible) {
    // Where the client area is, taken while the window is still shown with the frame it has.
    const TPoint clientOrigin = window_.ClientOrigin();
    window_.SetVisible(false);
    if (Visible) {
        view_.ColorKey = 0xFFFFFF;
        RebuildCalendar(SysUtils::Now(), true);
    } else {
        view_.ColorKey = 8;
        if (frameToggled_) {
            // The client area stays where it was on the screen; the window keeps its size. Where
            // the framed window still stands as it was put, the frameless one goes back exactly.
            const bool untouched = FrameVisible && window_.BoundsRect() == framedBounds_;
            const int dx = untouched ? framelessBounds_.Left - window_.Left() : clientOrigin.X - window_.Left();
            const int dy = untouched ? framelessBounds_.Top - window_.Top() : clientOrigin.Y - window_.Top();
            if (untouched) window_.SetBoundsRect(framelessBounds_);
            else window_.SetBounds(window_.Left() + dx, window_.Top() + dy, window_.Width(), window_.Height());
            // Kept for the next run (the key is the window's; none, nothing is written).
            TSettings& settings = TSettings::Program();
            if (settings.Current().KeyFound && !(settings.Write(&V::divL, dx) && settings.Write(&V::divT, dy)) &&
                WriteDebugLog)
                WriteDebugLog("divL/divT nicht gespeichert\n");
        }
        RebuildCalendar(SysUtils::Now(), true);
    }
    const LONG style = GetWindowLong(window_.Handle(), GWL_STYLE);
    SetWindowLong(window_.Handle(), GWL_STYLE, Visible ? style | CaptionAndSizing : style & ~CaptionAndSizing);
    if (Visible) {
        // The frame goes round the client area where it is (offsets stored by an earlier run may
        // belong to another frame): the window moves out by the frame's left and top, and stays
        // inside the work area.
        if (!FrameVisible) framelessBounds_ = window_.BoundsRect();
        const TRect frame = window_.FrameExtents();
        const TRect work = Screen->WorkAreaRect();
        const int left = std::max(work.Left, std::min(window_.Left() - frame.Left, work.Right - window_.Width()));
        const int top = std::max(work.Top, std::min(window_.Top() - frame.Top, work.Bottom - window_.Height()));
        window_.SetBounds(left, top, window_.Width(), window_.Height());
        framedBounds_ = window_.BoundsRect();
    }
    frameItem_->Checked = Visible;
    const LONG exStyle = GetWindowLong(window_.Handle(), GWL_EXSTYLE);
    if (Visible) {
        // A framed window is opaque.
        SetWindowLong(window_.Handle(), GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
    } else {
        SetWindowLong(window_.Handle(), GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        ApplyWindowAlpha();
    }
    SetWindowPos(window_.Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    window_.SetVisible(true);
    if (Visible) FitFrameToClient();
    FrameVisible = Visible;
    frameToggled_ = true;
}

void TWindowFrame::FitFrameToClient() {
    // The window manager's frame is known only once it has drawn it, and may differ from the one
    // foreseen: the framed window then moves once more so that the client area is where it was.
    const TPoint wanted{framelessBounds_.Left, framelessBounds_.Top};
    for (int waited = 0; waited < 300 && window_.ClientOrigin() != wanted; waited += 10) {
        Application->ProcessMessages();
        if (window_.ClientOrigin() != wanted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const TPoint at = window_.ClientOrigin();
    if (at != wanted) {
        const TRect work = Screen->WorkAreaRect();
        const int left = std::max(work.Left, std::min(window_.Left() + wanted.X - at.X, work.Right - window_.Width()));
        const int top = std::max(work.Top, std::min(window_.Top() + wanted.Y - at.Y, work.Bottom - window_.Height()));
        window_.SetBounds(left, top, window_.Width(), window_.Height());
    }
    framedBounds_ = window_.BoundsRect();
}

void TWindowFrame::ToggleFrame() { SetFrameVisible(!frameItem_->Checked); }

void TWindowFrame::WindowCloseTimerTimer(TObject*) {
    WindowCloseTimer->SetEnabled(false);
    SetFrameVisible(false);
}

void TWindowFrame::ApplyWindowAlpha() {
    // A fresh profile has no value yet: the settings dialog's default serves.
    const int alpha = TSettings::Program().Current().Alpha;
    window_.SetColor(view_.ColorKey);
    SetLayeredWindowAttributes(window_.Handle(), COLORREF(view_.ColorKey), static_cast<Byte>(alpha),
                               LWA_COLORKEY | LWA_ALPHA);
}

void TWindowFrame::SaveWindowPlacement() {
    TSettings& settings = TSettings::Program();
    try {
        if (!settings.CreateKey()) return;
    } catch (const std::exception& e) {
        if (WriteDebugLog) WriteDebugLog(e.what());
        return;
    }
    const TSettingsValue s = settings.Current();
    const TPlaceFields place = PlaceOf(!s.WasRead("VORLAGE") || s.VORLAGE == 0);
    const std::pair<TSettingField<int>, int> values[] = {{place.Top, window_.Top()},
                                                         {place.Left, window_.Left()},
                                                         {place.Width, window_.Width()},
                                                         {place.Height, window_.Height()}};
    for (const auto& [field, value] : values)
        if (!settings.Write(field, value) && WriteDebugLog)
            WriteDebugLog(AnsiString(TSettings::NameOf(field)) + " nicht gespeichert\n");
}

void TWindowFrame::FormResize(TObject*) {
    ResizeTimer->SetEnabled(false);
    ResizeTimer->SetEnabled(true);
}

void TWindowFrame::ResizeTimerTimer(TObject*) {
    ResizeTimer->SetEnabled(false);
    if (!PlacementLoaded) return;
    SaveWindowPlacement();
    // The window settling at the start, or moved without a change of size, keeps its page and
    // whatever date the user went to meanwhile.
    if (PageFitsWindow && PageFitsWindow()) return;
    RebuildCalendar(SysUtils::Date(), false);
}

void TWindowFrame::StartFade(bool In) {
    // A fade thread that ended on a failure (reported as such) is replaced: the window must still fade.
    if (fader_ && fader_->Finished()) fader_.reset();
    if (!fader_) {
        fader_ = std::make_unique<Fadeing>();
        fader_->OnFadeDone = [this](bool in) { FadedOut = !in; };
    }
    fader_->Window = window_.Handle();
    fader_->ColorKey = COLORREF(view_.ColorKey);
    fader_->SetPriority(tpHigher);
    fader_->Start(In);
}

void TWindowFrame::FadeIn() {
    if (FadedOut) StartFade(true);
}

void TWindowFrame::FadeOut() {
    if (!FadedOut) StartFade(false);
}

void TWindowFrame::MouseOverCheckTimer(TObject*) {
    if (view_.FadeOnActivation) {
        MouseOverCheck->SetEnabled(false);
        return;
    }
    bool inside = false;
    if (TWebBrowser* browser = Browser ? Browser() : nullptr) {
        const TPoint p = browser->ScreenToClient(Forms::GetCursorPos());
        inside = PtInRect(browser->ClientRect(), p);
    }
    if (inside) {
        FadeIn();
    } else {
        FadeOut();
        MouseOverCheck->SetEnabled(false);
    }
}

void TWindowFrame::ApplicationEvents1Activate(TObject*) {
    if (view_.FadeOnActivation) FadeIn();
}

void TWindowFrame::ApplicationEvents1Deactivate(TObject*) {
    if (view_.FadeOnActivation) FadeOut();
}
