#include "Alarms.h"

#include <algorithm>

#include "DueAlarms.h"
#include "MMSystem.h"
#include "Settings.h"
#include "Resources.h"
#include "ShellApi.h"
#include "TextEncoding.h"
#include "Trace.h"
#include "WinApi.h"

const char* const AlarmWebPage = "https://www.hallowerk.de/";

namespace {
constexpr TColor PopupColor = 0xC0DCC0;
// The background picture's usual size, kept for a program that lacks the picture.
constexpr int BackgroundWidth = 250, BackgroundHeight = 100;
constexpr unsigned PostponeMs = 600000;
constexpr int LastAttentionTick = 20, AttentionTick = 15;
// What a popup lays out of an appointment anyone may have written: a line of subject and a few
// pages of notes; the rest is marked as left out.
constexpr std::size_t SubjectChars = 200;
constexpr std::size_t NotesChars = 20000;

// The popups' own texts.
const char* const HtmlHead = "<FONT  size=\"8\"  face=\"Arial\"><P align=\"left\">";

// A popup: borderless, on top of the others, as large as its picture, its bottom right corner at
// the lowest free place of the work area.
TForm* MakePopup(TBitmap* Background, const std::vector<TRect>& Taken) {
    Alarms::LoadBackground(Background);
    const int w = Background->Width(), h = Background->Height();
    const TRect place = Alarms::FreePlace(Screen->WorkAreaRect(), w, h, Taken);
    auto* popup = new TForm(nullptr);
    popup->SetVisible(false);
    popup->SetBorderStyle(bsNone);
    popup->SetBounds(place.Left, place.Top, w, h);
    popup->SetColor(PopupColor);
    return popup;
}

// The memo of a popup, where the label was, read-only in the popup's colour.
TPlainMemo* MakeMemo(TForm* Popup, const AnsiString& Text) {
    auto* memo = new TPlainMemo(Popup);
    memo->SetBounds(10, 35, Popup->Width() - 20, Popup->Height() - 45);
    memo->SetParent(Popup);
    memo->SetText(Text);
    memo->SetColor(PopupColor);
    memo->SetReadOnly(true);
    return memo;
}
} // namespace

namespace Alarms {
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
} // namespace Alarms

ShowAlarm::ShowAlarm(const DueAlarm& Due, IReminderCharacter& Character, int& AttentionTicks,
                     std::function<void(const AnsiString&)> Log, std::function<void(ShowAlarm*)> Closed)
    : character_(Character), attentionTicks_(AttentionTicks), log_(std::move(Log)), onClosed_(std::move(Closed)), html_(std::make_unique<TStringList>()) {
    const AnsiString subject = TextEncoding::CutChars(Due.Subject.Value(), SubjectChars);
    try {
        notes_ = TextEncoding::CutChars(Due.Notes.Value(), NotesChars);
    } catch (const std::exception&) {
        // The popup comes without them, and its memo says so.
        notes_ = "kein Text eingetragen";
    }
    html_->Add("<FONT  size=\"8\"  face=\"Arial\"><P align=\"left\"><SHAD>Termin:</SHAD><br><P align=\"center\">");
    html_->Add("<A href=\"verschieben\">...später...</A> - <A href=\"memo\">...Memo...</A><br></P><P "
               "align=\"center\"><B>");
    // The subject is anyone's text in a shared database: shown as text, never as markup, and
    // spoken as the text it is.
    html_->Add(HTMLEscape(subject));
    html_->Add("</FONT></P>");
    spoken_ = subject;
}

ShowAlarm::~ShowAlarm() {
    // The popup owns its label, button, timers and memo.
    delete Popup;
    delete BackgroundBitmap;
}

