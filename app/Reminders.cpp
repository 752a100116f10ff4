#include "Reminders.h"

#include <algorithm>

#include "AlarmSummary.h"
#include "Alarms.h"
#include "Classes.h"
#include "ShowAlarm.h"
#include "SysUtils.h"

namespace {

// How far the clock may step back before the reminder check starts afresh.
constexpr long long ClockStepBackMinutes = 10;
// How long what rang is remembered: longer than any step back of the clock worth guarding against.
constexpr long long RaisedKeptMinutes = 2LL * 24 * 60;

AnsiString Described(const DueAlarm& Due) {
    return "Erinnerung um " + SysUtils::FormatDateTime("dd.mm.yyyy hh:nn", Due.Start);
}

} // namespace

TReminders::TReminders(TADOConnection* Connection, IReminderCharacter& Character,
                       std::function<void(const AnsiString&)> WriteDebugLog)
    : connection_(Connection), character_(Character), log_(std::move(WriteDebugLog)) {}

TReminders::~TReminders() = default;

void TReminders::StartNow() { lastMinute_ = MinuteNumber(SysUtils::Now()) - 1; }

bool TReminders::CheckDue() const { return MinuteNumber(SysUtils::Now()) != lastMinute_; }

void TReminders::Check(const AnsiString& User) {
    const long long current = MinuteNumber(SysUtils::Now());
    // Every minute is handled once: a check that comes late (a suspend, a modal dialog, a busy main
    // thread) takes every minute since the last one it handled, since a late popup beats a lost one.
    // The first check of a run covers every minute since the start, the first after the clock was
    // set back by more than a few minutes only its own; a small step back waits for the clock to
    // catch up. What rang is remembered besides, so a clock set back (or the autumn's repeated hour)
    // rings nothing twice.
    if (lastMinute_ >= 0 && current < lastMinute_ - ClockStepBackMinutes) lastMinute_ = -1;
    while (!raised_.empty() && std::get<0>(*raised_.begin()) < current - RaisedKeptMinutes)
        raised_.erase(raised_.begin());
    const long long first = lastMinute_ < 0 ? current : lastMinute_ + 1;
    if (first > current) return;
    problem_.clear();
    const std::vector<DueAlarm> due = DueAlarmsBetween(connection_, User, first, current);
    // From here on the minutes count as handled, whatever happens to single alarms.
    lastMinute_ = current;
    std::set<Occurrence> seenThisCheck;
    std::size_t characterCalls = 0;
    for (const DueAlarm& alarm : due) {
        // One occurrence is its start, user and subject; equal rows count as one each.
        Occurrence occurrence;
        try {
            occurrence = Occurrence{MinuteNumber(alarm.Start), alarm.User.Value(), alarm.Subject.Value(), 0};
        } catch (const std::exception& e) {
            // Without its subject nothing could be shown; the log names the minute and why.
            log_(Described(alarm) + " nicht lesbar: " + e.what() + "\n");
            continue;
        }
        while (raised_.count(occurrence) && seenThisCheck.count(occurrence)) ++std::get<3>(occurrence);
        seenThisCheck.insert(occurrence);
        if (!raised_.insert(occurrence).second) continue;
        for (const AnsiString& p : alarm.Problems) {
            log_(Described(alarm) + ": " + p + "\n");
            problem_ += (problem_.empty() ? "Erinnerung: " : " ") + p;
        }
        // The character comes to the corner for each alarm, but a storm of alarms is no reason to
        // start it a thousand times: no more often than popups are shown at once.
        if (characterCalls < ShownAtOnce) {
            ++characterCalls;
            try {
                character_.ComeToCorner();
            } catch (const std::exception& e) {
                // The popup comes all the same; only the character stays away.
                log_(Described(alarm) + ", Figur: " + e.what() + "\n");
            }
        }
        Raise(alarm, occurrence);
    }
}

void TReminders::Raise(const DueAlarm& Due) { Raise(Due, std::nullopt); }

void TReminders::Raise(const DueAlarm& Due, const std::optional<Occurrence>& Rung) {
    // What waits is kept as the popup would show it, not as large as anyone wrote it.
    waiting_.push_back({Alarms::AsShown(Due), Rung});
    QueueShowWaiting();
}

