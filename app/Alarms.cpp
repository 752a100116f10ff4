#include "Alarms.h"

#include <algorithm>

#include "DueAlarms.h"
#include "MMSystem.h"
#include "Resources.h"
#include "Settings.h"
#include "ShellApi.h"
#include "TextEncoding.h"
#include "Trace.h"
#include "WinApi.h"

const char* const AlarmWebPage = "https://www.hallowerk.de/";

namespace {
// The background picture's usual size, kept for a program that lacks the picture.
constexpr int BackgroundWidth = 250, BackgroundHeight = 100;
} // namespace

namespace Alarms {
const char* const PopupHtmlHead = "<FONT  size=\"8\"  face=\"Arial\"><P align=\"left\">";

void LoadBackground(TBitmap* Bitmap) {
    if (Resources::LoadBitmap(Bitmap, "BACKGROUND2")) return;
    // Without its picture the popup still comes, at the picture's usual size in its own colour: an
    // alarm that cannot be seen is lost.
    Bitmap->SetSize(BackgroundWidth, BackgroundHeight);
    Bitmap->Canvas()->Brush()->SetColor(PopupColor);
    Bitmap->Canvas()->FillRect({0, 0, BackgroundWidth, BackgroundHeight});
}

void PlayAlarmSound(const std::function<void(const AnsiString&)>& Unheard) {
    const auto bell = [&Unheard] {
        MessageBeep(0);
        // The bell, too, needs an output.
        if (Unheard && !MMSystem::AudioOutputAvailable()) Unheard(MMSystem::NoOutputWhy);
    };
    // A sound that is not stored plays the platform's own; one stored as anything but a text beeps.
    const TSettingsValue settings = TSettings::Program().Current();
    if (!settings.Problem.empty() || (!settings.WasRead("Wav") && !settings.IsAbsent("Wav"))) {
        bell();
        return;
    }
    try {
        MMSystem::PlaySoundTelling(settings.Wav.c_str(), nullptr, SND_FILENAME | SND_ASYNC,
                                   [Unheard](const std::string& Why) {
                                       if (Unheard) Unheard(Why);
                                   });
    } catch (const std::exception&) {
        // The reminder is heard all the same.
        bell();
    }
}

TRect FreePlace(const TRect& Work, int w, int h, const std::vector<TRect>& Taken) {
    // A popup still open (also a postponed one, which comes back where it was) keeps its place.
    for (int right = Work.Right; right - w >= Work.Left; right -= w) {
        for (int bottom = Work.Bottom; bottom - h >= Work.Top; bottom -= h) {
            const TRect place{right - w, bottom - h, right, bottom};
            bool free = true;
            for (const TRect& other : Taken) {
                TRect both;
                if (IntersectRect(both, place, other)) free = false;
            }
            if (free) return place;
        }
    }
    return {Work.Right - w, Work.Bottom - h, Work.Right, Work.Bottom};
}

DueAlarm AsShown(const DueAlarm& Due) {
    // One character more than the popup shows, so that the popup cuts and marks it as it would.
    DueAlarm shown = Due;
    if (Due.Subject.Readable())
        shown.Subject = AppointmentField<AnsiString>(TextEncoding::CutChars(Due.Subject.Value(), SubjectChars + 1));
    if (Due.Notes.Readable())
        shown.Notes =
            AppointmentField<AnsiString>(TextEncoding::CutChars(Due.Notes.Value(), NotesChars + 1), Due.Notes.IsNull());
    return shown;
}

TForm* MakePopup(TBitmap* Background, const std::vector<TRect>& Taken) {
    LoadBackground(Background);
    const int w = Background->Width(), h = Background->Height();
    const TRect place = FreePlace(Screen->WorkAreaRect(), w, h, Taken);
    auto* popup = new TForm(nullptr);
    popup->SetVisible(false);
    popup->SetBorderStyle(bsNone);
    popup->SetBounds(place.Left, place.Top, w, h);
    popup->SetColor(PopupColor);
    return popup;
}

TPlainMemo* MakeMemo(TForm* Popup, const AnsiString& Text) {
    auto* memo = new TPlainMemo(Popup);
    memo->SetBounds(10, 35, Popup->Width() - 20, Popup->Height() - 45);
    memo->SetParent(Popup);
    memo->SetText(Text);
    memo->SetColor(PopupColor);
    memo->SetReadOnly(true);
    return memo;
}
} // namespace Alarms
