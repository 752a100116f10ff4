// The tray icon and its callback, the popup menu and its commands, the application hooks and the
// order of shut-down.
#include "AppFixture.h"

#include <fstream>
#include <set>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "Graphics.h"
#include "ShellNotify.h"
#include "VersionInfo.h"
#include "WinUser.h"
#include "htmlhint.h"

using namespace apptest;

namespace {
// Registry paths under the current user: the shared key holds the user name, and its subkey holds
// the view ("VORLAGE") and the window places the tests read back.
const char* const kZorbelin = "\\Software\\Hallowerk\\Zorbelin";
const char* const kTarvolin = "\\Software\\Hallowerk\\Zorbelin\\Tarvolin";

// A form whose settings dialog is replaced by a stub. The stub counts its calls and records
// whether the "Einstellungen" row was enabled while it ran. It reports `modified` through its out
// parameter and returns `result`, so a test can choose what the dialog hands back.
class SettingsForm : public CountingForm {
public:
    using CountingForm::CountingForm;
    // The dialog's return value. With 0 and `modified` still true, the test below expects no
    // rebuild.
    int result = 1;
    bool modified = true;
    int opened = 0;
    // Taken while the dialog is open, so the test can tell the greyed state during the call from
    // the enabled state after it.
    bool itemEnabledWhileOpen = true;
    int ShowSettingsDialog(bool& Modified) override {
        ++opened;
        // Read through the tray at the moment of the call; the caller decides the row's state
        // before and after.
        itemEnabledWhileOpen = Tray().Einstellungen1->Enabled;
        Modified = modified;
        return result;
    }
};

// Each test starts from a laid-out design and database, a known user "hans" and view 1, with the
// application's window initialised.
class TrayAndMenu : public AppTest {
protected:
    std::string db;
    void SetUp() override {
        AppTest::SetUp();
        LayOutDesign();
        // Kept so that `Connect` can point a form at this database.
        db = LayOutDatabase();
        WriteUserString(kZorbelin, "BENUTZER", "hans");
        WriteUserInteger(kTarvolin, "VORLAGE", 1);
        // The application's own window, which stands for the program when it is minimised.
        Application->Initialize();
    }
    // Undoes a forced notification area and a minimised program, so the next test starts with
    // neither.
    void TearDown() override {
        ShellNotify::SetNotificationAreaForTesting(-1);
        if (AppEvnts::ApplicationMinimized()) AppEvnts::RestoreApplication();
        AppTest::TearDown();
    }
    // Only sets the connection string; opening the connection is left to the code under test.
    void Connect(TProgram& form) { form.ADOConnection1->SetConnectionString(ZorbelinConnectionString(db)); }
    // Top-level children only, in menu order; submenus are read by calling this on the submenu
    // item.
    static std::vector<std::string> Captions(TMenuItem* parent) {
        std::vector<std::string> out;
        for (int i = 0; i < parent->Count(); ++i) out.push_back(parent->Items(i)->Caption());
        return out;
    }
};
} // namespace

// The tip changes with the alarm state and must fit the shell's tip field (63 characters plus the
// terminator).
TEST_F(TrayAndMenu, TipTellsWhetherAlarmsArePresent) {
    TProgram form;
    EXPECT_EQ(form.Tray().TrayTip(), "Zorbelin!");
    form.SetAlarmsPresent(true);
    EXPECT_EQ(form.Tray().TrayTip(), "Alarme sind vorhanden");
    // Byte count of the tip, so umlauts would count twice.
    EXPECT_LE(form.Tray().TrayTip().size(), 63u);
}

