// The application's loop: timers, the thread queue, Terminate, closing and modal forms.
#include <QCoreApplication>
#include <QEvent>
#include <QtGui/private/qguiapplication_p.h>
#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include "Classes.h"
#include "ControlsTestSupport.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

using namespace controlstest;

namespace {

class Loop : public WithApplication {};

// Runs body in a process of its own (the loop can end only once per process); the child exits with 0
// when body answers true.
void InOwnProcess(const std::function<bool()>& body) {
    // Threadsafe style starts the child by running the test binary again for this test, so it gets
    // a fresh application and fresh globals such as formsDestroyed and sessionOrder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::_Exit ends the child without destructors or exit handlers, so its exit code is only the
    // body's answer; the empty pattern accepts any output.
    EXPECT_EXIT(
        {
            EnsureApplication();
            std::_Exit(body() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Counts TCounted destructions; each own-process test starts from 0 in its child, while a test in
// this process must reset it first.
int formsDestroyed = 0;

class TCounted : public TForm {
public:
    explicit TCounted(TComponent* owner) : TForm(owner) {}
    ~TCounted() override { ++formsDestroyed; }
};

} // namespace

TEST_F(Loop, TimerFiresWhileTheLoopRunsAndStopsWhenDisabled) {
    TTimer timer(nullptr);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    int ticks = 0;
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    };
    timer.SetInterval(10);
    // Ticks only come while the loop runs, here inside RunUntil.
    EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }));
    timer.SetEnabled(false);
    const int stopped = ticks;
    // A predicate that never holds just runs the loop for the given span, time in which a running
    // timer would have ticked again.
    RunUntil([] { return false; }, 80);
    EXPECT_EQ(ticks, stopped);
    // Interval 0 keeps an enabled timer quiet.
    timer.SetInterval(0);
    timer.SetEnabled(true);
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(Loop, TimerMayFreeItselfAndItsExceptionsGoToOnException) {
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(5);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) {
        ++ticks;
        // The handler goes with the timer: nothing of it may be touched after the delete.
        TTimer* self = timer;
        timer = nullptr;
        delete self;
    };
    // The handler nulls timer before the delete, which is how the loop sees it gone.
    EXPECT_TRUE(RunUntil([&] { return timer == nullptr; }));
    RunUntil([] { return false; }, 40);
    // A further span of the loop brought no second tick from the freed timer.
    EXPECT_EQ(ticks, 1);

    TTimer failing(nullptr);
    failing.SetInterval(5);
    // The exception leaves the handler into the loop, which hands it to Application->OnException
    // with the timer as sender.
    failing.OnTimer = [](TObject*) { throw SysUtils::Exception("Zeitgeber"); };
    std::string reported;
    TObject* sender = nullptr;
    Application->OnException = [&](TObject* s, SysUtils::Exception* e) {
        reported = e->Message;
        sender = s;
    };
    EXPECT_TRUE(RunUntil([&] { return !reported.empty(); }));
    // Cleared before the checks so later tests on the shared Application do not call into this
    // test's locals.
    Application->OnException = nullptr;
    EXPECT_EQ(reported, "Zeitgeber");
    EXPECT_EQ(sender, &failing);
}

TEST_F(Loop, SynchronizeFromAWorkerRunsOnTheMainThreadWhileTheLoopRuns) {
    InOwnProcess([] {
        TForm main(nullptr);
        // Gives Run a main form to show and to run with.
        Application->SetMainForm(&main);
        std::vector<bool> onMain;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // Each call records whether it ran on the main thread; three trues are expected.
            for (int i = 0; i < 3; ++i) TThread::StaticSynchronize([&] { onMain.push_back(Classes::IsMainThread()); });
            // Run has shown the main form by the time the worker's calls are served.
            TThread::StaticSynchronize([&] { done = main.Visible(); });
            // Ending the loop from the worker's last call lets Run return.
            TThread::StaticSynchronize([] { Application->Terminate(); });
        });
        Application->Run();
        worker.join();
        // The main form is a local, so Application lets go of it before it is destroyed.
        Application->SetMainForm(nullptr);
        return onMain == std::vector<bool>{true, true, true} && done;
    });
}