void ShowAlarm::ShowPopup(const std::vector<TRect>& Taken) {
    BackgroundBitmap = new TBitmap;
    Popup = MakePopup(BackgroundBitmap, Taken);
    Popup->OnClose = [this](TObject* Sender, TCloseAction& Action) { PopupClosed(Sender, Action); };
    const int w = Popup->Width(), h = Popup->Height();
    const TRect place = Popup->BoundsRect();
    NotesMemo = nullptr;

    PopupLabel = new THTMLabel(Popup);
    PopupLabel->SetBounds(10, 10, w - 10 - 5, h - 10 - 20);
    PopupLabel->SetParent(Popup);
    PopupLabel->SetTransparent(true);

    // The character stands on the right part of the popup; one that fails leaves the popup alone.
    try {
        character_.StandOn(place.Right, place.Top);
        if (character_.ComeForward()) character_.SayReminder(spoken_);
    } catch (const std::exception& e) {
        if (log_) log_("Erinnerung \"" + spoken_ + "\", Figur: " + e.what() + "\n");
    }
    PopupLabel->SetHTMLText(html_.get());
    Popup->SetFormStyle(fsStayOnTop);
    RingAlarm();
    PopupLabel->OnAnchorClick = [this](TObject* Sender, const AnsiString& Anchor) { AnchorClick(Sender, Anchor); };

    CloseButton = new TSpeedButton(Popup);
    CloseButton->SetFlat(true);
    CloseButton->SetParent(Popup);
    CloseButton->SetCaption("OK");
    // A square of 15 pixels, grown where the font needs more room for "OK"; its right edge stays.
    int side = 15;
    {
        TCanvas measure;
        measure.SetFont(CloseButton->Font());
        side = std::max({side, measure.TextWidth("OK") + 6, measure.TextHeight("OK") + 2});
    }
    CloseButton->SetBounds(w - 11 - side, 11, side, side);
    CloseButton->SetHint("Schliessen!");
    CloseButton->SetShowHint(true);
    CloseButton->OnClick = [this](TObject* Sender) { ClosePopup(Sender); };

    RemindTimer = new TTimer(Popup);
    RemindTimer->SetEnabled(false);
    RemindTimer->OnTimer = [this](TObject* Sender) { Remind(Sender); };
    AttentionTimer = new TTimer(Popup);
    AttentionTimer->SetInterval(5000);
    AttentionTimer->OnTimer = [this](TObject* Sender) { AgentAttention(Sender); };
    AttentionTimer->SetEnabled(true);

    Popup->OnPaint = [this](TObject* Sender) { PopupPaint(Sender); };
    Popup->Show();
    Popup->Repaint();
    Trace::Step("reminder shown");
}

void ShowAlarm::PopupPaint(TObject*) {
    if (BackgroundBitmap) Popup->Canvas()->Draw(0, 0, BackgroundBitmap);
}

void ShowAlarm::PopupClosed(TObject*, TCloseAction&) {
    if (closed_) return;
    closed_ = true;
    delete BackgroundBitmap;
    BackgroundBitmap = nullptr;
    delete RemindTimer;
    RemindTimer = nullptr;
    delete AttentionTimer;
    AttentionTimer = nullptr;
    delete NotesMemo;
    NotesMemo = nullptr;
    delete SoundNote;
    SoundNote = nullptr;
    if (onClosed_) onClosed_(this);
}

void ShowAlarm::ClosePopup(TObject*) { Popup->Close(); }

void ShowAlarm::AnchorClick(TObject*, const AnsiString& Anchor) {
    if (Anchor == "verschieben") {
        RemindTimer->SetInterval(PostponeMs);
        RemindTimer->SetEnabled(true);
        Popup->SetVisible(false);
    } else if (Anchor == "memo") {
        if (!PopupLabel) return;
        // The label is still inside its own click: it is hidden now and freed afterwards, unless the
        // popup, its owner, went first and took it along.
        THTMLabel* label = PopupLabel;
        PopupLabel = nullptr;
        label->SetVisible(false);
        label->OnAnchorClick = nullptr;
        std::weak_ptr<bool> alive = alive_;
        Classes::QueueOnMainThread([label, alive] {
            if (!alive.expired()) delete label;
        });
        NotesMemo = MakeMemo(Popup, notes_);
        KeepNoteInSight();
    } else if (Anchor == "gourl") {
        ShellExecute(Application->Handle(), "open", AlarmWebPage, nullptr, nullptr, SW_SHOW);
    }
}

void ShowAlarm::Remind(TObject*) {
    RingAlarm();
    Popup->SetVisible(true);
}

void ShowAlarm::RingAlarm() {
    std::weak_ptr<bool> alive = alive_;
    Alarms::PlayAlarmSound([this, alive](const AnsiString& Why) {
        // The popup may have gone while the sound was read.
        if (!alive.expired() && OnSoundUnheard) OnSoundUnheard(this, Why);
    });
}