// The icon is registered in two steps, and deleting the form removes it from the notification
// area.
TEST_F(TrayAndMenu, IconIsAddedWithoutPictureThenGetsIconAndTipAndGoesWithTheWindow) {
    ShellNotify::SetNotificationAreaForTesting(1);
    // A one-pixel XPM picture in the program folder, so that the modify step has an icon to load.
    std::ofstream(ProgramFolder() + "TaskIcon.xpm")
        << "/* XPM */\nstatic const char *t[] = {\n\"1 1 1 1\",\n\". c #2D6FEA\",\n\".\"};\n";
    // Allocated with new so that it can be deleted halfway through the test, before the final
    // check.
    auto* form = new TProgram();
    // Kept in a local because the form is gone by the last check.
    const HWND h = form->Window().Handle();
    // NIM_ADD registers the callback message only: no picture and an empty tip.
    ASSERT_TRUE(form->Tray().TrayIcon(NIM_ADD));
    NOTIFYICONDATA data;
    ASSERT_TRUE(ShellNotify::FindIcon(h, TrayIconId, data));
    EXPECT_EQ(data.uCallbackMessage, WM_TRAYICON);
    EXPECT_EQ(data.hIcon, nullptr);
    EXPECT_STREQ(data.szTip, "");
    // Not shown as a blank before it has its picture.
    ASSERT_NE(ShellNotify::TrayObject(h, TrayIconId), nullptr);
    EXPECT_FALSE(ShellNotify::TrayObject(h, TrayIconId)->property("visible").toBool());
    // NIM_MODIFY brings the picture and the tip, and only then is the icon shown.
    ASSERT_TRUE(form->Tray().TrayIcon(NIM_MODIFY));
    ShellNotify::FindIcon(h, TrayIconId, data);
    EXPECT_NE(data.hIcon, nullptr);
    EXPECT_STREQ(data.szTip, "Zorbelin!");
    EXPECT_TRUE(ShellNotify::TrayObject(h, TrayIconId)->property("visible").toBool());
    delete form;
    // The form's destruction takes the icon with it.
    EXPECT_FALSE(ShellNotify::FindIcon(h, TrayIconId, data));
}

// With no notification area, the start still loads the placement and hides the frame. The icon is
// retried until the area appears.
TEST_F(TrayAndMenu, WithoutANotificationAreaTheStartRunsOnAndTheIconComesOnceTheAreaIsThere) {
    ShellNotify::SetNotificationAreaForTesting(0);
    CountingForm form;
    form.Start();
    NOTIFYICONDATA data;
    EXPECT_FALSE(ShellNotify::FindIcon(form.Window().Handle(), TrayIconId, data));
    EXPECT_TRUE(form.Frame().PlacementLoaded);
    EXPECT_FALSE(form.Frame().FrameVisible);
    // The page covers the window: its background is never painted.
    EXPECT_EQ(form.Window().Brush()->Style(), bsClear);
    // The session starts its area a few seconds later; then the icon follows on its own.
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    // A 2.5 second wait with the area still absent. The icon must not appear meanwhile.
    WaitUntil([&] { return std::chrono::steady_clock::now() >= later; });
    EXPECT_FALSE(ShellNotify::FindIcon(form.Window().Handle(), TrayIconId, data));
    ShellNotify::SetNotificationAreaForTesting(1);
    // No further call is made here: the form's own retry has to add the icon once the area exists.
    ASSERT_TRUE(WaitUntil([&] { return ShellNotify::FindIcon(form.Window().Handle(), TrayIconId, data); }));
    EXPECT_STREQ(data.szTip, "Zorbelin!");
}

// The tray callback dispatches on the mouse message in lParam: right-up opens the menu,
// double-click starts the planner, left-up restores a minimised program.
TEST_F(TrayAndMenu, ClicksOnTheIconBringTheWindowOpenThePlannerOrTheMenu) {
    const std::string planner = LayOutPlanner();
    TProgram form;
    std::vector<TPoint> popups;
    // Records where the menu would open instead of showing it, so the right-button case needs no
    // event loop.
    form.PopupAt = [&](int x, int y) { popups.push_back({x, y}); };
    form.Window().Show();
    form.Window().Perform(WM_TRAYICON, TrayIconId, WM_RBUTTONUP);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], Forms::GetCursorPos());

    form.Window().Perform(WM_TRAYICON, TrayIconId, WM_LBUTTONDBLCLK);
    // The planner runs as a separate process, so its file is awaited for up to 10 seconds.
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(planner); }, 10000));
    EXPECT_EQ(dir.read("planner.txt"), "");

    // A click on the icon of a minimised program brings it back.
    form.Tray().minimieren->Click();
    ASSERT_TRUE(AppEvnts::ApplicationMinimized());
    form.Window().Perform(WM_TRAYICON, TrayIconId, WM_LBUTTONUP);
    EXPECT_FALSE(AppEvnts::ApplicationMinimized());
    // The caption goes back along with the window, so the next choice minimises again.
    EXPECT_EQ(form.Tray().minimieren->Caption(), "Minimieren");
}

