/*
 * Builds and runs the program's notification-area icon and its popup menu on the given window. The
 * constructor creates the menu items and connects each click to a public event member. Start then
 * installs the owner-draw handlers of the top-level rows and adds the icon, retrying by timer
 * until the shell accepts it. Clicks on the icon arrive through WMTrayIcon as the callback message
 * set in TrayIcon, and a right click asks the owner to show the menu through OnMenuAsked. Drawing
 * shares sideTextDrawn_, which PopupMenu1Popup clears so the side band is painted once per
 * opening.
 */
#include "TrayMenu.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Resources.h"
#include "WinApi.h"
#include "WinUser.h"

TTrayMenu::TTrayMenu(TForm& Window, std::function<bool()> AlarmsPresent,
                     std::function<void(const AnsiString&)> WriteDebugLog)
    : window_(Window), alarmsPresent_(std::move(AlarmsPresent)), writeDebugLog_(std::move(WriteDebugLog)) {
    BuildMenu();
}

TTrayMenu::~TTrayMenu() {
    if (taskIcon_) DestroyIcon(taskIcon_);
}

void TTrayMenu::BuildMenu() {
    ImageList1 = new TImageList(&window_);
    LoadMenuPictures();
    PopupMenu1 = new TPopupMenu(&window_);
    PopupMenu1->SetImages(ImageList1);
    PopupMenu1->Alignment = paCenter;
    PopupMenu1->OwnerDraw = true;
    PopupMenu1->OnPopup = [this](TObject* Sender) { PopupMenu1Popup(Sender); };
    auto item = [this](TMenuItem* parent, const char* caption) {
        auto* i = new TMenuItem(&window_);
        i->SetCaption(caption);
        parent->Add(i);
        return i;
    };
    TMenuItem* top = PopupMenu1->Items();
    minimieren = item(top, "Minimieren");
    Agent1 = item(top, "MS-Agent");
    Agent1->ImageIndex = 3;
    Zwischenablagevorlesen1 = item(Agent1, "Zwischenablage vorlesen!");
    Aufgaben1 = item(top, "Aufgaben");
    Aufgaben1->ImageIndex = 0;
    Adressen1 = item(top, "Adressen");
    Adressen1->ImageIndex = 2;
    Zorbelin1 = item(top, "Zorbelin!");
    Zorbelin1->RadioItem = true;
    Zorbelin1->ImageIndex = 1;
    Info2 = item(top, "Info");
    Info1 = item(Info2, "Über");
    Info1->RadioItem = true;
    Hilfe = item(Info2, "Hilfe");
    Update1 = item(top, "Optionen");
    Einstellungen1 = item(Update1, "Einstellungen");
    Fensterrahmensichtbar1 = item(Update1, "Fensterrahmen sichtbar (Größe ändern)");
    // A new window has its frame until start-up hides it.
    Fensterrahmensichtbar1->Checked = true;
    Ende1 = item(top, "Beenden");
    Ende1->RadioItem = true;
    // The submenus' items carry pictures of their own, compiled into the program.
    Resources::LoadBitmap(Info1->Bitmap(), "MENUUEBER");
    Resources::LoadBitmap(Hilfe->Bitmap(), "MENUHILFE");
    Resources::LoadBitmap(Einstellungen1->Bitmap(), "MENUEINSTELLUNGEN");
    ConnectCommands();
}

void TTrayMenu::ConnectCommands() {
    // The handler reads the event member through a reference, so an event assigned after
    // construction is still the one called. An empty event makes the click do nothing.
    const auto raise = [](TMenuItem* item, const TNotifyEvent& command) {
        item->OnClick = [&command](TObject* Sender) {
            if (command) command(Sender);
        };
    };
    // The row stays greyed while its command runs, and ScopeExit enables it again even when the
    // command throws. A second click during a window the command opens therefore finds the row
    // disabled.
    const auto raiseGreyed = [](TMenuItem* item, const TNotifyEvent& command) {
        item->OnClick = [item, &command](TObject* Sender) {
            item->Enabled = false;
            const ScopeExit enable([item] { item->Enabled = true; });
            if (command) command(Sender);
        };
    };
    raise(minimieren, OnMinimize);
    raise(Zwischenablagevorlesen1, OnReadClipboard);
    raiseGreyed(Aufgaben1, OnTasks);
    raise(Adressen1, OnAddresses);
    raise(Zorbelin1, OnPlanner);
    raiseGreyed(Info1, OnAbout);
    raise(Hilfe, OnHelp);
    raiseGreyed(Einstellungen1, OnSettings);
    raise(Fensterrahmensichtbar1, OnToggleFrame);
    raise(Ende1, OnQuit);
}

