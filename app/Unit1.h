#pragma once
// The main window: the frameless page on the desktop. It shows what its browser is handed (the
// calendar page, a notice in its place, a line that the page waits for the database) and raises the
// window messages it gets for whoever acts on them. The program (TProgram) makes it and wires it.
#include <functional>
#include <string>

#include "Forms.h"
#include "Messages.h"
#include "SysUtils.h"
#include "Types.h"
#include "WebBrowser.h"
#include "htmlhint.h"
#include "verslab.h"

// Sent by other programs of the session when they changed appointments.
constexpr UINT WM_REDRAWCALENDAR = 0x457;

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;

    THTMLHint* HTMLHint1;
    // The program's version, for the splash and the about box.
    TfshVersionLabel* fshVersionLabel1;
    TWebBrowser* WebBrowser = nullptr;

    // ---- the browser and what it shows ----
    // Creates the browser on the blank document, without waiting for it; LocalFolder is the folder
    // the page's relative links reach, External what the page calls on window.external.
    void SetUpBrowser(const AnsiString& LocalFolder, const TScriptObject& External);
    // Hands a built page to the browser (it waits for the blank document at the start).
    void LoadPage(const std::string& Page);
    // A build ended without a page: the last page built stays; without one the window says Why, on
    // a background of BackgroundHtml (the colour key), with the links that build it again and show
    // the frame.
    void PageNotBuilt(const AnsiString& Why, const AnsiString& BackgroundHtml);
    // The page waits for another program to let go of the database: the page shown stays, with a
    // line that says so (the next page loaded takes its place). False when it says so already.
    bool ShowWaitingForDatabase(const AnsiString& BackgroundHtml);
    // Frees the browser (the program's end, before what the page calls goes).
    void FreeBrowser();
    bool BlankDocumentShown() const { return documentReady_; }
    // Pages handed to the browser.
    int PagesLoaded() const { return pagesLoaded_; }
    // The browser painted its first page; the page asks for the menu at a screen point.
    std::function<void()> OnFirstPagePainted;
    std::function<void(int X, int Y)> OnContextMenu;

    // ---- the window messages, each raised for whoever acts on it ----
    std::function<void()> OnRedrawCalendar;
    std::function<void(TMessage& Message)> OnTrayIcon;
    // The session may end or only be saved (what the end keeps is kept), and it ends.
    std::function<void()> OnQueryEndSession;
    std::function<void()> OnEndSession;
    // The close box or the system menu's close: it never ends the program.
    std::function<void()> OnCloseBox;

protected:
    void WndProc(TMessage& Message) override;

private:
    void HTMLHint1ShowHint(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo);
    void ShowInBrowser(const std::string& Page);
    void RunWaitingScript();

    // The browser has shown its first (blank) document: pages can go into it.
    bool documentReady_ = false;
    std::string pendingPage_;
    // A page the builder made has gone to the browser (not only a line saying why there is none).
    bool pageBuilt_ = false;
    // The page waits for another program's lock on the database, and says so.
    bool waitingForDatabase_ = false;
    int pagesLoaded_ = 0;
};