// Besides the order of the top level, also checked are the three submenus, the two radio items and
// the centred alignment.
TEST_F(TrayAndMenu, MenuHoldsItsItemsInOrder) {
    TProgram form;
    EXPECT_EQ(Captions(form.Tray().PopupMenu1->Items()),
              (std::vector<std::string>{"Minimieren", "MS-Agent", "Aufgaben", "Adressen", "Zorbelin!", "Info",
                                        "Optionen", "Beenden"}));
    EXPECT_EQ(Captions(form.Tray().Agent1), (std::vector<std::string>{"Zwischenablage vorlesen!"}));
    EXPECT_EQ(Captions(form.Tray().Info2), (std::vector<std::string>{"Über", "Hilfe"}));
    EXPECT_EQ(Captions(form.Tray().Update1),
              (std::vector<std::string>{"Einstellungen", "Fensterrahmen sichtbar (Größe ändern)"}));
    EXPECT_TRUE(form.Tray().Zorbelin1->RadioItem);
    EXPECT_TRUE(form.Tray().Ende1->RadioItem);
    EXPECT_EQ(form.Tray().PopupMenu1->Alignment, paCenter);
}

// Owner-drawn rows: each row is widened for its picture, and a coloured band with the name runs up
// the left edge of the whole menu.
TEST_F(TrayAndMenu, RowsCarryTheirPicturesBesideOneWholeBandWithTheNameRunningUp) {
    // The pictures the build lays beside the program.
    std::filesystem::copy(std::string(ZB_PROGRAM_DIR) + "/Bilder", dir.path() / "program" / "Bilder");
    TProgram form;
    ASSERT_EQ(form.Tray().ImageList1->Count(), 4);
    EXPECT_EQ(form.Tray().PopupMenu1->Images(), form.Tray().ImageList1);
    form.Tray().SetMenuFont();
    int w = 100, h = 19;
    // Worked number: a row measured at 100 wide comes back 135 (100 + 15 + 16 + 4), with its
    // height of 19 unchanged.
    form.Tray().MenuMeasureItem(form.Tray().minimieren, nullptr, w, h);
    EXPECT_EQ(w, 100 + 15 + 16 + 4);
    EXPECT_EQ(h, 19);

    // Width of the side band: the system check-mark width plus 15.
    const int band = GetSystemMetrics(SM_CXMENUCHECK) + 15;
    // The band's colour as the draw code paints it. Column `band - 9` must show it on every row.
    const TColor blue = TColor(15363885);
    // The menu as one surface, its rows one below the other, as the menu draws them.
    TMenuItem* top = form.Tray().PopupMenu1->Items();
    const int rows = top->Count();
    TBitmap menu;
    // 170 pixels wide and 19 per row, so row i occupies y from 19*i to 19*i+18.
    menu.SetSize(170, rows * 19);
    const auto draw = [&](int i, TOwnerDrawState state) {
        form.Tray().MenuAdvancedDrawItem(top->Items(i), menu.Canvas(), {0, 19 * i, 170, 19 * i + 19}, state);
    };
    // The popup handler clears the record of the side text, so a fresh opening draws it again.
    form.Tray().PopupMenu1Popup(form.Tray().PopupMenu1);
    EXPECT_FALSE(form.Tray().MenuSideTextDrawn());
    for (int i = 0; i < rows; ++i) draw(i, {});
    EXPECT_TRUE(form.Tray().MenuSideTextDrawn());
    // Choosing a row draws it again alone: the band stays whole.
    draw(2, TOwnerDrawState{odSelected});
    const auto pixel = [&](int x, int y) { return menu.Canvas()->Pixels(x, y); };
    int white = 0, firstWhiteRow = rows * 19;
    // Every pixel row of the menu must carry the band: column 1 is never the menu colour, and
    // column `band - 9` is always the band colour. White pixels left of `band - 8` are counted as
    // the letters.
    for (int y = 0; y < rows * 19; ++y) {
        // The band (its colour, or its letters) from the top of the menu to its bottom.
        EXPECT_NE(pixel(1, y), Graphics::ColorToRGB(clMenu)) << y;
        EXPECT_EQ(pixel(band - 9, y), blue) << y;
        for (int x = 0; x < band - 8; ++x) {
            if (pixel(x, y) == clWhite) {
                ++white;
                firstWhiteRow = std::min(firstWhiteRow, y);
            }
        }
    }
    EXPECT_GT(white, 40);
    // " Zorbelin" begins at the bottom and runs up about half the menu.
    EXPECT_GT(firstWhiteRow, 19);
    EXPECT_LT(firstWhiteRow, rows * 19 - 40);
    // Beside the band the rows are the menu's colour, the chosen one highlighted; "Aufgaben" shows
    // its picture, "Minimieren" none.
    EXPECT_EQ(pixel(band + 40, 17), Graphics::ColorToRGB(clMenu));
    // x = 160 on row 2 lies beyond the band and any picture, so it shows the selection colour
    // alone.
    EXPECT_EQ(pixel(160, 2 * 19 + 17), Graphics::ColorToRGB(clHighlight));
    const int picture = GetSystemMetrics(SM_CXMENUCHECK) + 10;
    // Counts the distinct colours in a 16×15 patch where the picture of a row goes. A single
    // colour means no picture was drawn there.
    const auto colours = [&](int row) {
        std::set<TColor> seen;
        for (int y = 19 * row + 2; y < 19 * row + 17; ++y)
            for (int x = picture; x < picture + 16; ++x) seen.insert(pixel(x, y));
        return seen.size();
    };
    EXPECT_GT(colours(2), 3u);
    // Row 0 ("Minimieren") shows a single colour in that patch: no picture.
    EXPECT_EQ(colours(0), 1u);
}