void TTrayMenu::ToggleMinimized() {
    // The row follows what was done, so choosing it after a restore from elsewhere acts at once.
    minimized_ = !minimized_;
    ShowWindow(Application->Handle(), minimized_ ? SW_MINIMIZE : SW_RESTORE);
    minimieren->SetCaption(minimized_ ? "Wiederherstellen" : "Minimieren");
}

// Called when the window comes back by other means, so the next choice of the row minimises again
// instead of restoring.
void TTrayMenu::Restored() {
    minimized_ = false;
    minimieren->SetCaption("Minimieren");
}

void TTrayMenu::Start() {
    // Only the top-level rows get the owner-draw handlers; the rows of submenus get none here.
    for (int i = 0; i < PopupMenu1->Items()->Count(); ++i) {
        TMenuItem* item = PopupMenu1->Items()->Items(i);
        item->OnMeasureItem = [this](TObject* Sender, TCanvas* Canvas, int& Width, int& Height) {
            MenuMeasureItem(Sender, Canvas, Width, Height);
        };
        item->OnAdvancedDrawItem = [this](TObject* Sender, TCanvas* Canvas, const TRect& Rect, TOwnerDrawState State) {
            MenuAdvancedDrawItem(Sender, Canvas, Rect, State);
        };
    }
    SetMenuFont();
    // The icon is added first and then given its picture and tip by NIM_MODIFY, the same call
    // UpdateTip uses to refresh it.
    if (TrayIcon(NIM_ADD)) {
        TrayIcon(NIM_MODIFY);
        return;
    }
    // The notification area may still be starting with the session, on a busy machine for many
    // seconds: the icon is tried again every second until it is there, without holding up the
    // first page meanwhile.
    retry_ = std::make_unique<TTimer>(nullptr);
    retry_->SetInterval(1000);
    retry_->OnTimer = [this](TObject*) {
        // Each tick tries again; once the add succeeds the timer stops and the icon gets its
        // picture and tip.
        if (!TrayIcon(NIM_ADD)) return;
        retry_->SetEnabled(false);
        TrayIcon(NIM_MODIFY);
    };
    retry_->SetEnabled(true);
}

// Asked each time, so the tip follows whether alarms are present at the moment of the call.
AnsiString TTrayMenu::TrayTip() const { return alarmsPresent_() ? "Alarme sind vorhanden" : "Zorbelin!"; }

bool TTrayMenu::TrayIcon(DWORD Operation) {
    NOTIFYICONDATA data;
    data.hWnd = window_.Handle();
    data.uID = TrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYICON;
    if (Operation == NIM_MODIFY) {
        // The icon handle is loaded once and kept for every later modify; the destructor frees it.
        if (!taskIcon_) taskIcon_ = LoadIcon(nullptr, "TASKICON");
        data.hIcon = taskIcon_;
        std::strncpy(data.szTip, TrayTip().c_str(), sizeof data.szTip - 1);
    }
    return Shell_NotifyIcon(Operation, &data) != FALSE;
}

void TTrayMenu::UpdateTip() {
    NOTIFYICONDATA shown;
    // The tip is rewritten only when the icon is found and shows a different text, so frequent
    // calls cause no shell update.
    if (ShellNotify::FindIcon(window_.Handle(), TrayIconId, shown) && TrayTip() != shown.szTip) TrayIcon(NIM_MODIFY);
}

void TTrayMenu::WMTrayIcon(TMessage& Message) {
    const HWND window = window_.Handle();
    // The shell passes the mouse message that hit the icon in LParam.
    switch (Message.LParam) {
    case WM_LBUTTONUP: SetForegroundWindow(window); break;
    case WM_LBUTTONDBLCLK: Zorbelin1->Click(); break;
    case WM_RBUTTONUP: {
        const TPoint p = Forms::GetCursorPos();
        // The window of a minimised program stays out of sight: the menu opens to bring it back,
        // and says so ("Wiederherstellen").
        if (IsWindowVisible(window)) SetForegroundWindow(window);
        if (OnMenuAsked) OnMenuAsked(p.X, p.Y);
        // The empty message posted after the menu request lets a menu opened from the tray close
        // when the user clicks elsewhere, a known need of Windows notification menus.
        PostMessage(window, WM_NULL, 0, 0);
        break;
    }
    default: break;
    }
}

void TTrayMenu::SetMenuFont() {
    // The side band's font: bold Arial, 16 pixels, running upwards.
    sideFont_.SetName("Arial");
    sideFont_.SetHeight(-16);
    sideFont_.SetOrientation(900);
    sideFont_.SetStyle({fsBold});
    sideFont_.SetColor(clWhite);
}

