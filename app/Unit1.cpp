#include "Unit1.h"

#include <utility>

#include "ProgramVersion.h"
#include "Trace.h"
#include "TrayMenu.h"
#include "WinApi.h"

namespace {

// Text to stand in a page as it is: no character of it is taken for markup.
AnsiString EscapeHtmlText(const AnsiString& s) {
    AnsiString out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// What the page says while another program holds the database.
const char* const WaitingForDatabaseText = "Ein anderes Programm hält die Datenbank gesperrt. Der Kalender wartet "
                                           "darauf und baut die Seite auf, sobald sie wieder frei ist.";

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Tarvolin für Zorbelin");
    SetBorderStyle(bsSizeToolWin);
    SetBorderIcons({biSystemMenu});
    SetPosition(poDefault);
    SetColor(clNone);
    Constraints()->SetMinWidth(250);
    Constraints()->SetMinHeight(400);
    SetBounds(Left(), Top(), 290, 600);

    // The program file's version data, read as a version resource would be.
    RegisterProgramVersion();
    fshVersionLabel1 = new TfshVersionLabel(this);
    fshVersionLabel1->SetParent(this);
    // The page covers the whole window: the label is only read.
    fshVersionLabel1->SetVisible(false);
    fshVersionLabel1->SetVersionResource(vrFileVersion);
    fshVersionLabel1->SetInfoPrefix("Version:");
    fshVersionLabel1->SetDateTimeFormat("dd.MM.yyyy");
    fshVersionLabel1->SetFilename(SysUtils::ParamStr(0));

    HTMLHint1 = new THTMLHint(this);
    HTMLHint1->HintFont()->SetName("Tahoma");
    HTMLHint1->HintFont()->SetHeight(-11);
    HTMLHint1->SetHintStyle(hsRectangle);
    HTMLHint1->SetXMargin(0);
    HTMLHint1->SetYMargin(0);
    HTMLHint1->SetEllipsis(true);
    HTMLHint1->SetShadowColor(clBlack);
    HTMLHint1->SetShadowOffset(0);
    HTMLHint1->SetURLColor(clBlack);
    HTMLHint1->OnShowHint = [this](AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo) {
        HTMLHint1ShowHint(HintStr, CanShow, HintInfo);
    };
}

TForm1::~TForm1() {
    HTMLHint1->OnShowHint = nullptr;
    FreeBrowser();
}

void TForm1::FreeBrowser() {
    if (!WebBrowser) return;
    WebBrowser->SetExternal({});
    delete WebBrowser;
    WebBrowser = nullptr;
}

void TForm1::HTMLHint1ShowHint(AnsiString& HintStr, bool&, THintInfo&) {
    for (char& c : HintStr)
        if (c == '@') c = '\r';
}

void TForm1::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_QUERYENDSESSION:
        // The session may end, or only be saved (a checkpoint): what the window's end keeps is
        // kept now, and the window goes on until it is told that the session ends.
        if (OnQueryEndSession) OnQueryEndSession();
        Message.Result = 1;
        return;
    case WM_ENDSESSION:
        if (Message.WParam && OnEndSession) OnEndSession();
        Message.Result = 1;
        return;
    case WM_SYSCOMMAND:
        if ((Message.WParam & 0xFFF0) != SC_CLOSE && Message.WParam != 1) break;
        [[fallthrough]];
    case WM_CLOSE:
        // The close box never ends the program.
        Message.Result = 0;
        if (OnCloseBox) OnCloseBox();
        return;
    case WM_REDRAWCALENDAR:
        if (OnRedrawCalendar) OnRedrawCalendar();
        return;
    case WM_TRAYICON:
        if (OnTrayIcon) OnTrayIcon(Message);
        break;
    default: break;
    }
    TForm::WndProc(Message);
}

