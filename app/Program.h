#pragma once
// The program: it makes the main window and the parts, wires them, and owns them. It opens the
// database (through the start), keeps the calendar user, gives each page build its request and
// applies its result to the parts, does the clock's work and the menu's commands, and keeps the
// debug log. The window (TForm1) only shows what it is handed and raises its messages.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ADODB.h"
#include "AccessToTarvolin.h"
#include "AppEvnts.h"
#include "BuildCalendar.h"
#include "DayClock.h"
#include "DebugLog.h"
#include "ExtCtrls.h"
#include "PageBuilds.h"
#include "PageRequest.h"
#include "Settings.h"
#include "SpeakingCharacter.h"
#include "Startup.h"
#include "SysUtils.h"
#include "TrayMenu.h"
#include "Types.h"
#include "Unit1.h"
#include "UserMessages.h"
#include "ViewParameters.h"
#include "WindowFrame.h"

// How long the main thread waits for another program's database lock (milliseconds).
constexpr int MainThreadBusyTimeout = 250;
// How long one statement of the main thread may run before it is stopped (milliseconds).
constexpr int MainThreadStatementTimeout = 1000;

// The name other programs reach the running copy under, and the name of its single-instance lock.
extern const char* const TarvolinInstanceName;

class TOtherPrograms;
class TReminders;
class TSplashScreen;

class TProgram : public ICharacterOwner, public IPageCommands, public IStartSteps {
public:
    // Makes the program's character (a test gives one of its own).
    using CharacterFactory = std::function<std::unique_ptr<TSpeakingCharacter>(ICharacterOwner&)>;
    // Splash is the start-up splash, which the program takes over and frees once the first page is
    // there. The window is made here; a test's window may have an owner of its own.
    explicit TProgram(const CharacterFactory& MakeCharacter = nullptr, TSplashScreen* Splash = nullptr);
    virtual ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Runs the start (the database, the first page, the parts); Startup().ExitCode says how it went.
    void Start();
    // The code the program ends with (a missing template's, or 0).
    int ExitCode() const { return exitCode_; }
    // Ends the page builds and the fade, whose threads call back into the parts; the program's end
    // does it too, as late as it can.
    void EndThreads();

    // ---- the parts ----
    TForm1& Window() { return *window_; }
    TStartup& Startup() { return *startup_; }
    TDayClock& DayClock() { return *dayClock_; }
    TWindowFrame& Frame() { return *frame_; }
    TTrayMenu& Tray() { return *trayMenu_; }
    TUserMessages& Messages() { return *messages_; }
    TReminders& Reminders() { return *reminders_; }
    TSpeakingCharacter& Character() { return *character_; }
    TPageBuilds& PageBuilds() { return *pageBuilds_; }
    TADOConnection* ADOConnection1;
    // Runs the day's announcement soon (after the greeting).
    TTimer* TreadSyncTimer1;
    TApplicationEvents* ApplicationEvents1;
    // The start-up splash, until the first page it waited for is there.
    TSplashScreen* SplashScreen = nullptr;
    AnsiString TempDir;
    TRect WorkArea;
    // The view block the pages are asked with: the colour key, the fade on activation, and what the
    // last build left (view, font, colours, place of the page).
    ::ViewParameters ViewParameters;
    TColor ColorKey() const { return ViewParameters.ColorKey; }

    // ---- pages ----
    bool RebuildCalendar(TDateTime ADate, bool Wait) override { return pageBuilds_->RebuildCalendar(ADate, Wait); }
    TDateTime CalendarDate() const override { return ViewParameters.CalendarDate; }
    Byte ViewMode() const override { return ViewParameters.ViewMode; }
    bool WaitingForBuilder() const override { return pageBuilds_->WaitingForBuilder(); }
    int BuildCount() const { return pageBuilds_->BuildCount(); }
    BuildTarvolan* RunningBuilder() const { return pageBuilds_->RunningBuilder(); }
    // The request for a page of ADate, and a build's result applied to the parts.
    PageRequest MakePageRequest(TDateTime ADate);
    void ApplyPageResult(PageResult& Result, const PageRequest& Request);
    // Where a build's page and birthday mails go, and whether the day's first build mails (the
    // window's browser, the mail program and the settings; a test looks in between).
    virtual void ShowPage(const std::string& Page) { window_->LoadPage(Page); }
    virtual void SendBirthdayMail(const AnsiString& Address);
    virtual bool MailOnBirthday() const { return mailOnBirthday_; }
    // The minute's look at the user's row: another program may ask for a new page there.
    void CheckUserRefresh();
    // The user as the settings name it now (the computer's name when none is stored, which is then kept).
    AnsiString GetCalendarUser();
    // Today has an appointment with an alarm (the builds find it; the tray's tip shows it).
    bool AlarmsPresent() const { return alarmsPresent_; }
    void SetAlarmsPresent(bool Value) { alarmsPresent_ = Value; }

