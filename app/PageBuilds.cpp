#include "PageBuilds.h"

#include <exception>
#include <utility>

#include "Classes.h"
#include "Failures.h"

TPageBuilds::TPageBuilds(TDateTime& CalendarDate) : calendarDate_(CalendarDate) {}

void TPageBuilds::RetryAfterLock() {
    // Made at the first lock: the window's parts are made before the application's loop exists.
    if (!lockRetry_) {
        lockRetry_ = std::make_unique<TTimer>(nullptr);
        lockRetry_->SetEnabled(false);
        lockRetry_->SetInterval(LockRetryInterval);
        lockRetry_->OnTimer = [this](TObject*) {
            lockRetry_->SetEnabled(false);
            heldByLock_ = false;
            StartNext();
        };
    }
    lockRetry_->SetEnabled(true);
}

TPageBuilds::~TPageBuilds() { EndBuilds(); }

void TPageBuilds::EndBuilds() {
    // Builds that end build nothing more: a request started from inside this wait would free the
    // builder being waited for.
    queue_.clear();
    lockedRequest_.reset();
    if (lockRetry_) lockRetry_->SetEnabled(false);
    if (builder_) WaitForBuilder();
    builder_.reset();
}

bool TPageBuilds::RebuildCalendar(TDateTime ADate, bool Wait) {
    calendarDate_ = ADate;
    // A request for the date the last waiting one asks for is served by that one's build: it starts
    // after both were made. Any other waits its turn, however many come while a build runs.
    unsigned long number = 0;
    if (!queue_.empty() && double(queue_.back().Date) == double(ADate)) {
        number = queue_.back().Number;
    } else {
        number = ++made_;
        queue_.push_back(Request{ADate, number});
    }
    if (Idle()) StartNext();
    // Inside a wait for a build (a queued call or a dialog's message loop there) the request only
    // takes its turn: waiting again would run builds under the outer wait.
    if (Wait && !waitingForBuilder_ && !applying_) {
        WaitUntilServed(number);
        if (OnWaitEnded) OnWaitEnded();
    }
    return true;
}

void TPageBuilds::StartNext() {
    if (queue_.empty() || builderRunning_ || heldByLock_ || (ShutDown && ShutDown())) return;
    if (builder_) {
        // Its end has run; only its thread's last steps may be left.
        WaitForBuilder();
        builder_.reset();
    }
    running_ = queue_.front();
    queue_.pop_front();
    builder_ = std::make_unique<BuildTarvolan>(true);
    builder_->SetPriority(tpHighest);
    // A request the lock held up is made again as it was: made anew it would no longer be the
    // day's first build, whose birthday mails the lock kept back.
    if (lockedRequest_) builder_->Request = std::move(*std::exchange(lockedRequest_, std::nullopt));
    else builder_->Request = MakeRequest(running_.Date);
    builder_->OnTerminate = [this](TObject* Sender) { BuilderTerminated(Sender); };
    ++buildCount_;
    builderRunning_ = true;
    builder_->Resume();
}

bool TPageBuilds::PageFits(int Width, int Height) const {
    if (!queue_.empty()) return true;
    return builder_ && builder_->Request.WindowWidth == Width && builder_->Request.WindowHeight == Height;
}

void TPageBuilds::StartNextLater() {
    Classes::QueueOnMainThread([this, alive = life_.Guard()] {
        if (!alive.Expired() && Idle()) StartNext();
    });
}

void TPageBuilds::FinishStartBuild() {
    WaitUntilServed(made_);
    if (OnWaitEnded) OnWaitEnded();
}

void TPageBuilds::WaitUntilServed(unsigned long Number) {
    // Each build's end runs inside the wait; the requests before this one are served first, in
    // their order. A lock another program holds ends the wait: the window never waits for it.
    while (served_ < Number && !heldByLock_ && !(ShutDown && ShutDown())) {
        if (!builderRunning_) StartNext();
        if (!builderRunning_) break;
        WaitForBuilder();
    }
    if (!queue_.empty() && Idle()) StartNextLater();
}

void TPageBuilds::WaitForRunningBuild() {
    if (!builder_ || waitingForBuilder_) return;
    WaitForBuilder();
    if (!queue_.empty() && Idle()) StartNextLater();
}

void TPageBuilds::WaitForBuilder() {
    const ScopedFlag waiting(waitingForBuilder_);
    builder_->WaitFor();
}

void TPageBuilds::BuilderTerminated(TObject* Sender) {
    // The result comes back with the builder's end, on the main thread; requests made while it is
    // applied (the window's events may run) wait their turn. Whatever the applying meets, the build
    // has ended: the next request is served.
    auto* builder = static_cast<BuildTarvolan*>(Sender);
    const bool locked = builder->Result.DatabaseLocked;
    AnsiString failure, detail;
    {
        applying_ = true;
        const ScopeExit applied([this] { applying_ = false; });
        try {
            ApplyResult(builder->Result, builder->Request);
        } catch (const std::exception& e) {
            failure = DescribeFailure(e);
            detail = FailureDetail(e);
        } catch (...) {
            failure = "Die Ursache ist unbekannt.";
        }
    }
    builderRunning_ = false;
    if (locked) {
        // First in line again, and tried once more when the retry comes.
        queue_.push_front(running_);
        lockedRequest_ = builder->Request;
        heldByLock_ = true;
        RetryAfterLock();
    } else {
        served_ = running_.Number;
    }
    // The finished builder stays owned here; the next build or the end of the builds frees it. The
    // build has ended whatever telling of it meets.
    try {
        if (!failure.empty()) ReportApplyFailure(failure, detail);
        if (OnBuildEnded) OnBuildEnded();
    } catch (const std::exception& e) {
        WriteDebugLog(AnsiString("Seitenaufbau: ") + e.what() + "\n");
    } catch (...) {
        WriteDebugLog("Seitenaufbau: unbekannter Fehler\n");
    }
    // The next request starts once this builder has quite ended, outside any wait.
    if (!queue_.empty() && !waitingForBuilder_ && Idle()) StartNextLater();
}

void TPageBuilds::ReportApplyFailure(const AnsiString& Why, const AnsiString& Detail) {
    const AnsiString text = "Der Kalender konnte nicht angezeigt werden. " + Why;
    WriteDebugLog("Seitenaufbau: " + text + (Detail.empty() ? AnsiString() : " [" + Detail + "]") + "\n");
    if (buildFailures_.Changed(text)) ReportProblem(text);
}
