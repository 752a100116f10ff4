#pragma once
// The page builder: a calendar page is a function of its request (BuildPage), built on a thread of its
// own (BuildTarvolan), one per page. The program gives it a request, resumes the thread and applies
// the result once it has ended; the build reads nothing but its request, and calls nothing back.
#include <utility>
#include <vector>

#include "Classes.h"
#include "Colors.h"
#include "PageRequest.h"
#include "Settings.h"
#include "ViewParameters.h"

// The page of Request: reads the database and the design's templates the request names, and nothing
// of the program. Safe on any thread.
PageResult BuildPage(const PageRequest& Request);

class BuildTarvolan : public TThread {
public:
    explicit BuildTarvolan(bool CreateSuspended);
    ~BuildTarvolan() override;

    // "#RRGGBB" of a colour; a system colour is resolved first.
    static AnsiString ColorToHtml(TColor Color);

    // Moves StartDate to the first shown day: the Monday of the week, the Monday on or before the
    // 1st of CalendarDate's month, or (x days) where it is.
    static void MoveStartDate(ViewParameters& Parameters);
    // The bounds the starts of the shown range's appointments lie strictly between, after
    // MoveStartDate: a week's from midnight starting the Sunday before its Monday to midnight
    // starting the Monday after, the x days' from midnight five days before the start day to
    // midnight starting the thirtieth day after, a month's its days as a date's month is read.
    static std::pair<TDateTime, TDateTime> AppointmentsRange(const ViewParameters& Parameters);
    // The view block's part that comes from the settings: font, colours, view, fade mode.
    static void ApplySettings(ViewParameters& Parameters, const TSettingsValue& Settings);

    // Set before the thread is resumed; the build reads nothing else.
    PageRequest Request;
    // Complete once the thread has ended (its OnTerminate sees it complete).
    PageResult Result;

protected:
    void Execute() override;
};
