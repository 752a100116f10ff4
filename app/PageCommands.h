#pragma once
// What the calendar page's buttons and day links act on.
#include "SysUtils.h"

// What the page's calls act on.
class IPageCommands {
public:
    virtual ~IPageCommands() = default;
    virtual TDateTime CalendarDate() const = 0;
    virtual Byte ViewMode() const = 0;
    // Shows the page of ADate; Wait: until it is built.
    virtual bool RebuildCalendar(TDateTime ADate, bool Wait) = 0;
    virtual void ToggleFrame() = 0;
    virtual void OpenDayInPlanner(const AnsiString& DateText) = 0;
    virtual void WriteDebugLog(const AnsiString& Text) = 0;
};
