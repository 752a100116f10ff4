#include "DueAlarms.h"

#include <cmath>

namespace {

constexpr double MsPerDay = 86400000.0;
constexpr double MsPerMinute = 60000.0;

// The earliest time that falls in Minute: half a millisecond before it, since times are rounded to
// the millisecond.
double MinuteBegins(long long Minute) { return (double(Minute) * MsPerMinute - 0.5) / MsPerDay; }

// The flag as the program reads it: any number but 0, or "True"; "False" written as text asks for
// no alarm, nor does a value that is no flag at all.
bool AlarmAsked(TField* Field) {
    try {
        return Field && !Field->IsNull() && Field->AsBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

long long MinuteNumber(TDateTime Time) {
    return static_cast<long long>(std::floor(std::round(double(Time) * MsPerDay) / MsPerMinute));
}

std::vector<DueAlarm> DueAlarmsBetween(TADOConnection* Connection, const AnsiString& User, long long First,
                                       long long Last) {
    if (Last < First) return {};
    // The bounds reach a hundredth of a millisecond beyond the minutes, more than the numbers can be
    // off: which minute a start on the edge falls in is decided below, by the rounding of every check.
    const double slack = 0.01 / MsPerDay;
    TField *start = nullptr, *user = nullptr, *subject = nullptr, *notes = nullptr, *alarm = nullptr;
    std::vector<DueAlarm> due;
    ForEachAppointmentRow(
        Connection, "(Benutzer = 'alle' OR Benutzer = ?) AND Alarm <> 0 AND StartTime >= ? AND StartTime < ?",
        {Variant(User), Variant(MinuteBegins(First) - slack), Variant(MinuteBegins(Last + 1) + slack)},
        [&due] { due.clear(); },
        [&](TDataSet& row, const OversizedColumns& oversized, bool fresh) {
            if (fresh) {
                start = row.FindField("StartTime");
                user = row.FindField("Benutzer");
                subject = row.FindField("Subject");
                notes = row.FindField("Notes");
                alarm = row.FindField("Alarm");
            }
            if (!AlarmAsked(alarm)) return;
            const AppointmentField<TDateTime> when = DateTimeField(start, "StartTime", oversized);
            // No time, so no minute it could be due in.
            if (!when.Readable() || when.IsOdd() || when.IsNull()) return;
            const long long minute = MinuteNumber(when.Value());
            if (minute < First || minute > Last) return;
            DueAlarm d{when.Value(),
                       TextField(user, "Benutzer", oversized),
                       TextField(subject, "Subject", oversized),
                       TextField(notes, "Notes", oversized),
                       {}};
            // It rings with what can be read; the user hears which value could not be.
            if (d.Subject.Readable() && d.Subject.IsNull())
                d.Problems.push_back(OddValueText(d.Subject, when, "Subject", NoSubjectWhy));
            if (d.Subject.IsOdd()) d.Problems.push_back(OddValueText(d.Subject, when, "Subject", d.Subject.OddWhy()));
            if (d.Notes.IsOdd()) d.Problems.push_back(OddValueText(d.Subject, when, "Notes", d.Notes.OddWhy()));
            due.push_back(std::move(d));
        });
    return due;
}
