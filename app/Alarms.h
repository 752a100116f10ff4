#pragma once
// The alarm popup: each due appointment gets a small borderless window in the lower right corner of
// the work area with the alarm text, the alarm sound, a link to postpone it by ten minutes, one to
// show its notes, and a button that closes it.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "Buttons.h"
#include "Classes.h"
#include "DueAlarms.h"
#include "EditBoxes.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "HTMLabel.h"
#include "ReminderCharacter.h"
#include "StdCtrls.h"

// One reminder's popup, made on the main thread. Its owner (the reminders) frees it once it was
// closed; until then the object holds the popup's event handlers.
class ShowAlarm {
public:
    // The popup's text and notes are made from its alarm here; the character comes to it, and what
    // goes wrong with the character goes to Log. AttentionTicks is the count its owner shares among
    // every popup it opens (0 to 20). Closed is told when the popup was closed, from inside the click
    // that closed it.
    ShowAlarm(const DueAlarm& Due, IReminderCharacter& Character, int& AttentionTicks,
              std::function<void(const AnsiString&)> Log, std::function<void(ShowAlarm*)> Closed);
    ~ShowAlarm();
    ShowAlarm(const ShowAlarm&) = delete;
    ShowAlarm& operator=(const ShowAlarm&) = delete;

    TTimer* RemindTimer = nullptr;
    TTimer* AttentionTimer = nullptr;
    TForm* Popup = nullptr;
    THTMLabel* PopupLabel = nullptr;
    TPlainMemo* NotesMemo = nullptr;
    TBitmap* BackgroundBitmap = nullptr;
    TSpeedButton* CloseButton = nullptr;
    // Why the alarm is not heard, once told; none before.
    TLabel* SoundNote = nullptr;

    // Told on the main thread, maybe after the popup came, when its sound found no output to take
    // it, with why in a few German words.
    std::function<void(ShowAlarm*, const AnsiString&)> OnSoundUnheard;

    // Builds and shows the popup at the lowest place the rectangles Taken (the other popups) leave free.
    void ShowPopup(const std::vector<TRect>& Taken);
    void PopupPaint(TObject* Sender);
    void PopupClosed(TObject* Sender, TCloseAction& Action);
    void ClosePopup(TObject* Sender);
    void AnchorClick(TObject* Sender, const AnsiString& Anchor);
    void Remind(TObject* Sender);
    void AgentAttention(TObject* Sender);
    // Says at the popup's foot that its sound is not heard, and why.
    void ShowSoundNote(const AnsiString& Why);

    // The popup's text (markup, the subject as text in its third line) and its notes.
    const TStringList* AlarmHtml() const { return html_.get(); }
    const AnsiString& AlarmNotes() const { return notes_; }
    // The popup was closed; the object waits for its owner to free it.
    bool Closed() const { return closed_; }

private:
    IReminderCharacter& character_;
    int& attentionTicks_;
    std::function<void(const AnsiString&)> log_;
    std::function<void(ShowAlarm*)> onClosed_;
    std::unique_ptr<TStringList> html_;
    AnsiString notes_;
    // What the character says: the subject as it stands.
    AnsiString spoken_;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The alarm sound; what keeps it from being heard goes to OnSoundUnheard.
    void RingAlarm();
    void KeepNoteInSight();
};

// The popup beside the alarm popups when more alarms are due than are shown at once: it says how
// many wait, and its link lists them. Each waiting alarm comes as a popup once one shown is closed.
class TAlarmSummary {
public:
    // Waiting gives the waiting alarms' lines for the list (start and subject), oldest first.
    explicit TAlarmSummary(std::function<std::vector<AnsiString>()> Waiting);
    ~TAlarmSummary();
    TAlarmSummary(const TAlarmSummary&) = delete;
    TAlarmSummary& operator=(const TAlarmSummary&) = delete;

    TForm* Popup = nullptr;
    THTMLabel* PopupLabel = nullptr;
    TPlainMemo* ListMemo = nullptr;
    TBitmap* BackgroundBitmap = nullptr;

    // Shows the popup at the lowest place Taken leaves free, or where it is, saying that Count wait.
    void Show(std::size_t Count, const std::vector<TRect>& Taken);
    void AnchorClick(TObject* Sender, const AnsiString& Anchor);
    std::size_t Count() const { return count_; }
    // What the popup says of the count: "7 weitere Termine sind fällig."
    static AnsiString CountText(std::size_t Count);
    // The list shows at most this many lines, the last saying how many more there are.
    static constexpr std::size_t ListedAtMost = 1000;

private:
    void ShowText();
    std::function<std::vector<AnsiString>()> waiting_;
    std::size_t count_ = 0;
};

// The product's web page, opened by the anchor "gourl".
extern const char* const AlarmWebPage;

namespace Alarms {
// The picture behind the popup, the program's bitmap "BACKGROUND2"; its size is the popup's size.
void LoadBackground(TBitmap* Bitmap);
// Plays the sound chosen in the settings, or rings the bell when it cannot be read. Unheard is told
// on the main thread, at once or once the sound was read, when neither found an output to take it,
// with why in a few German words.
void PlayAlarmSound(const std::function<void(const AnsiString&)>& Unheard = {});
// The place of a new popup of w x h: the lowest free place in a column above the corner of the work
// area, the columns going left, beside the rectangles Taken; with the work area full the corner.
TRect FreePlace(const TRect& Work, int w, int h, const std::vector<TRect>& Taken);
// The alarm as a popup shows it: subject and notes cut where the popup would cut them.
DueAlarm AsShown(const DueAlarm& Due);
} // namespace Alarms