// The user opens the menu and rests on "Info" and "Optionen": "Über", "Hilfe" and "Einstellungen"
// show their own pictures beside their captions.
TEST_F(TrayAndMenu, SubmenuItemsShowTheirOwnPictures) {
    // `Popup` blocks while the menu is open. A timer therefore runs the steps inside the menu's
    // own event loop, and closing the menu lets `Popup` return.
    TProgram form;
    std::vector<QImage> submenus;
    QTimer::singleShot(50, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        for (TMenuItem* over : {form.Tray().Info2, form.Tray().Update1}) {
            // Frame of 1 pixel, rows of 19, and +9 for the middle of the row of "Info" or
            // "Optionen".
            const QPoint at(60, 1 + 19 * over->MenuIndex() + 9);
            QMouseEvent move(QEvent::MouseMove, QPointF(at), menu->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(menu, &move);
            QWidget* opened = QApplication::activePopupWidget();
            // The hover opens the submenu as a new active popup. It is grabbed while open, since
            // it is gone once the menu closes.
            if (opened && opened != menu) submenus.push_back(opened->grab().toImage());
        }
        menu->close();
    });
    form.Tray().PopupMenu1->Popup(300, 300);
    ASSERT_EQ(submenus.size(), 2u);
    // The picture beside row `row` (1 pixel of frame, rows 19 high, the picture 2 pixels in).
    const auto count = [](const QImage& img, int row, QColor colour) {
        int n = 0;
        for (int y = 1 + 19 * row; y < 1 + 19 * row + 19; ++y)
            for (int x = 3; x < 19; ++x) n += img.pixelColor(x, y).rgb() == colour.rgb();
        return n;
    };
    EXPECT_GT(count(submenus[0], 0, QColor(0, 0, 255)), 40) << "Über: the blue sign";
    EXPECT_GT(count(submenus[0], 1, QColor(0, 128, 128)), 40) << "Hilfe: the teal sign";
    EXPECT_GT(count(submenus[1], 0, QColor(128, 128, 128)), 20) << "Einstellungen: the cog's teeth";
    // Neither row of either submenu may show any pure magenta pixel.
    for (const QImage& sub : submenus)
        EXPECT_EQ(count(sub, 0, QColor(255, 0, 255)) + count(sub, 1, QColor(255, 0, 255)), 0);
}