    // ---- the menu's commands ----
    void Info1Click(TObject* Sender);
    void Einstellungen1Click(TObject* Sender);
    // The task window and the settings dialog (answers its modal result and whether a value changed).
    virtual void ShowTaskWindow(const AnsiString& ConnectionString);
    virtual int ShowSettingsDialog(bool& Modified);
    // The reminder check (the reminders do the work).
    virtual void CheckAlarms();
    void OpenDayInPlanner(const AnsiString& DateText) override;
    void ToggleFrame() override { frame_->ToggleFrame(); }
    // The about box while it is open, and a hook called with it before its modal loop (tests).
    TSplashScreen* AboutBox() const { return aboutBox_; }
    std::function<void(TSplashScreen*)> OnAboutShown;
    // Opens the popup menu at a screen point (the menu's own Popup unless set).
    std::function<void(int X, int Y)> PopupAt;

    // ---- the end ----
    // What the window's end keeps (its placement, the character's place), kept while it goes on.
    void SaveSessionState();
    bool ShutDownDone() const { return shutDownDone_; }
    bool Minimized() const { return trayMenu_->Minimized(); }

    // ---- the debug log and the user ----
    void WriteDebugLog(const AnsiString& Text) override;
    void ReportProblem(const AnsiString& Text) override;
    AnsiString ExeDir() const override { return exeDir_; }

    // ---- the start's steps (TStartup runs them) ----
    void SetSplashStatus(const AnsiString& Text) { startup_->SetSplashStatus(Text); }
    void PrepareStart() override;
    void StartPageAndBrowser() override;
    void StartParts() override;
    TWebBrowser* Browser() override { return window_->WebBrowser; }
    bool BlankDocumentShown() const override { return window_->BlankDocumentShown(); }
    void FinishStartBuild() override { pageBuilds_->FinishStartBuild(); }
    int PagesLoaded() const override { return window_->PagesLoaded(); }
    void GreetWhenShown() override;
    void ReleaseHeldMessages() override;

    // ---- the character's owner ----
    TComponent* CharacterOwnerWindow() override { return window_; }
    TRect CharacterWorkArea() override { return WorkArea; }
    void StartAnnouncementTimer() override { TreadSyncTimer1->SetEnabled(true); }
    void SetAnnouncePending(bool Value) override { announcePending_ = Value; }
    bool AnnouncePending() const { return announcePending_; }
    void TreadSyncTimer1Timer(TObject* Sender);

private:
    void WireWindow();
    void WireTray();
    void WirePageBuilds();
    void SetUpBrowser();
    // The window's end: it saves what it keeps and shuts the parts down.
    void WindowClosing();
    // The work at each five-second tick, and the page of the new day.
    void ClockTick();
    void ClockNewDay(TDateTime Today);
    void ReadCachedSettings();
    void ApplySettings(const TSettingsValue& Settings, bool All);
    // The line at the page's foot that the page waits for another program's lock.
    void PageWaitsForDatabase();
    void PageNotBuilt(const AnsiString& Why);
    void EndWithCode(int Code);

    TForm1* window_ = nullptr;
    std::unique_ptr<TSpeakingCharacter> character_;
    TDebugLog debugLog_;
    std::unique_ptr<TUserMessages> messages_;
    std::unique_ptr<TDayClock> dayClock_;
    std::unique_ptr<TTrayMenu> trayMenu_;
    std::unique_ptr<TWindowFrame> frame_;
    std::unique_ptr<TPageBuilds> pageBuilds_;
    std::unique_ptr<TReminders> reminders_;
    std::unique_ptr<TOtherPrograms> others_;
    std::unique_ptr<TStartup> startup_;
    std::unique_ptr<TAccessToTarvolinImpl> automation_;
    TSplashScreen* aboutBox_ = nullptr;
    AnsiString exeDir_;
    int exitCode_ = 0;
    bool shutDownDone_ = false;
    bool threadsEnded_ = false;
    TLifeToken life_;

    TSettingsValue appliedSettings_;
    int settingsListener_ = 0;
    bool greeted_ = false;
    // The start's greeting is still to come (it waits for the first page on screen), and the
    // announcement's ticks spent waiting for it.
    bool greetPending_ = false;
    int announceHeldTicks_ = 0;
    // What the user was last told about the reminder check ("" after a check without trouble).
    AnsiString reminderFailure_;
    // The user whose row in the user table the minute looks after, and whether it still has to.
    AnsiString userRowUser_;
    bool userRowPending_ = true;
    std::atomic<bool> alarmsPresent_{false};
    std::atomic<bool> announcePending_{false};
    std::atomic<bool> mailOnBirthday_{false};
};