// ---- the browser ---------------------------------------------------------------------------------------------
void TForm1::SetUpBrowser(const AnsiString& LocalFolder, const TScriptObject& External) {
    WebBrowser = new TWebBrowser(this);
    WebBrowser->SetParent(this);
    WebBrowser->SetAlign(alClient);
    WebBrowser->SetLocalFolder(LocalFolder);
    WebBrowser->SetExternal(External);
    WebBrowser->OnDocumentComplete = [this](TObject*) {
        if (waitingForDatabase_) RunWaitingScript();
        if (documentReady_) return;
        documentReady_ = true;
        // A page built before the blank document was there goes in now.
        if (!pendingPage_.empty()) ShowInBrowser(std::exchange(pendingPage_, std::string()));
    };
    WebBrowser->OnShowContextMenu = [this](TObject*, const TPoint& P) {
        if (OnContextMenu) OnContextMenu(P.X, P.Y);
    };
    WebBrowser->OnFirstPagePainted = [this](TObject*) {
        if (OnFirstPagePainted) OnFirstPagePainted();
    };
    WebBrowser->Navigate("about:blank");
}

void TForm1::LoadPage(const std::string& Page) {
    Trace::Step("first page built");
    pageBuilt_ = true;
    waitingForDatabase_ = false;
    ShowInBrowser(Page);
}

void TForm1::PageNotBuilt(const AnsiString& Why, const AnsiString& BackgroundHtml) {
    // The last page built stays; without one the window says why, and keeps the buttons that
    // build it again and show its frame, instead of standing there white and empty.
    if (pageBuilt_) return;
    AnsiString text = SysUtils::StringReplace(EscapeHtmlText(Why), "\n", "<br>", SysUtils::rfReplaceAll);
    ShowInBrowser("<!DOCTYPE html>\r\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Tarvolin</title><style>"
                  "html, body { margin: 0; padding: 0; overflow: hidden; }"
                  "body { background-color: " +
                  BackgroundHtml +
                  "; font-family: Tahoma, \"DejaVu Sans\", sans-serif; font-size: 9pt; }"
                  "#notice { margin: 8px; padding: 8px; background-color: #FFFFE1; color: #000000;"
                  " border: 1px solid #5a7fa8; border-radius: 6px; }"
                  "#notice a { color: #3a6ea5; cursor: pointer; text-decoration: underline; margin-right: 12px; }"
                  "</style></head><body><div id=\"notice\"><p id=\"why\">" +
                  text +
                  "</p><p>"
                  "<a id=\"again\" onclick=\"window.external.HomeClicked()\">Neu aufbauen</a>"
                  "<a id=\"resize\" onclick=\"window.external.Resize()\">Rahmen ein/aus</a>"
                  "</p></div></body></html>\r\n");
}

bool TForm1::ShowWaitingForDatabase(const AnsiString& BackgroundHtml) {
    // Said once while the lock lasts: the retries that meet it again change nothing on the screen.
    if (waitingForDatabase_) return false;
    waitingForDatabase_ = true;
    if (!pageBuilt_) PageNotBuilt(WaitingForDatabaseText, BackgroundHtml);
    else RunWaitingScript();
    return true;
}

void TForm1::RunWaitingScript() {
    // The page shown stays, with a line at the foot of the calendar (what lies outside it is cut
    // away with the window's colour). A page that was still loading gets it when it is there; a
    // page built once the lock has ended has none.
    if (!WebBrowser || !documentReady_ || !pageBuilt_) return;
    WebBrowser->RunScript(
        AnsiString("(function () { var d = document.getElementById('zbWaitsForDatabase');"
                   " if (!d) { d = document.createElement('div'); d.id = 'zbWaitsForDatabase';"
                   " d.setAttribute('role', 'status');"
                   " d.style.cssText = 'position: absolute; left: 4px; right: 4px; bottom: 4px; z-index: 2147483647;"
                   " padding: 4px 6px; background-color: #FFFFE1; color: #000000; border: 1px solid #5a7fa8;"
                   " border-radius: 4px; font: 9pt Tahoma, \"DejaVu Sans\", sans-serif;';"
                   " (document.getElementById('calendar') || document.body).appendChild(d); }"
                   " d.textContent = '") +
        WaitingForDatabaseText + "'; })()");
}

void TForm1::ShowInBrowser(const std::string& Page) {
    if (!WebBrowser || !documentReady_) {
        // At the start the page can be ready before the browser: it waits for the blank document.
        pendingPage_ = Page;
        return;
    }
    ++pagesLoaded_;
    WebBrowser->LoadFromString(Page);
}
