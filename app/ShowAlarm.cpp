#include "ShowAlarm.h"

#include <algorithm>

#include "Alarms.h"
#include "ShellApi.h"
#include "TextEncoding.h"
#include "Trace.h"
#include "WinApi.h"

namespace {
constexpr unsigned PostponeMs = 600000;
constexpr int LastAttentionTick = 20, AttentionTick = 15;
} // namespace

ShowAlarm::ShowAlarm(const DueAlarm& Due, IReminderCharacter& Character, int& AttentionTicks,
                     std::function<void(const AnsiString&)> Log, std::function<void(ShowAlarm*)> Closed)
    : character_(Character),
      attentionTicks_(AttentionTicks),
      log_(std::move(Log)),
      onClosed_(std::move(Closed)),
      html_(std::make_unique<TStringList>()) {
    const AnsiString subject = TextEncoding::CutChars(Due.Subject.Value(), Alarms::SubjectChars);
    try {
        notes_ = TextEncoding::CutChars(Due.Notes.Value(), Alarms::NotesChars);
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
    Popup = Alarms::MakePopup(BackgroundBitmap, Taken);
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
        NotesMemo = Alarms::MakeMemo(Popup, notes_);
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