TEST_F(Loop, TerminateBeforeRunEndsTheLoopAtItsFirstTurnAndFreesTheForms) {
    InOwnProcess([] {
        bool created = false;
        // Owned by Application, so the end of Run frees it and formsDestroyed becomes 1.
        TCounted* form = new TCounted(Application);
        Application->SetMainForm(form);
        form->OnCreate = [&](TObject*) {
            created = true;
            Application->Terminate();
        };
        // DoCreate fires OnCreate, which sets Terminated before Run is called.
        form->DoCreate();
        Application->Run();
        return created && Application->Terminated() && formsDestroyed == 1;
    });
}

TEST_F(Loop, ClosingTheMainFormEndsTheProgram) {
    InOwnProcess([] {
        TCounted* form = nullptr;
        // CreateForm makes a TCounted and sets form to it; here it is the main form.
        Application->CreateForm(form);
        std::string order;
        form->OnCloseQuery = [&](TObject*, bool& canClose) {
            order += "query ";
            canClose = true;
        };
        form->OnClose = [&](TObject*, TCloseAction&) { order += "close "; };
        form->OnDestroy = [&](TObject*) { order += "destroy"; };
        // Posted before Run, the close is served by the loop: OnCloseQuery, OnClose, then the
        // form's destruction, after which MainForm is nullptr.
        PostMessage(form->Handle(), WM_CLOSE, 0, 0);
        Application->Run();
        return Application->MainForm() == nullptr && formsDestroyed == 1 && order == "query close destroy";
    });
}

TEST_F(Loop, CloseAsksOnCloseQueryThenOnCloseDecides) {
    TForm form(nullptr);
    form.Show();
    bool allow = false;
    std::string order;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        order += "query ";
        canClose = allow;
    };
    form.OnClose = [&](TObject*, TCloseAction& action) {
        order += "close ";
        action = caHide;
    };
    // OnCloseQuery refuses, so OnClose is never asked and the form stays visible.
    form.Close();
    EXPECT_TRUE(form.Visible());
    allow = true;
    // Now allowed; OnClose's caHide hides the form.
    form.Close();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(order, "query query close ");
}

TEST_F(Loop, CloseWithCaFreeFreesTheFormAfterTheHandler) {
    // Reset because this test runs in the test process, where other tests may have counted.
    formsDestroyed = 0;
    auto* form = new TCounted(nullptr);
    form->Show();
    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    // The window manager's close box sends WM_CLOSE.
    form->Perform(WM_CLOSE);
    // The form is not freed while WM_CLOSE is handled; the next ProcessMessages frees it.
    EXPECT_EQ(formsDestroyed, 0);
    Application->ProcessMessages();
    EXPECT_EQ(formsDestroyed, 1);
}

TEST_F(Loop, ShowModalReturnsTheButtonsModalResult) {
    TForm dialog(nullptr);
    auto* ok = new TButton(&dialog);
    ok->SetParent(&dialog);
    ok->SetCaption("OK");
    // Clicking a button with a ModalResult ends the modal loop with that result.
    ok->ModalResult = mrOk;
    // A timer of the program keeps running during the modal loop and presses the button.
    TTimer timer(nullptr);
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        // The third tick clicks at 5,5, inside the button.
        if (++ticks == 3) Click(ok, 5, 5);
    };
    std::string events;
    dialog.OnShow = [&](TObject*) { events += "show "; };
    dialog.OnClose = [&](TObject*, TCloseAction&) { events += "close "; };
    dialog.OnHide = [&](TObject*) { events += "hide"; };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.Visible());
    // ShowModal fires OnShow, and when it ends, OnClose before OnHide.
    EXPECT_EQ(events, "show close hide");
}

TEST_F(Loop, ModalFormThatRefusesToCloseStaysOpen) {
    TForm dialog(nullptr);
    int queries = 0;
    // The first query refuses, the second and any later one allow.
    dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries >= 2; };
    TTimer timer(nullptr);
    timer.SetInterval(5);
    // Every tick sets the result; the first attempt is refused and the dialog stays, the next one
    // closes it, so exactly two queries.
    timer.OnTimer = [&](TObject*) { dialog.SetModalResult(mrYes); };
    EXPECT_EQ(dialog.ShowModal(), mrYes);
    EXPECT_EQ(queries, 2);
}

TEST_F(Loop, SynchronizedCallsRunInProcessMessages) {
    std::atomic<bool> ran{false};
    // The worker's call waits for the main thread until RunUntil processes messages.
    std::thread worker([&] { TThread::StaticSynchronize([&] { ran = true; }); });
    EXPECT_TRUE(RunUntil([&] { return ran.load(); }));
    worker.join();
}