// Without the help file or the address book, a dialog names what is missing. With both present,
// they are started and no further dialog appears.
TEST_F(TrayAndMenu, HelpAndAddressBookSayWhatIsMissing) {
    TProgram form;
    form.Tray().Hilfe->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].text.find("Die Hilfedatei \"zbhelp.chm\" wurde im Programmordner"), std::string::npos);
    form.Tray().Adressen1->Click();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_NE(dialogs[1].text.find("Das Adressbuch \"brunvex\""), std::string::npos);

    // A help viewer that takes a topic gets it; the address book starts in the program folder.
    std::filesystem::create_directories(dir.path() / "bin");
    const std::string args = dir.file("viewer.txt");
    for (const char* name : {"bin/kchmviewer", "program/brunvex"}) {
        const std::string script = dir.file(name);
        // The script writes its working folder and then each argument on its own line to a ".part"
        // file, and renames it only when done. The test therefore never reads a half-written file.
        std::ofstream(script) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > " << args
                              << ".part\nmv " << args << ".part " << args << "\n";
        // Makes the script runnable; `owner_all` grants the owner read, write and execute.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    dir.write("program/zbhelp.chm", "ITSF");
    // Puts the fake viewer's folder first on PATH, so a search by name finds it before any real
    // one.
    testsupport::ScopedEnv path{"PATH", dir.str() + "bin:/usr/bin:/bin"};
    form.Tray().Hilfe->Click();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(args); }, 10000));
    EXPECT_EQ(dialogs.size(), 2u);
    const std::string shown = dir.read("viewer.txt");
    // The viewer is told to open the topic page, followed by the help file's path.
    EXPECT_NE(shown.find("-showPage\nzorbelin.htm\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("program/zbhelp.chm\n"), std::string::npos) << shown;
    // Removed so that the next wait sees the address book's own output, not the viewer's.
    std::filesystem::remove(args);
    form.Tray().Adressen1->Click();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(args); }, 10000));
    EXPECT_EQ(dialogs.size(), 2u);
    // Only the working folder: the address book gets no arguments and runs in the program folder.
    EXPECT_EQ(dir.read("viewer.txt"), dir.str() + "program\n");
}

// The window's least size, its version label, the executable's version strings and the HTML hint
// window used for every hint.
TEST_F(TrayAndMenu, MainWindowCarriesItsSizeLimitVersionAndHintWindow) {
    TProgram form;
    // A request below the least size: 100×100 comes back as 250×400.
    form.Window().SetBounds(0, 0, 100, 100);
    EXPECT_EQ(form.Window().Width(), 250);
    EXPECT_EQ(form.Window().Height(), 400);
    EXPECT_EQ(form.Window().fshVersionLabel1->Caption(), std::string("Version: ") + ZB_PROJECT_VERSION);
    TFileVersionInfo info;
    ASSERT_TRUE(VersionInfo::GetFileVersion(SysUtils::ParamStr(0), info));
    EXPECT_EQ(info.Strings["CompanyName"], "Hallowerk");
    EXPECT_EQ(info.Strings["FileDescription"], "Tarvolin für Zorbelin");
    // Hints of the whole program are the main window's HTML hints.
    Application->SetMainForm(&form.Window());
    ASSERT_TRUE(Application->HintWindowClass);
    // The hint-window class is called as a factory; the unique_ptr owns the window it makes.
    std::unique_ptr<THintWindow> made(Application->HintWindowClass(nullptr));
    auto* window = dynamic_cast<THTMLHintWindow*>(made.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FindHintControl(), form.Window().HTMLHint1);
    EXPECT_EQ(form.Window().HTMLHint1->HintFont()->Name(), "Tahoma");
    EXPECT_TRUE(form.Window().HTMLHint1->Ellipsis());
    // Cleared so that the application does not keep pointing at the stack form after it is
    // destroyed at the end of the test.
    Application->SetMainForm(nullptr);
}