// Clears the flag so that the first row drawn after opening paints the side band again.
void TTrayMenu::PopupMenu1Popup(TObject*) { sideTextDrawn_ = false; }

void TTrayMenu::MenuMeasureItem(TObject*, TCanvas*, int& Width, int&) {
    // Widens each row past its caption by 15 pixels, and, when the strip loaded, by one picture
    // plus the 4-pixel gap the drawing leaves after it.
    Width += 15;
    if (ImageList1->Count() > 0) Width += ImageList1->Width() + 4;
}

void TTrayMenu::LoadMenuPictures() {
    // One strip of 16 x 16 pictures beside the program; without it the rows have none.
    const AnsiString file = SysUtils::ProgramFolder() + "Bilder/menu.png";
    if (!SysUtils::FileExists(file)) return;
    try {
        TBitmap strip;
        strip.LoadFromFile(file);
        // Fuchsia pixels become transparent; the strip is cut into pictures of the list's width,
        // which ImageIndex then picks by position.
        ImageList1->AddMasked(&strip, clFuchsia);
    } catch (const std::exception& e) {
        // A strip that cannot be read is logged, and the menu goes on without pictures.
        writeDebugLog_(e.what());
    }
}

void TTrayMenu::MenuAdvancedDrawItem(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State) {
    auto* item = static_cast<TMenuItem*>(Sender);
    const int bandWidth = GetSystemMetrics(SM_CXMENUCHECK);
    // Assumes every row of the menu is as tall as this one: 8 rows of 20 pixels give a band 160
    // high.
    const int menuHeight = (item->Parent() ? item->Parent()->Count() : 1) * ARect.Height();
    // A quarter of the height in characters: 160 gives 40, so " Zorbelin" is padded with 31
    // spaces, while 20 gives 5 and the text is cut to " Zor".
    const int textLength = menuHeight / 4;
    // The band beside the whole menu, once each time it opens: the menu keeps it while its rows are
    // drawn again.
    if (!sideTextDrawn_) {
        TFont saved;
        saved.Assign(ACanvas->Font());
        const TColor savedBrush = ACanvas->Brush()->Color();
        AnsiString text = " Zorbelin";
        if (static_cast<int>(text.size()) < textLength)
            text.append(static_cast<std::size_t>(textLength) - text.size(), ' ');
        text.resize(static_cast<std::size_t>(std::max(0, textLength)));
        const TRect band{0, 0, bandWidth + 15, menuHeight};
        ACanvas->SetFont(&sideFont_);
        ACanvas->Brush()->SetStyle(bsSolid);
        ACanvas->Brush()->SetColor(TColor(15363885));
        ACanvas->FillRect(band);
        ACanvas->IntersectClipRect(band);
        // With the font turned upwards the text starts at the band's bottom and runs up; the clip
        // keeps it inside the band.
        ACanvas->TextOut(-1, menuHeight, text);
        ACanvas->ResetClip();
        // Font and brush go back, so the row itself is drawn with the canvas's own.
        ACanvas->SetFont(&saved);
        ACanvas->Brush()->SetColor(savedBrush);
        sideTextDrawn_ = true;
    }
    TRect textRect = ARect;
    // Each row's picture and caption start to the right of the band.
    textRect.Left += bandWidth + 10;
    const bool selected = State.Contains(odSelected);
    const bool disabled = State.Contains(odDisabled);
    ACanvas->Pen()->SetStyle(psClear);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(selected ? clHighlight : clMenu);
    ACanvas->FillRect({textRect.Left - 2, ARect.Top, ARect.Right, ARect.Bottom});
    // The row's picture from the menu's images; captions line up whether a row has one or not.
    if (ImageList1->Count() > 0) {
        // An index outside the strip draws no picture, but the row still keeps the picture's
        // space.
        if (item->ImageIndex >= 0 && item->ImageIndex < ImageList1->Count())
            ImageList1->Draw(ACanvas, textRect.Left, ARect.Top + (ARect.Height() - ImageList1->Height()) / 2,
                             item->ImageIndex, !disabled);
        textRect.Left += ImageList1->Width() + 4;
    }
    ACanvas->Font()->SetColor(disabled ? clGrayText : selected ? clHighlightText : clMenuText);
    ACanvas->Brush()->SetStyle(bsClear);
    TRect captionRect = textRect;
    // Centres the caption vertically by the height of a sample string, never above the row's top.
    captionRect.Top += std::max(0, (ARect.Height() - ACanvas->TextHeight("Wg")) / 2);
    ACanvas->DrawText(item->Caption(), captionRect, 0);
}