namespace {
// Record of the session messages TSessionForm receives; each own-process child starts with it
// empty.
std::string sessionOrder;

// A main form that notes the session's messages and, as a program does, closes at the end.
class TSessionForm : public TCounted {
public:
    explicit TSessionForm(TComponent* owner) : TCounted(owner) {}

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_QUERYENDSESSION) {
            sessionOrder += "query ";
            // Result 1 agrees to the end of the session.
            Message.Result = 1;
            return;
        }
        if (Message.Msg == WM_ENDSESSION) {
            sessionOrder += "end " + std::to_string(Message.WParam) + " ";
            // Closing the main form ends the loop and frees the form, so formsDestroyed becomes 1.
            Close();
            return;
        }
        TCounted::WndProc(Message);
    }
};
} // namespace

TEST_F(Loop, AnEndSignalDuringTheStartEndsTheStartAndTheMadeFormHearsOfItOnce) {
    InOwnProcess([] {
        TSessionForm* form = nullptr;
        Application->CreateForm(form);
        // A hang-up while the start waits in a dialog: the dialog ends, and so does the start; the
        // main form is told once it is made, and the loop never runs.
        TForm dialog(nullptr);
        TTimer timer(nullptr);
        timer.SetInterval(5);
        // Each tick raises SIGHUP while the dialog is up.
        timer.OnTimer = [](TObject*) { raise(SIGHUP); };
        timer.SetEnabled(true);
        // Answered by nobody, it would wait for ever.
        TTimer person(nullptr);
        person.SetInterval(10000);
        person.OnTimer = [&](TObject*) { dialog.SetModalResult(mrOk); };
        person.SetEnabled(true);
        const TModalResult answer = dialog.ShowModal();
        // Both timers are stopped so nothing fires while Run serves the session messages.
        timer.SetEnabled(false);
        person.SetEnabled(false);
        // The dialog ended with mrCancel and Terminated is set, yet the form has heard nothing so
        // far.
        const bool ended = answer == mrCancel && Application->Terminated() && sessionOrder.empty();
        Application->Run();
        // Run delivers the query and the end exactly once, and the form's Close frees it.
        return ended && sessionOrder == "query end 1 " && formsDestroyed == 1;
    });
}

TEST_F(Loop, AnEndSignalReachesTheMainFormAsTheSessionsEndOnceAndASecondOneIsIgnored) {
    InOwnProcess([] {
        TSessionForm* form = nullptr;
        Application->CreateForm(form);
        int hangUps = 0;
        TTimer timer(nullptr);
        timer.SetInterval(5);
        timer.OnTimer = [&](TObject*) {
            // Only the first tick raises; the post-increment makes every later tick do nothing.
            if (hangUps++ == 0) raise(SIGHUP);
        };
        timer.SetEnabled(true);
        // A terminal that closes hangs up twice: the second comes while the program ends.
        form->OnClose = [](TObject*, TCloseAction&) { raise(SIGHUP); };
        Application->Run();
        // The second hang-up added no second query or end.
        return sessionOrder == "query end 1 " && formsDestroyed == 1;
    });
}

TEST_F(Loop, ASessionCheckpointIsAskedForButEndsNothing) {
    InOwnProcess([] {
        TSessionForm* form = nullptr;
        Application->CreateForm(form);
        std::string afterCheckpoint;
        Classes::QueueOnMainThread([&] {
            // The session manager saves the session without a logout.
            QGuiApplicationPrivate::instance()->commitData();
            // Copied before the quit, to show that the checkpoint asked the form but ended
            // nothing.
            afterCheckpoint = sessionOrder;
            QEvent quit(QEvent::Quit);
            // The quit that follows takes the full path: a second query, then the end.
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        });
        Application->Run();
        return afterCheckpoint == "query " && sessionOrder == "query query end 1 " && formsDestroyed == 1;
    });
}

TEST_F(Loop, SessionManagersEndTakesTheSamePath) {
    InOwnProcess([] {
        TSessionForm* form = nullptr;
        Application->CreateForm(form);
        // The desktop session's manager ends the program by sending the application its quit event.
        Classes::QueueOnMainThread([] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        });
        Application->Run();
        return sessionOrder == "query end 1 " && formsDestroyed == 1;
    });
}