// The minimise item toggles between minimise and restore, and its caption follows. A restore made
// outside the menu also resets the caption, so the next click minimises again.
TEST_F(TrayAndMenu, MinimiseTogglesAndActsAtOnceAfterAnyRestore) {
    TProgram form;
    form.Window().Show();
    form.Tray().minimieren->Click();
    EXPECT_TRUE(AppEvnts::ApplicationMinimized());
    EXPECT_EQ(form.Tray().minimieren->Caption(), "Wiederherstellen");
    EXPECT_TRUE(form.Minimized());
    form.Tray().minimieren->Click();
    EXPECT_FALSE(AppEvnts::ApplicationMinimized());
    EXPECT_EQ(form.Tray().minimieren->Caption(), "Minimieren");
    form.Tray().minimieren->Click();
    EXPECT_TRUE(AppEvnts::ApplicationMinimized());
    // Restored from outside the menu: the next choice minimises at once too.
    ShowWindow(Application->Handle(), SW_RESTORE);
    EXPECT_EQ(form.Tray().minimieren->Caption(), "Minimieren");
    EXPECT_FALSE(form.Minimized());
    form.Tray().minimieren->Click();
    EXPECT_TRUE(AppEvnts::ApplicationMinimized());
}

namespace {
// Sends a mouse event at a screen point to a popup, in that popup's coordinates. The press holds
// the button; the release reports no button held.
void SendButton(QWidget* menu, QEvent::Type type, Qt::MouseButton button, QPoint global) {
    const QPoint local = menu->mapFromGlobal(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), button,
                  type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &e);
}
} // namespace

// The real menu opens over a pointer near the bottom of the screen, so its last row "Beenden" lies
// under the pointer. The release of the right button must not choose that row.
TEST_F(TrayAndMenu, RightClicksOnTheIconMinimiseAndRestoreButNeverEndTheProgram) {
    TProgram form;
    int closes = 0;
    CountCloses(form, closes);
    form.Window().Show();
    // The icon low on the screen: the menu opens above the pointer, its last row "Beenden" under it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Three pixels above the bottom of the work area, as a notification-area icon would be.
    const QPoint icon(area.center().x(), area.y() + area.height() - 3);
    QCursor::setPos(icon);
    std::vector<std::string> offered;
    bool minimisedWhileOpen = false;
    // The menu opens on the press of the right button; its release comes while the menu is open.
    const auto rightClickAndChooseFirstRow = [&] {
        QTimer::singleShot(50, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            ASSERT_NE(menu, nullptr);
            // Proves the menu opened over the pointer, so the right-button release below lands on
            // a row.
            ASSERT_TRUE(menu->frameGeometry().contains(icon));
            offered.push_back(form.Tray().minimieren->Caption());
            // Taken while the menu is open, to show that opening it does not restore the program.
            minimisedWhileOpen = AppEvnts::ApplicationMinimized();
            SendButton(menu, QEvent::MouseButtonRelease, Qt::RightButton, icon);
            // Still open: the user clicks the first row.
            ASSERT_EQ(QApplication::activePopupWidget(), menu);
            // y = 10 lies inside the first row, the minimise/restore item.
            const QPoint first = menu->mapToGlobal(QPoint(menu->width() / 2, 10));
            SendButton(menu, QEvent::MouseButtonPress, Qt::LeftButton, first);
            SendButton(menu, QEvent::MouseButtonRelease, Qt::LeftButton, first);
        });
        form.Window().Perform(WM_TRAYICON, TrayIconId, WM_RBUTTONUP);
    };

    // First round: minimise. Second: restore, offered while still minimised. Third: minimise
    // again. No round may close or shut down the program.
    rightClickAndChooseFirstRow();
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(form.ShutDownDone());
    EXPECT_TRUE(AppEvnts::ApplicationMinimized());
    EXPECT_EQ(form.Tray().minimieren->Caption(), "Wiederherstellen");
    // Opening the menu leaves the program minimised: the item offers to bring it back.
    rightClickAndChooseFirstRow();
    EXPECT_EQ(offered, (std::vector<std::string>{"Minimieren", "Wiederherstellen"}));
    EXPECT_TRUE(minimisedWhileOpen);
    EXPECT_FALSE(AppEvnts::ApplicationMinimized());
    EXPECT_EQ(form.Tray().minimieren->Caption(), "Minimieren");
    rightClickAndChooseFirstRow();
    EXPECT_TRUE(AppEvnts::ApplicationMinimized());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(form.ShutDownDone());
}

