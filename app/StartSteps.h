#pragma once
// The steps of the program's start that the start (TStartup) runs in their order.
#include "SysUtils.h"
#include "WebBrowser.h"

// What the start asks of the program, in the order it asks.
class IStartSteps {
public:
    virtual ~IStartSteps() = default;
    // Before the database: what goes wrong is held until the page is there, the reminders cover
    // every minute from now on, and the settings the program keeps are read.
    virtual void PrepareStart() = 0;
    // Asks for the first page and starts the browser on its blank document, without waiting.
    virtual void StartPageAndBrowser() = 0;
    // The character's greeting and announcement are due, other programs of the session reach the
    // window, the icon goes into the notification area. What fails is thrown.
    virtual void StartParts() = 0;
    // The browser made at the start, and whether it has shown its blank document.
    virtual TWebBrowser* Browser() = 0;
    virtual bool BlankDocumentShown() const = 0;
    // The character comes with its greeting, once (also without a page).
    virtual void GreetWhenShown() = 0;
    // Waits for the first page's build.
    virtual void FinishStartBuild() = 0;
    // Pages handed to the browser so far.
    virtual int PagesLoaded() const = 0;
    // The messages held during the start are shown, and later ones at once.
    virtual void ReleaseHeldMessages() = 0;
    virtual bool WaitingForBuilder() const = 0;
    virtual void WriteDebugLog(const AnsiString& Text) = 0;
};
