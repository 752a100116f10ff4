#pragma once
// The reminders: which minutes have been handled, which alarms rang, and the popups they opened.
// What falls due is the calendar's to say; each due alarm gets a popup of its own, made on the main
// thread in the order of the alarms, with the character beside it. A handful are shown at once;
// the others wait, counted in one more popup, and each comes when one shown is closed.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ADODB.h"
#include "DueAlarms.h"
#include "ReminderCharacter.h"
#include "Types.h"

class ShowAlarm;
class TAlarmSummary;

class TReminders {
public:
    // Connection is the window's; the character comes to each popup; what goes wrong with a single
    // reminder is written to the log.
    TReminders(TADOConnection* Connection, IReminderCharacter& Character,
               std::function<void(const AnsiString&)> WriteDebugLog);
    // Frees the popups still open.
    ~TReminders();
    TReminders(const TReminders&) = delete;
    TReminders& operator=(const TReminders&) = delete;

    // The first check covers every minute from now on.
    void StartNow();
    // True when a minute not yet handled has come.
    bool CheckDue() const;
    // Raises a popup for each alarm of User whose start minute lies in the minutes not yet handled.
    // A database that cannot be read raises, and the minutes stay open for the next tick.
    void Check(const AnsiString& User);
    // Queues the popup of one alarm: it is made on the main thread after those queued before it,
    // when there is room.
    void Raise(const DueAlarm& Due);
    // How many popups (also postponed ones) are open at once at most; more due alarms wait.
    static constexpr std::size_t ShownAtOnce = 5;

    // For the user (German), after a check: which values of the alarms it rang were odd and rang
    // as empty ones; "" when none was.
    const AnsiString& Problem() const { return problem_; }

    // The last minute handled (minutes since 1899-12-30), -1 before the first.
    long long LastMinute() const { return lastMinute_; }
    // The occurrences rung and still remembered.
    std::size_t RaisedCount() const { return raised_.size(); }
    // The popups shown and not yet closed, in the order of their alarms.
    std::vector<ShowAlarm*> Open() const;
    // The alarms due and not yet shown, and the popup that counts them (none while none wait).
    std::size_t WaitingCount() const { return waiting_.size(); }
    TAlarmSummary* Summary() const { return summary_.get(); }
    // The attention ticks the popups have counted so far (0 to 20): one count for all of them, so
    // two popups open at once draw attention sooner.
    int AttentionTicks() const { return attentionTicks_; }
    void SetAttentionTicks(int Value) { attentionTicks_ = Value; }

private:
    // One occurrence rung: its start minute, user, subject and the count of equal rows before it.
    using Occurrence = std::tuple<long long, std::string, std::string, int>;
    struct Waiting {
        DueAlarm Due;
        // What the check remembered of it, none for an alarm raised by other means.
        std::optional<Occurrence> Rung;
    };
    void Raise(const DueAlarm& Due, const std::optional<Occurrence>& Rung);
    // Shows waiting alarms while there is room, then says how many still wait.
    void ShowWaiting();
    void QueueShowWaiting();
    void Show(const DueAlarm& Due);
    void Free(ShowAlarm* Alarm);
    void SoundUnheard(ShowAlarm* Alarm, const AnsiString& Why);
    // The places of the popups open and of the summary.
    std::vector<TRect> Taken() const;

    TADOConnection* connection_;
    IReminderCharacter& character_;
    std::function<void(const AnsiString&)> log_;
    long long lastMinute_ = -1;
    AnsiString problem_;
    // The occurrences rung (shown, or waiting and counted), by start minute, user, subject and the
    // count of equal rows.
    std::set<Occurrence> raised_;
    // The popups shown, also those closed and not yet freed, oldest first.
    std::vector<std::unique_ptr<ShowAlarm>> popups_;
    std::deque<Waiting> waiting_;
    std::unique_ptr<TAlarmSummary> summary_;
    bool showQueued_ = false;
    int attentionTicks_ = 0;
    // What kept a sound from being heard was logged (each cause once) and told beside a popup (once).
    std::set<std::string> unheardLogged_;
    bool unheardTold_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