// The user opens the menu, rests on "Optionen" and clicks "Einstellungen": the window's command
// runs, with the row greyed while the dialog is open.
TEST_F(TrayAndMenu, ARowChosenInTheOpenMenuRunsTheWindowsCommand) {
    // The command chosen in the real submenu runs the dialog once. With `modified` false, nothing
    // is rebuilt.
    SettingsForm form;
    form.modified = false;
    TTrayMenu& tray = form.Tray();
    QTimer::singleShot(50, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        // Hovering over "Optionen" opens its submenu as the new active popup.
        const QPoint over(60, 1 + 19 * tray.Update1->MenuIndex() + 9);
        QMouseEvent move(QEvent::MouseMove, QPointF(over), menu->mapToGlobal(QPointF(over)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(menu, &move);
        QWidget* options = QApplication::activePopupWidget();
        ASSERT_TRUE(options && options != menu);
        const QPoint row =
            options->mapToGlobal(QPoint(options->width() / 2, 1 + 19 * tray.Einstellungen1->MenuIndex() + 9));
        SendButton(options, QEvent::MouseButtonPress, Qt::LeftButton, row);
        SendButton(options, QEvent::MouseButtonRelease, Qt::LeftButton, row);
    });
    tray.PopupMenu1->Popup(300, 300);
    // The command may run after the menu has closed, so its first call is awaited.
    ASSERT_TRUE(WaitUntil([&] { return form.opened > 0; }, 5000));
    EXPECT_EQ(form.opened, 1);
    EXPECT_FALSE(form.itemEnabledWhileOpen);
    EXPECT_TRUE(tray.Einstellungen1->Enabled);
}

// A dialog that returns 1 and reports changes rebuilds the page once, clears the alarms, stops the
// fade and re-reads the place. Any other outcome does none of this.
TEST_F(TrayAndMenu, SettingsWithChangesRebuildAndResetTheFade) {
    SettingsForm form;
    // The rebuild needs the database.
    Connect(form);
    form.SetAlarmsPresent(true);
    form.Frame().FadedOut = false;
    // Starts a fade, so the test can see the settings change stop it.
    form.Frame().FadeOut();
    ASSERT_NE(form.Frame().FadeThread(), nullptr);
    // A top at which the window (the view's default height) stays inside the work area.
    WriteUserInteger(kTarvolin, "FormPosTopNormal", 33);
    form.Tray().Einstellungen1->Click();
    EXPECT_FALSE(form.itemEnabledWhileOpen);
    EXPECT_TRUE(form.Tray().Einstellungen1->Enabled);
    // With alarms present before the dialog and absent after it, the changes reset the alarm
    // state.
    EXPECT_FALSE(form.AlarmsPresent());
    EXPECT_EQ(form.Frame().FadeThread(), nullptr);
    EXPECT_EQ(form.BuildCount(), 1);
    // The place is re-read from the value just written.
    EXPECT_EQ(form.Window().Top(), 33);

    // Second call: no changes, so no rebuild. Third call: changes but a result of 0, also no
    // rebuild, and the alarms set here survive both.
    form.modified = false;
    form.SetAlarmsPresent(true);
    form.Tray().Einstellungen1->Click();
    form.modified = true;
    form.result = 0;
    form.Tray().Einstellungen1->Click();
    EXPECT_EQ(form.opened, 3);
    EXPECT_EQ(form.BuildCount(), 1);
    EXPECT_TRUE(form.AlarmsPresent());
}

// The application's exception hook writes the message to the debug log without a dialog. The hint
// hook turns every "@" into a line break.
TEST_F(TrayAndMenu, HooksLogFailuresAndBreakHintLines) {
    TProgram form;
    try {
        throw SysUtils::Exception("Menübefehl fehlgeschlagen");
    } catch (...) {
        // Called from inside the catch, so the hook can reach the exception in flight.
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(dir.read("temp/tarvolindebug.log"), "Menübefehl fehlgeschlagen\n");
    EXPECT_TRUE(dialogs.empty());

    AnsiString hint = "Zeile1@Zeile2@";
    bool show = true;
    THintInfo info;
    ASSERT_TRUE(Application->OnShowHint);
    Application->OnShowHint(hint, show, info);
    EXPECT_EQ(hint, "Zeile1\rZeile2\r");
}

// Choosing "Beenden" shuts down once: it unloads the agent, closes the connection, stops the timer
// and saves the place. A later close saves the place again, but the shut-down does not run a
// second time.
TEST_F(TrayAndMenu, ClosingSavesThePlaceEachTimeButShutsDownOnce) {
    CountingForm form;
    Connect(form);
    form.ADOConnection1->SetConnected(true);
    form.Character().AgentLoaded = true;
    form.DayClock().Timer1->SetEnabled(true);
    form.Window().SetBounds(5, 6, 300, 500);
    form.Tray().Ende1->Click();
    EXPECT_TRUE(form.ShutDownDone());
    EXPECT_EQ(form.unloads, 1);
    EXPECT_FALSE(form.ADOConnection1->Connected());
    EXPECT_FALSE(form.DayClock().Timer1->Enabled());
    EXPECT_TRUE(form.Character().StopSpeaking);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTarvolin));
    EXPECT_EQ(reg.ReadInteger("FormPosLeftNormal"), 5);

    // The agent is marked loaded again, so a second shut-down would show up as a second unload.
    form.Character().AgentLoaded = true;
    form.Window().SetBounds(9, 6, 300, 500);
    TCloseAction action = caHide;
    // A second close, passed straight to the close handler with caHide.
    form.Window().OnClose(&form.Window(), action);
    EXPECT_EQ(form.unloads, 1);
    TRegistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly(kTarvolin));
    EXPECT_EQ(again.ReadInteger("FormPosLeftNormal"), 9);
}

// A query about ending the session saves the place and answers yes but keeps running. Only an end
// message with TRUE shuts the program down.
TEST_F(TrayAndMenu, TheSessionsQueryKeepsThePlacesAndOnlyItsEndClosesTheWindow) {
    CountingForm form;
    Connect(form);
    form.DayClock().Timer1->SetEnabled(true);
    form.Window().SetBounds(7, 8, 300, 500);
    // Asked whether the session may end (or only saved): it agrees and keeps its place, and goes on.
    EXPECT_EQ(form.Window().Perform(WM_QUERYENDSESSION), 1);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(kTarvolin));
        EXPECT_EQ(reg.ReadInteger("FormPosLeftNormal"), 7);
    }
    EXPECT_TRUE(form.DayClock().Timer1->Enabled());
    EXPECT_FALSE(form.ShutDownDone());
    // The session goes on.
    form.Window().Perform(WM_ENDSESSION, FALSE);
    EXPECT_FALSE(form.ShutDownDone());
    // The session ends.
    form.Window().Perform(WM_ENDSESSION, TRUE);
    EXPECT_FALSE(form.DayClock().Timer1->Enabled());
    EXPECT_TRUE(form.ShutDownDone());
}