void ShowAlarm::ShowSoundNote(const AnsiString& Why) {
    if (!Popup || SoundNote) return;
    SoundNote = new TLabel(Popup);
    SoundNote->SetAutoSize(false);
    SoundNote->SetTransparent(true);
    SoundNote->Font()->SetSize(7);
    SoundNote->SetCaption("Kein Ton: " + Why + ".");
    SoundNote->SetBounds(10, Popup->Height() - 16, Popup->Width() - 20, 14);
    SoundNote->SetParent(Popup);
    KeepNoteInSight();
}

void ShowAlarm::KeepNoteInSight() {
    if (!SoundNote) return;
    // Over the notes it goes to the top, where the alarm text began, beside the close button:
    // neither covers the other.
    if (NotesMemo) {
        const int right = CloseButton ? CloseButton->Left() - 4 : Popup->Width() - 10;
        SoundNote->SetBounds(10, NotesMemo->Top() - 18, std::max(0, right - 10), 14);
    }
    SoundNote->BringToFront();
}

void ShowAlarm::AgentAttention(TObject*) {
    ++attentionTicks_;
    character_.KeepAwake();
    if (Popup && Popup->Visible() && attentionTicks_ == AttentionTick && character_.ShowIfLoaded()) {
        for (const char* animation :
             {"GetAttention", "GetAttentionContinued", "GetAttentionContinued", "GetAttentionReturn"})
            character_.Play(animation);
        return;
    }
    if (attentionTicks_ > LastAttentionTick) attentionTicks_ = 0;
}

TAlarmSummary::TAlarmSummary(std::function<std::vector<AnsiString>()> Waiting) : waiting_(std::move(Waiting)) {}

TAlarmSummary::~TAlarmSummary() {
    delete Popup;
    delete BackgroundBitmap;
}

AnsiString TAlarmSummary::CountText(std::size_t Count) {
    return Count == 1 ? AnsiString("1 weiterer Termin ist fällig.")
                      : std::to_string(Count) + " weitere Termine sind fällig.";
}

void TAlarmSummary::Show(std::size_t Count, const std::vector<TRect>& Taken) {
    count_ = Count;
    if (!Popup) {
        BackgroundBitmap = new TBitmap;
        Popup = MakePopup(BackgroundBitmap, Taken);
        // It goes when nothing waits any more, not before: nothing has a button to close it.
        Popup->OnClose = [](TObject*, TCloseAction& Action) { Action = caNone; };
        PopupLabel = new THTMLabel(Popup);
        PopupLabel->SetBounds(10, 10, Popup->Width() - 10 - 5, Popup->Height() - 10 - 20);
        PopupLabel->SetParent(Popup);
        PopupLabel->SetTransparent(true);
        PopupLabel->OnAnchorClick = [this](TObject* Sender, const AnsiString& Anchor) { AnchorClick(Sender, Anchor); };
        Popup->SetFormStyle(fsStayOnTop);
        Popup->OnPaint = [this](TObject*) { Popup->Canvas()->Draw(0, 0, BackgroundBitmap); };
        ShowText();
        Popup->Show();
        Popup->Repaint();
        return;
    }
    ShowText();
}

void TAlarmSummary::ShowText() {
    auto html = std::make_unique<TStringList>();
    if (ListMemo) {
        // Above the list only the count.
        html->Add(std::string(HtmlHead) + "<SHAD>" + CountText(count_) + "</SHAD></FONT></P>");
        std::vector<AnsiString> lines = waiting_ ? waiting_() : std::vector<AnsiString>{};
        AnsiString text;
        for (std::size_t i = 0; i < lines.size() && i < ListedAtMost; ++i) text += lines[i] + "\r\n";
        if (lines.size() > ListedAtMost)
            text += "… und " + std::to_string(lines.size() - ListedAtMost) + " weitere\r\n";
        ListMemo->SetText(text);
    } else {
        html->Add(std::string(HtmlHead) + "<SHAD>Weitere Termine:</SHAD><br><P align=\"center\">");
        html->Add("<A href=\"liste\">...Liste...</A><br></P><P align=\"center\"><B>");
        html->Add(CountText(count_) + "</B><br>Ist einer geschlossen, kommt der nächste.");
        html->Add("</FONT></P>");
    }
    PopupLabel->SetHTMLText(html.get());
}

void TAlarmSummary::AnchorClick(TObject*, const AnsiString& Anchor) {
    if (Anchor != "liste" || ListMemo) return;
    ListMemo = MakeMemo(Popup, "");
    ShowText();
}
