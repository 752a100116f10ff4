#pragma once
// The calendar page's builds: at most one page builder at a time, started for a date with a request
// made on the main thread; its result is applied to the window on the main thread once the builder
// has ended. Every request is served, in the order it was made: one that comes while a build runs,
// is waited for or is applied waits its turn. A build that met another program's lock on the
// database leaves its request first in line, the page says it waits, and the request is tried again
// until the lock has ended. The program owns it: it makes each request and applies each result.
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "BuildCalendar.h"
#include "Classes.h"
#include "ExtCtrls.h"
#include "Failures.h"
#include "PageRequest.h"
#include "SysUtils.h"

class TPageBuilds {
public:
    // CalendarDate is where the date asked for last is kept (the program's view block).
    explicit TPageBuilds(TDateTime& CalendarDate);
    ~TPageBuilds();
    TPageBuilds(const TPageBuilds&) = delete;
    TPageBuilds& operator=(const TPageBuilds&) = delete;

    // Makes the request for a page of a date, on the main thread as the build starts.
    std::function<PageRequest(TDateTime)> MakeRequest;
    // Applies a build's result on the main thread; what it throws is logged and told once.
    std::function<void(PageResult&, const PageRequest&)> ApplyResult;
    std::function<void(const AnsiString&)> WriteDebugLog;
    // A problem the user is told of without holding anything up.
    std::function<void(const AnsiString&)> ReportProblem;
    // A build's end has run on the main thread.
    std::function<void()> OnBuildEnded;
    // A build the main thread waited for has ended.
    std::function<void()> OnWaitEnded;
    // Whether the window has shut down: a waiting request then starts no build.
    std::function<bool()> ShutDown;

    // Asks for the page of ADate; CalendarDate is ADate from now on, so a move through the calendar
    // counts from the date asked for last. Wait holds the main thread until this
    // request has been served, unless a build meets another program's lock. Always true.
    bool RebuildCalendar(TDateTime ADate, bool Wait);
    // What the user was last told about a failed build, so that a cause that stays is told once
    // and not at every rebuild.
    TToldOnce& BuildFailures() { return buildFailures_; }
    // Waits for every request made so far to be served (the start's first page).
    void FinishStartBuild();
    // Waits for the build started last, unless the main thread already waits for it (a dialog's
    // loop inside that wait), where that wait sees it end.
    void WaitForRunningBuild();
    // Waits for the running build and frees it; no waiting request starts another. The window
    // calls it while everything a build calls is still there.
    void EndBuilds();
    // Waiting for a page builder, or applying its result: calls queued for the main thread run,
    // nothing else.
    bool WaitingForBuilder() const { return waitingForBuilder_ || applying_; }
    // Builds started so far, and the builder running now (or finished last).
    int BuildCount() const { return buildCount_; }
    BuildTarvolan* RunningBuilder() const { return builder_.get(); }
    // Whether the page asked for last is built for a window of this size (one not yet started
    // takes the size the window has then).
    bool PageFits(int Width, int Height) const;
    // Tries the request a lock held up again (every LockRetryInterval milliseconds while it lasts).
    static constexpr int LockRetryInterval = 1000;

private:
    struct Request {
        TDateTime Date;
        // Requests are numbered in the order made; a build serves its own and every one before it.
        unsigned long Number = 0;
    };
    // Starts the oldest waiting request when no build runs.
    void StartNext();
    // The same, from a call queued for the main thread, once the builder that asked has ended.
    void StartNextLater();
    void WaitUntilServed(unsigned long Number);
    void WaitForBuilder();
    void RetryAfterLock();
    void BuilderTerminated(TObject* Sender);
    // A failure while a result was applied: written to the log and told, once per cause.
    void ReportApplyFailure(const AnsiString& Why, const AnsiString& Detail);
    bool Idle() const { return !builderRunning_ && !applying_ && !waitingForBuilder_ && !heldByLock_; }

    TDateTime& calendarDate_;
    TToldOnce buildFailures_;
    std::unique_ptr<BuildTarvolan> builder_;
    std::unique_ptr<TTimer> lockRetry_;
    std::deque<Request> queue_;
    // The request of the build a lock held up, for its next try.
    std::optional<PageRequest> lockedRequest_;
    unsigned long made_ = 0;
    // Every request up to this number has been served.
    unsigned long served_ = 0;
    // The request the running build serves.
    Request running_;
    // A build's result is being applied (its builder waits for that, as its last step).
    bool applying_ = false;
    int buildCount_ = 0;
    bool waitingForBuilder_ = false;
    // The builder started last has not yet ended (its end runs on the main thread).
    bool builderRunning_ = false;
    // The last build met another program's lock: the first request waits for the retry.
    bool heldByLock_ = false;
    TLifeToken life_;
};