void TReminders::QueueShowWaiting() {
    if (showQueued_) return;
    showQueued_ = true;
    std::weak_ptr<bool> alive = alive_;
    Classes::QueueOnMainThread([this, alive] {
        if (alive.expired()) return;
        showQueued_ = false;
        ShowWaiting();
    });
}

void TReminders::ShowWaiting() {
    // However many fall due at once, a handful of windows shows them: the others wait, counted, and
    // each comes in its turn.
    while (!waiting_.empty() && Open().size() < ShownAtOnce) {
        const Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        try {
            Show(next.Due);
        } catch (const std::exception& e) {
            // Neither shown nor counted: it did not ring.
            if (next.Rung) raised_.erase(*next.Rung);
            log_(Described(next.Due) + " nicht gezeigt: " + e.what() + "\n");
        }
    }
    if (waiting_.empty()) {
        summary_.reset();
        return;
    }
    try {
        if (!summary_)
            summary_ = std::make_unique<TAlarmSummary>([this] {
                std::vector<AnsiString> lines;
                for (const Waiting& w : waiting_) {
                    // One line each, whatever breaks a subject holds.
                    AnsiString subject = w.Due.Subject.Value();
                    std::replace_if(
                        subject.begin(), subject.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
                    lines.push_back(SysUtils::FormatDateTime("dd.mm.yyyy hh:nn", w.Due.Start) + "  " + subject);
                }
                return lines;
            });
        summary_->Show(waiting_.size(), Taken());
    } catch (const std::exception& e) {
        // The waiting alarms still come, each when a popup is closed.
        summary_.reset();
        log_("Erinnerungen: die Zahl der wartenden (" + std::to_string(waiting_.size()) +
             ") nicht gezeigt: " + e.what() + "\n");
    }
}

void TReminders::Show(const DueAlarm& Due) {
    const std::vector<TRect> taken = Taken();
    std::weak_ptr<bool> alive = alive_;
    auto closed = [this, alive](ShowAlarm* Closed) {
        // The popup is still inside the click that closed it: it goes once that is over, and the
        // next waiting alarm takes its place.
        Classes::QueueOnMainThread([this, alive, Closed] {
            if (alive.expired()) return;
            Free(Closed);
            ShowWaiting();
        });
    };
    popups_.push_back(std::make_unique<ShowAlarm>(Due, character_, attentionTicks_, log_, std::move(closed)));
    ShowAlarm* shown = popups_.back().get();
    shown->OnSoundUnheard = [this](ShowAlarm* Alarm, const AnsiString& Why) { SoundUnheard(Alarm, Why); };
    try {
        shown->ShowPopup(taken);
    } catch (...) {
        // A popup half made is not kept; the caller logs why.
        Free(shown);
        throw;
    }
}

void TReminders::SoundUnheard(ShowAlarm* Alarm, const AnsiString& Why) {
    if (unheardLogged_.insert(Why).second) log_("Erinnerung ohne Ton: " + Why + "\n");
    // Told once a run, beside the popup that stayed silent, never as a dialog of its own.
    if (unheardTold_ || Alarm->Closed()) return;
    Alarm->ShowSoundNote(Why);
    unheardTold_ = true;
}

void TReminders::Free(ShowAlarm* Alarm) {
    const auto it = std::find_if(popups_.begin(), popups_.end(), [Alarm](const auto& p) { return p.get() == Alarm; });
    if (it == popups_.end()) return;
    // Taken out first: what its end sets off finds the list as it will be.
    std::unique_ptr<ShowAlarm> closed = std::move(*it);
    popups_.erase(it);
}

std::vector<TRect> TReminders::Taken() const {
    std::vector<TRect> taken;
    for (ShowAlarm* a : Open())
        if (a->Popup) taken.push_back(a->Popup->BoundsRect());
    if (summary_ && summary_->Popup) taken.push_back(summary_->Popup->BoundsRect());
    return taken;
}

std::vector<ShowAlarm*> TReminders::Open() const {
    std::vector<ShowAlarm*> open;
    for (const auto& p : popups_)
        if (!p->Closed()) open.push_back(p.get());
    return open;
}
