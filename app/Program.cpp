#include "Program.h"

#include <exception>
#include <utility>

#include "Aufgaben1.h"
#include "CalendarUser.h"
#include "Dialogs.h"
#include "Failures.h"
#include "OtherPrograms.h"
#include "PendingWrites.h"
#include "Reminders.h"
#include "SessionMessages.h"
#include "Splash1.h"
#include "TarvolinEinstellung.h"
#include "Trace.h"
#include "UserTable.h"
#include "WinApi.h"
#include "WinUser.h"

const char* const TarvolinInstanceName = "Zorbelin Tarvolin";

namespace {

// Another program holds the database (SQLite's busy or locked), or a statement ran over its time
// (interrupted): worth trying again later.
bool DatabaseBusy(const std::exception& E) {
    const auto* db = dynamic_cast<const EADOError*>(&E);
    return DatabaseLocked(E) || (db && (db->ErrorCode & 0xFF) == 9);
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------------
TProgram::TProgram(const CharacterFactory& MakeCharacter, TSplashScreen* Splash) : SplashScreen(Splash) {
    window_ = new TForm1(nullptr);
    character_ = MakeCharacter ? MakeCharacter(*this) : std::make_unique<TSpeakingCharacter>(*this);
    // What the settings files and the files read have to tell goes through the program's messages
    // while they are there, and straight to the user after.
    messages_ = std::make_unique<TUserMessages>([this](const AnsiString& Text) { WriteDebugLog(Text); });
    // The splash shown at start-up tells which version starts.
    if (SplashScreen) SplashScreen->Label2->SetCaption("Version " + window_->fshVersionLabel1->GetInfo());

    dayClock_ = std::make_unique<TDayClock>(window_);
    dayClock_->OnTick = [this] { ClockTick(); };
    dayClock_->OnMinute = [this] { CheckUserRefresh(); };
    dayClock_->OnNewDay = [this](TDateTime Today) { ClockNewDay(Today); };
    TreadSyncTimer1 = new TTimer(window_);
    TreadSyncTimer1->SetEnabled(false);
    TreadSyncTimer1->SetInterval(100);
    TreadSyncTimer1->OnTimer = [this](TObject* Sender) { TreadSyncTimer1Timer(Sender); };

    trayMenu_ = std::make_unique<TTrayMenu>(
        *window_, [this] { return alarmsPresent_.load(); }, [this](const AnsiString& Text) { WriteDebugLog(Text); });
    frame_ = std::make_unique<TWindowFrame>(*window_, ViewParameters, trayMenu_->Fensterrahmensichtbar1);
    frame_->RebuildCalendar = [this](TDateTime ADate, bool Wait) { return RebuildCalendar(ADate, Wait); };
    frame_->Browser = [this] { return window_->WebBrowser; };
    frame_->PageFitsWindow = [this] { return pageBuilds_->PageFits(window_->Width(), window_->Height()); };
    frame_->WriteDebugLog = [this](const AnsiString& Text) { WriteDebugLog(Text); };
    pageBuilds_ = std::make_unique<TPageBuilds>(ViewParameters.CalendarDate);
    WirePageBuilds();
    WireWindow();
    WireTray();

    ADOConnection1 = new TADOConnection(window_);
    ADOConnection1->SetLoginPrompt(false);
    ADOConnection1->SetKeepConnection(false);
    ADOConnection1->SetMode(cmReadWrite);
    ADOConnection1->SetCursorLocation(clUseServer);
    // The window must not stand still while another program holds the database: the main thread's
    // work waits only briefly, and a tick that met a locked database tries again at the next one.
    ADOConnection1->SetBusyTimeout(MainThreadBusyTimeout);
    // Whatever a shared database holds (an endless view, a huge join), no statement of the main
    // thread runs longer than this; it fails like a locked database and is tried again later.
    ADOConnection1->SetStatementTimeout(MainThreadStatementTimeout);
    reminders_ = std::make_unique<TReminders>(ADOConnection1, *character_,
                                              [this](const AnsiString& Text) { WriteDebugLog(Text); });

    TempDir = SysUtils::GetTempFolder();
    exeDir_ = SysUtils::ProgramFolder();
    others_ = std::make_unique<TOtherPrograms>(
        exeDir_, [this] { return window_->Handle(); }, [this](const AnsiString& Text) { WriteDebugLog(Text); });
    startup_ = std::make_unique<TStartup>(*window_, *this, ADOConnection1, *dayClock_, *frame_, exeDir_, SplashScreen);
    ViewParameters.CalendarDate = SysUtils::Now();
    ViewParameters.ColorKey = 8;

    // A change of the settings, made here or by another program, reaches what the program keeps.
    settingsListener_ = TSettings::Program().Listen([this](const TSettingsValue& Settings) {
        if (Classes::IsMainThread()) ApplySettings(Settings, false);
    });
}

void TProgram::WireWindow() {
    TForm1& w = *window_;
    ApplicationEvents1 = new TApplicationEvents(window_);
    ApplicationEvents1->OnMessage = [this](TMsg& Msg, bool&) {
        if (Msg.message == WM_MOUSEMOVE) frame_->MouseOverCheck->SetEnabled(true);
    };
    ApplicationEvents1->OnException = [this](TObject*, SysUtils::Exception* E) { WriteDebugLog(E ? E->Message : ""); };
    ApplicationEvents1->OnRestore = [this](TObject*) {
        trayMenu_->Restored();
        ShowWindow(Application->Handle(), SW_HIDE);
    };
    ApplicationEvents1->OnActivate = [this](TObject* Sender) { frame_->ApplicationEvents1Activate(Sender); };
    ApplicationEvents1->OnDeactivate = [this](TObject* Sender) { frame_->ApplicationEvents1Deactivate(Sender); };
    w.OnResize = [this](TObject* Sender) { frame_->FormResize(Sender); };
    w.OnClose = [this](TObject*, TCloseAction&) { WindowClosing(); };
    w.OnRedrawCalendar = [this] { RebuildCalendar(SysUtils::Date(), false); };
    w.OnTrayIcon = [this](TMessage& Message) { trayMenu_->WMTrayIcon(Message); };
    w.OnQueryEndSession = [this] { SaveSessionState(); };
    w.OnEndSession = [this] {
        dayClock_->Timer1->SetEnabled(false);
        window_->Close();
    };
    // A second later the frame goes.
    w.OnCloseBox = [this] { frame_->WindowCloseTimer->SetEnabled(true); };
    w.OnContextMenu = [this](int X, int Y) {
        if (PopupAt) PopupAt(X, Y);
    };
    // The character and its voice, and what the start had to tell, come once the user has the page
    // before him.
    w.OnFirstPagePainted = [this] {
        ReleaseHeldMessages();
        GreetWhenShown();
    };
}

void TProgram::WireTray() {
    // The tray's commands, each on whoever acts on it.
    TTrayMenu& tray = *trayMenu_;
    tray.OnMinimize = [this](TObject*) { trayMenu_->ToggleMinimized(); };
    tray.OnReadClipboard = [this](TObject*) { character_->ReadClipboard(trayMenu_->Zwischenablagevorlesen1); };
    tray.OnTasks = [this](TObject*) { ShowTaskWindow(ADOConnection1->ConnectionString()); };
    tray.OnAddresses = [this](TObject*) { others_->StartAddressBook(); };
    tray.OnPlanner = [this](TObject*) { others_->StartPlanner(); };
    tray.OnAbout = [this](TObject* Sender) { Info1Click(Sender); };
    tray.OnHelp = [this](TObject*) { others_->ShowHelp(); };
    tray.OnSettings = [this](TObject* Sender) { Einstellungen1Click(Sender); };
    tray.OnToggleFrame = [this](TObject*) { frame_->ToggleFrame(); };
    tray.OnQuit = [this](TObject*) { window_->Close(); };
    tray.OnMenuAsked = [this](int X, int Y) {
        if (PopupAt) PopupAt(X, Y);
    };
    PopupAt = [this](int X, int Y) { trayMenu_->PopupMenu1->Popup(X, Y); };
}

void TProgram::WirePageBuilds() {
    TPageBuilds& builds = *pageBuilds_;
    builds.MakeRequest = [this](TDateTime ADate) { return MakePageRequest(ADate); };
    builds.ApplyResult = [this](PageResult& Result, const PageRequest& Request) { ApplyPageResult(Result, Request); };
    builds.WriteDebugLog = [this](const AnsiString& Text) { WriteDebugLog(Text); };
    builds.ReportProblem = [this](const AnsiString& Text) { ReportProblem(Text); };
    // The icon's tip follows the alarms a build found.
    builds.OnBuildEnded = [this] { trayMenu_->UpdateTip(); };
    builds.OnWaitEnded = [this] {
        // Only the start-up splash goes here, never an about box that happens to be open.
        if (!SplashScreen) return;
        SplashScreen->Hide();
        delete SplashScreen;
        SplashScreen = nullptr;
    };
    builds.ShutDown = [this] { return shutDownDone_; };
}

void TProgram::EndThreads() {
    pageBuilds_->EndBuilds();
    frame_->EndFade();
}

TProgram::~TProgram() {
    TSettings::Program().Unlisten(settingsListener_);
    EndThreads();
    trayMenu_->TrayIcon(NIM_DELETE);
    StopListeningForSessionMessages(TarvolinInstanceName);
    // The page calls the automation object until the browser is gone.
    window_->FreeBrowser();
    automation_.reset();
    // A start that ended before its first page leaves the splash here.
    delete SplashScreen;
    SplashScreen = nullptr;
    startup_.reset();
    others_.reset();
    reminders_.reset();
    pageBuilds_.reset();
    frame_.reset();
    trayMenu_.reset();
    dayClock_.reset();
    character_.reset();
    messages_.reset();
    // Last: the window owns the components the parts used.
    delete window_;
}

// ---- start-up ---------------------------------------------------------------------------------------------
void TProgram::Start() { startup_->Run(); }

void TProgram::PrepareStart() {
    // What goes wrong during the start is told once the page is there, and holds nothing up.
    messages_->Hold();
    // The first reminder check covers every minute from the start on.
    reminders_->StartNow();
    // Before the first build starts: it may find alarms at once.
    alarmsPresent_ = false;
    ReadCachedSettings();
}

void TProgram::StartPageAndBrowser() {
    // The page is built on its own thread while the browser engine starts: the build needs the
    // user and the window's size, and nothing else of the start.
    RebuildCalendar(SysUtils::Date(), false);
    SetUpBrowser();
}

void TProgram::SetUpBrowser() {
    automation_ = std::make_unique<TAccessToTarvolinImpl>(*this);
    window_->SetUpBrowser(exeDir_ + "Vorlagen", automation_->ScriptObject());
}

void TProgram::StartParts() {
    character_->AgentForceLoad = false;
    announcePending_ = true;
    greetPending_ = true;
    character_->AnnounceIntroPending = true;
    WorkArea = Screen->WorkAreaRect();
    // Other programs of the session ask for a new page through the window; what stands in the way
    // of that is told, and the program goes on without it.
    std::string problem;
    if (!ListenForSessionMessages(TarvolinInstanceName, window_->Handle(), {WM_REDRAWCALENDAR}, &problem) &&
        !problem.empty()) {
        const AnsiString text = "Andere Programme können Tarvolin nicht um eine neue Seite bitten: " + problem;
        WriteDebugLog(text + "\n");
        ReportProblem(text);
    }
    trayMenu_->Start();
}

void TProgram::ReleaseHeldMessages() { messages_->Release(); }

void TProgram::WriteDebugLog(const AnsiString& Text) { debugLog_.Write(TempDir + "tarvolindebug.log", Text); }

void TProgram::ReportProblem(const AnsiString& Text) { messages_->Tell(Text); }

void TProgram::GreetWhenShown() {
    if (greeted_ || shutDownDone_ || Application->Terminated()) return;
    greeted_ = true;
    const ScopeExit greetedNow([this] { greetPending_ = false; });
    character_->Greet();
}

void TProgram::TreadSyncTimer1Timer(TObject*) {
    // The day's appointments follow the greeting, as they did when it came before the first page;
    // a page that is never painted holds them five seconds at most.
    if (greetPending_ && ++announceHeldTicks_ < 50) return;
    TreadSyncTimer1->SetEnabled(false);
    character_->Announce();
}

// ---- pages -----------------------------------------------------------------------------------------------
PageRequest TProgram::MakePageRequest(TDateTime ADate) {
    PageRequest r;
    r.View = ViewParameters;
    r.View.CalendarDate = ADate;
    r.View.StartDate = ADate;
    r.User = GetCalendarUser();
    r.ExeDir = exeDir_;
    r.ConnectionString = ADOConnection1->ConnectionString();
    r.WindowWidth = window_->Width();
    r.WindowHeight = window_->Height();
    r.ScreenWidth = Screen->Width();
    r.ScreenHeight = Screen->Height();
    r.AnnouncePending = announcePending_;
    r.MailOnBirthday = MailOnBirthday();
    TakeSettings(r, TSettings::Program());
    if (!r.SettingsRead) return r;
    character_->SayTimeInterval = r.Settings.CharacterSayTimeAll;
    character_->SayTimeEnabled = r.Settings.CharacterSayTime;
    return r;
}

void TProgram::ApplyPageResult(PageResult& Result, const PageRequest& Request) {
    for (const AnsiString& text : Result.SplashTexts) SetSplashStatus(text);
    for (const AnsiString& line : Result.LogLines) WriteDebugLog(line);
    if (Result.TemplatesMissingExitCode >= 0) {
        // The message first; the program's end comes after it, never inside it.
        Dialogs::ShowMessage(TemplatesMissingMessage);
        EndWithCode(Result.TemplatesMissingExitCode);
        return;
    }
    if (Result.DatabaseLocked) {
        // Not a failure to tell: the same request comes again when the lock has ended.
        PageWaitsForDatabase();
        return;
    }
    if (Result.AlarmsToday) alarmsPresent_ = true;
    if (!Result.Announcement.empty()) character_->SetAnnouncementText(Result.Announcement);
    for (const AnsiString& address : Result.BirthdayAddresses) SendBirthdayMail(address);
    const bool pageShown = !Result.Page.empty();
    if (pageShown) ShowPage(Result.Page);
    std::vector<AnsiString> problems = std::move(Result.Problems);
    AnsiString detail = Result.Detail;
    if (Result.RefreshServed) {
        try {
            UserTable::ClearRefreshRequest(ADOConnection1, Request.User);
        } catch (const std::exception& e) {
            // The refresh request stays set: the next minute asks again. Another program's lock is
            // no fault of the page: that minute will find it gone.
            if (DatabaseLocked(e)) {
                WriteDebugLog("Seitenaufbau: " + FailureDetail(e) + "\n");
            } else {
                problems.push_back("Der Kalender konnte nicht vollständig aufgebaut werden. " + DescribeFailure(e));
                detail = FailureDetail(e);
            }
        }
    }
    if (!Request.SettingsFailure.empty()) problems.push_back(Request.SettingsFailure);

    // The user hears of a cause once; a build without trouble lets the next one be told again.
    const AnsiString text = JoinProblems(problems);
    if (pageBuilds_->BuildFailures().Changed(text)) {
        WriteDebugLog("Seitenaufbau: " + SysUtils::StringReplace(text, "\n\n", "\n", SysUtils::rfReplaceAll) +
                      (detail.empty() ? AnsiString() : " [" + detail + "]") + "\n");
        ReportProblem(text);
    }
    if (!pageShown) PageNotBuilt(text.empty() ? AnsiString("Der Kalender konnte nicht aufgebaut werden.") : text);

    if (!Result.ViewBuilt) return;
    // What the build made of the view is kept for the next request; the colour key stays the
    // frame's, the date asked for last the builds'.
    const TColor key = ViewParameters.ColorKey;
    const TDateTime asked = ViewParameters.CalendarDate;
    ViewParameters = Result.View;
    ViewParameters.ColorKey = key;
    ViewParameters.CalendarDate = asked;
}

void TProgram::PageNotBuilt(const AnsiString& Why) {
    window_->PageNotBuilt(Why, BuildTarvolan::ColorToHtml(ColorKey()));
}

void TProgram::PageWaitsForDatabase() {
    if (window_->ShowWaitingForDatabase(BuildTarvolan::ColorToHtml(ColorKey())))
        WriteDebugLog("Seitenaufbau: die Datenbank ist gesperrt; die Seite wartet darauf.\n");
}

void TProgram::EndWithCode(int Code) {
    // Never inside the applying: the window's end waits for the builds.
    Classes::QueueOnMainThread([this, alive = life_.Guard(), Code] {
        if (alive.Expired()) return;
        exitCode_ = Code;
        window_->Close();
    });
}

// ---- the clock ------------------------------------------------------------------------------------------------
void TProgram::ClockTick() {
    messages_->Tick();
    try {
        // The sayings step looks at the clock itself: each minute once, whenever the tick comes.
        character_->SaySayings();
    } catch (const std::exception& e) {
        WriteDebugLog(e.what());
    }
    try {
        // The reminders follow the clock, not the count of ticks nor the page shown: each tick that
        // finds a minute not yet handled checks it.
        if (reminders_->CheckDue()) {
            CheckAlarms();
            reminderFailure_.clear();
            // An alarm rang with what could be read of its row; the user hears which value was odd.
            if (!reminders_->Problem().empty()) messages_->Tell(reminders_->Problem());
        }
    } catch (const std::exception& e) {
        WriteDebugLog(e.what());
        // Another program's lock or an overlong statement is tried again at the next tick; any
        // other cause stops every reminder until it is mended, and the user hears of it once.
        if (!DatabaseBusy(e)) {
            const AnsiString text = "Die Erinnerungen können nicht geprüft werden. " + DescribeFailure(e);
            if (text != reminderFailure_) {
                reminderFailure_ = text;
                messages_->Tell(text);
            }
        }
    }
    try {
        character_->SayTime();
    } catch (const std::exception& e) {
        WriteDebugLog(e.what());
    }
    character_->IdleTick();
}

void TProgram::ClockNewDay(TDateTime Today) {
    RebuildCalendar(Today, false);
    character_->AnnounceIntroPending = true;
}

void TProgram::CheckUserRefresh() {
    const AnsiString user = GetCalendarUser();
    // Another program may have changed the user: the new one's row is looked after as the first was.
    if (user != userRowUser_) {
        userRowUser_ = user;
        userRowPending_ = true;
    }
    if (userRowPending_) {
        try {
            UserTable::EnsureRow(ADOConnection1, user);
            userRowPending_ = false;
        } catch (const std::exception& e) {
            // A database another program holds, or a statement that ran too long, is asked again at
            // the next minute.
            WriteDebugLog(AnsiString("Benutzerprüfung: ") + e.what() + "\n");
            if (!DatabaseBusy(e)) userRowPending_ = false;
        }
    }
    try {
        if (UserTable::RefreshRequested(ADOConnection1, user)) RebuildCalendar(SysUtils::Date(), false);
    } catch (const std::exception& e) {
        // Asked again at the next minute.
        WriteDebugLog(AnsiString("Benutzerprüfung: ") + e.what() + "\n");
    }
    Trace::Step("user check done");
}

AnsiString TProgram::GetCalendarUser() {
    // Read at every use: another program of the family may have changed it. The settings file is
    // read again only when it changed.
    return CalendarUserFromSettings();
}

void TProgram::CheckAlarms() { reminders_->Check(GetCalendarUser()); }

// ---- the menu's commands ----------------------------------------------------------------------------------------
void TProgram::ShowTaskWindow(const AnsiString& ConnectionString) {
    std::unique_ptr<TAufgaben> tasks;
    try {
        tasks = std::make_unique<TAufgaben>(nullptr);
        tasks->OnDebugLog = [this](const AnsiString& Text) { WriteDebugLog(Text); };
        tasks->ADODataSetAufgaben->SetConnectionString(ConnectionString);
        tasks->ShowModal();
    } catch (const std::exception& e) {
        // The window goes; the calendar carries on.
        WriteDebugLog(e.what());
    }
}

void TProgram::Einstellungen1Click(TObject*) {
    bool modified = false;
    const int result = ShowSettingsDialog(modified);
    // What the program keeps of the settings takes the dialog's changes at once.
    ReadCachedSettings();
    if (result != 0 && modified) {
        alarmsPresent_ = false;
        frame_->LoadWindowPlacement();
        // The view may have changed: its own top comes with its place.
        frame_->ReadTopPlacement();
        RebuildCalendar(SysUtils::Date(), false);
        // The next fade reads the new alpha values.
        frame_->EndFade();
    }
}

int TProgram::ShowSettingsDialog(bool& Modified) {
    std::unique_ptr<TEinstellungen> dialog(new TEinstellungen(nullptr, character_.get()));
    dialog->OnDebugLog = [this](const AnsiString& Text) { WriteDebugLog(Text); };
    const TRect area = Screen->WorkAreaRect();
    dialog->SetBounds(area.Right - dialog->Width(), area.Bottom - dialog->Height(), dialog->Width(), dialog->Height());
    const int result = dialog->ShowModal();
    Modified = dialog->Modified;
    return result;
}

void TProgram::Info1Click(TObject*) {
    aboutBox_ = new TSplashScreen(nullptr);
    ScopeExit close([this] {
        delete aboutBox_;
        aboutBox_ = nullptr;
    });
    aboutBox_->MakeAboutBox(window_->fshVersionLabel1->GetInfo());
    if (OnAboutShown) OnAboutShown(aboutBox_);
    aboutBox_->ShowModal();
}

void TProgram::OpenDayInPlanner(const AnsiString& DateText) { others_->OpenDayInPlanner(DateText); }

void TProgram::SendBirthdayMail(const AnsiString& Address) { others_->SendBirthdayMail(Address); }

// The settings the program keeps between page builds: all of them, or (All false) those that changed
// since they were last taken, so a change of one value leaves the others as the program has them.
void TProgram::ReadCachedSettings() {
    try {
        // The parts of the program write their values into the key the program makes.
        TSettings::Program().CreateKey();
    } catch (const std::exception& e) {
        WriteDebugLog(e.what());
    }
    ApplySettings(TSettings::Program().Current(), true);
}

void TProgram::ApplySettings(const TSettingsValue& Settings, bool All) {
    const TSettingsValue& was = appliedSettings_;
    if (All || Settings.MailonBirthday != was.MailonBirthday) mailOnBirthday_ = Settings.MailonBirthday;
    if (All || Settings.CharacterSayTime != was.CharacterSayTime)
        character_->SayTimeEnabled = Settings.CharacterSayTime;
    if (All || Settings.CharacterSayTimeAll != was.CharacterSayTimeAll)
        character_->SayTimeInterval = Settings.CharacterSayTimeAll;
    if (All || Settings.TransparenzOnActiveWindow != was.TransparenzOnActiveWindow)
        ViewParameters.FadeOnActivation = Settings.TransparenzOnActiveWindow;
    appliedSettings_ = Settings;
}

// ---- the end --------------------------------------------------------------------------------------------------
void TProgram::SaveSessionState() {
    frame_->SaveWindowPlacement();
    if (character_->AgentLoaded) character_->SavePosition();
}

void TProgram::WindowClosing() {
    frame_->SaveWindowPlacement();
    character_->StopSpeaking = true;
    if (shutDownDone_) return;
    // Inside a wait for the builder (a dialog's loop within it) the wait itself sees it end.
    pageBuilds_->WaitForRunningBuild();
    if (character_->AgentLoaded) character_->SaveAndUnload();
    // The alarm texts stay until the window goes: queued calls may still read them.
    dayClock_->Timer1->SetEnabled(false);
    shutDownDone_ = true;
    // Changes another program's lock still holds up (the placement and the character's come last)
    // get their last try; what is left goes to the debug log.
    PendingWrites::Finish();
    ADOConnection1->SetConnected(false);
}
