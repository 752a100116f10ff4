// The browser control as the main window uses it: on a form, filled from memory, with its menu.
#include "WebBrowser.h"

#include "Forms.h"
#include "Menus.h"
#include "SysUtils.h"
#include "WebTestSupport.h"
#include "WinUser.h"

#include <QMouseEvent>
#include <QWebEngineView>

#include <thread>

using webtest::RecordingTarget;
using webtest::WaitFor;

namespace {

// Popup is overridden to note the point it was asked to show at instead of opening a menu, so each
// show of the menu adds exactly one entry to shownAt.
class RecordingPopupMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    std::vector<TPoint> shownAt;
    void Popup(int X, int Y) override { shownAt.emplace_back(X, Y); }
};

// Each test gets a fresh borderless 420x320 form with the browser filling it and its
// window.external routed to a RecordingTarget. The browser is created with the form as its owner
// and is never deleted on its own.
class WebBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object must exist before the first widget is made.
        webtest::EnsureApplication();
        form = new TForm(nullptr);
        // Without a border the client area equals the bounds, so the browser's client size is
        // exactly 420x320.
        form->SetBorderStyle(bsNone);
        form->SetBounds(10, 10, 420, 320);
        browser = new TWebBrowser(form);
        browser->SetParent(form);
        browser->SetAlign(alClient);
        // The external object is set before Show and before any load, so calls made by the first
        // page already reach the target.
        browser->SetExternal(target.Object());
        form->Show();
    }
    void TearDown() override { delete form; }

    // findChild returns nullptr when the handle widget holds no view yet, which is why one test
    // checks for null before using it.
    QWebEngineView* View() const { return Vcl::Detail::HandleWidget(browser)->findChild<QWebEngineView*>(); }
    void Load(const std::string& html) {
        browser->LoadFromString(html);
        // An ASSERT failure here returns only from this helper. The calling test keeps running,
        // with the failure already recorded.
        ASSERT_TRUE(browser->WaitForDocument(testsupport::Scaled(15000)));
    }
    void RightClick(const QPoint& local) {
        // Input goes to the view's focus proxy, the widget that takes mouse events, and the events
        // are delivered synchronously.
        QWidget* render = View()->focusProxy();
        ASSERT_NE(render, nullptr);
        // The global point is derived from the render widget. The tests compare it with
        // browser->ClientToScreen of the same local point, which holds while that widget sits at
        // the control's origin.
        const QPoint global = render->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(render, &press);
        QApplication::sendEvent(render, &release);
    }

    RecordingTarget target;
    TForm* form = nullptr;
    TWebBrowser* browser = nullptr;
};

TEST_F(WebBrowserTest, ThePageFillsTheControlWithoutABorder) {
    Load("<html><body>x</body></html>");
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(browser->ClientWidth(), 420);
    EXPECT_EQ(browser->ClientHeight(), 320);
    // The wait's result is ignored; the EXPECT that follows decides, after giving the resize time
    // to reach the view.
    WaitFor([&] { return View()->width() == 420; }, 2000);
    EXPECT_EQ(View()->geometry(), QRect(0, 0, 420, 320));
    form->SetBounds(10, 10, 300, 500);
    WaitFor([&] { return View()->height() == 500; }, 2000);
    EXPECT_EQ(View()->geometry(), QRect(0, 0, 300, 500));
    // The script's viewport must follow the resize, not just the widget geometry.
    EXPECT_EQ(browser->EvaluateScript("window.innerWidth + 'x' + window.innerHeight"), "300x500");
}

TEST_F(WebBrowserTest, APageLoadedRightAfterTheFormGrewIsPaintedToItsNewSize) {
    // As the main window: a click on the page's forward link loads the next page, then the form
    // takes another view's place and the page for that place goes in at once. The page is laid out
    // for the new size either way; what counts is that its picture is not cut off at the old one.
    const std::string page = "<html><body style='margin:0;background:#ff0000'>"
                             "<div id='forward' style='width:100px;height:40px;background:#0000ff' "
                             "onclick='window.external.ForwardClicked()'></div></body></html>";
    // The handler reloads the same page from inside the page's own call, so the load starts while
    // the click is still being handled.
    int forward = 0;
    TScriptObject external;
    external.AddMethod("ForwardClicked", [&](const TScriptArgs&) {
        ++forward;
        browser->LoadFromString(page);
    });
    browser->SetExternal(external);
    // The window shows only what is not of its key colour, as the main window does.
    form->SetColor(TColor(8));
    SetWindowLong(form->Handle(), GWL_EXSTYLE, GetWindowLong(form->Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
    // The key colour 8 is the same value the form was given as its colour, so the bare form is
    // see-through, while alpha 255 keeps everything else opaque.
    SetLayeredWindowAttributes(form->Handle(), 8, 255, LWA_COLORKEY | LWA_ALPHA);
    // At 290 wide the old size does not reach x = 680, the point checked later.
    form->SetBounds(10, 10, 290, 600);
    Load(page);
    QWidget* surface = View()->focusProxy();
    ASSERT_NE(surface, nullptr);
    // (50,20) lies inside the 100x40 blue div, which starts at the page's corner because the body
    // has no margin.
    const QPoint at(50, 20), global = surface->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    QApplication::sendEvent(surface, &release);
    // The wait covers both the handler call and the reload it started, so the next load does not
    // overlap it.
    ASSERT_TRUE(WaitFor([&] { return forward == 1 && !browser->Busy(); }, testsupport::Scaled(10000)));
    // The new size is set and the page loaded straight away, with no wait in between, as the main
    // window does.
    form->SetBounds(20, 20, 700, 500);
    Load(page);
    ASSERT_EQ(View()->size(), QSize(700, 500));
    const AnsiString viewport = "window.innerWidth + 'x' + window.innerHeight";
    WaitFor([&] { return browser->EvaluateScript(viewport) == "700x500"; }, testsupport::Scaled(3000));
    EXPECT_EQ(browser->EvaluateScript(viewport), "700x500");
    // A point the old size did not reach, in both directions.
    auto farCorner = [&] {
        const QImage picture = surface->grab().toImage();
        // The div covers only 100x40, so (680,480) must show the body's red once the picture spans
        // the new size.
        return picture.width() >= 700 && picture.height() >= 500 && picture.pixelColor(680, 480) == QColor(Qt::red);
    };
    WaitFor(farCorner, testsupport::Scaled(5000));
    EXPECT_TRUE(farCorner());
    // The window's shape, made from its picture, takes in the new part too.
    auto shaped = [&] {
        const TPoint p(680, 480);
        for (const TRect& r : WinUser::WindowShape(form->Handle()))
            if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return true;
        return false;
    };
    WaitFor(shaped, testsupport::Scaled(3000));
    EXPECT_TRUE(shaped());
}

TEST_F(WebBrowserTest, StartsOnAboutBlankAsTheMainWindowWaitsForIt) {
    ASSERT_TRUE(browser->Navigate("about:blank"));
    // Busy is already true right after Navigate returns.
    EXPECT_TRUE(browser->Busy());
    // The main window's way: process messages while the browser is busy.
    for (int i = 0; i < testsupport::Scaled(300) && browser->Busy(); ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(browser->Busy());
    EXPECT_EQ(browser->LocationURL(), "about:blank");
    // Here Navigate refuses an http address and returns false.
    EXPECT_FALSE(browser->Navigate("http://127.0.0.1/"));
}

TEST_F(WebBrowserTest, LoadsAStreamFromItsBeginningAndNothingWithoutOne) {
    int completed = 0;
    browser->OnDocumentComplete = [&](TObject* sender) {
        EXPECT_EQ(sender, browser);
        ++completed;
    };
    TMemoryStream stream;
    const std::string page = "<html><body><p id='p'>Woche 10</p></body></html>";
    stream.WriteBuffer(page.data(), static_cast<std::int64_t>(page.size()));
    // After writing, the stream's position is at its end. The load must still read the page from
    // the start.
    ASSERT_EQ(stream.Position(), static_cast<std::int64_t>(page.size()));
    browser->LoadFromStream(&stream);
    ASSERT_TRUE(browser->WaitForDocument(testsupport::Scaled(15000)));
    EXPECT_EQ(browser->EvaluateScript("document.getElementById('p').textContent"), "Woche 10");
    EXPECT_EQ(completed, 1);
    // rfind with position 0 checks that the URL starts with the scheme.
    EXPECT_EQ(browser->LocationURL().rfind("zorbelin://", 0), 0u);

    // A null stream loads nothing: the control is not busy, the old page stays and no completion
    // event fires.
    browser->LoadFromStream(nullptr);
    EXPECT_FALSE(browser->Busy());
    EXPECT_EQ(browser->EvaluateScript("document.getElementById('p').textContent"), "Woche 10");
    EXPECT_EQ(completed, 1);
}

TEST_F(WebBrowserTest, ADayLinkOfThePageOpensTheDayThroughTheTarget) {
    // The link's handler sets the external ZBNOpenDate property, whose setter records
    // "ZBNOpenDate=" plus the value. The back link calls a method instead.
    Load("<html><head><script>function OpenDay(d) { window.external.ZBNOpenDate = d; }</script></head>"
         "<body><span id=\"header_day\"><a class=\"Item\"  language=\"VBScript\" "
         "OnClick=\"OpenDay('05.03.2007')\">5.</a></span>"
         "<a id='back' onclick='window.external.BackClicked()'>&lt;</a></body></html>");
    browser->EvaluateScript("document.querySelector('#header_day a').click();"
                            "document.getElementById('back').click(); 0");
    ASSERT_TRUE(WaitFor([&] { return target.calls.size() >= 2; }));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"ZBNOpenDate=05.03.2007", "BackClicked"}));
    EXPECT_TRUE(browser->ScriptErrors().empty());

    // Without a target the page's calls go nowhere, and nothing fails.
    browser->SetExternal({});
    browser->EvaluateScript("document.getElementById('back').click(); 0");
    // The condition never holds, so this only runs the event loop for 300 ms (scaled), giving a
    // stray call time to arrive.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(target.calls.size(), 2u);
    EXPECT_TRUE(browser->ScriptErrors().empty());
}

TEST_F(WebBrowserTest, LocalFilesComeFromTheProgramFolderUnlessSetOtherwise) {
    EXPECT_EQ(browser->LocalFolder(), SysUtils::ProgramFolder());
    // An empty folder is kept as empty; it does not fall back to the program folder.
    browser->SetLocalFolder("");
    EXPECT_EQ(browser->LocalFolder(), "");
}

TEST_F(WebBrowserTest, ARightClickShowsTheProgramsMenuAtTheMouse) {
    // With no margin, the div covers the whole 420x320 control, so each click lands on page
    // content.
    Load("<html><body style='margin:0'><div style='width:420px;height:320px'>Seite</div></body></html>");
    // The form owns the menu and deletes it.
    auto* menu = new RecordingPopupMenu(form);
    browser->SetPopupMenu(menu);
    RightClick(QPoint(25, 35));
    ASSERT_TRUE(WaitFor([&] { return !menu->shownAt.empty(); }, 5000));
    const TPoint expected = browser->ClientToScreen(TPoint(25, 35));
    EXPECT_EQ(menu->shownAt.size(), 1u);
    EXPECT_EQ(menu->shownAt[0], expected);

    // A handler of the program takes the place of the menu.
    std::vector<TPoint> hooked;
    browser->OnShowContextMenu = [&](TObject* sender, const TPoint& at) {
        EXPECT_EQ(sender, browser);
        hooked.push_back(at);
    };
    RightClick(QPoint(60, 70));
    ASSERT_TRUE(WaitFor([&] { return !hooked.empty(); }, 5000));
    EXPECT_EQ(hooked[0], browser->ClientToScreen(TPoint(60, 70)));
    // Once a handler is set, the menu is not shown again: its count stays at the first show.
    EXPECT_EQ(menu->shownAt.size(), 1u);
}

TEST_F(WebBrowserTest, AFailingMenuHandlerReachesTheApplication) {
    Load("<html><body style='margin:0'><div style='width:420px;height:320px'>Seite</div></body></html>");
    std::vector<std::string> reported;
    Application->OnException = [&](TObject*, SysUtils::Exception* e) { reported.push_back(e->Message); };
    // The exception is thrown from inside the right-click handling and must surface through
    // Application->OnException.
    browser->OnShowContextMenu = [](TObject*, const TPoint&) { throw SysUtils::Exception("kein Menü"); };
    RightClick(QPoint(10, 10));
    const bool arrived = WaitFor([&] { return !reported.empty(); }, 5000);
    // The handler is cleared before the ASSERT. A failing ASSERT returns at once and would
    // otherwise leave a handler holding a reference to the local vector.
    Application->OnException = nullptr;
    ASSERT_TRUE(arrived);
    EXPECT_EQ(reported[0], "kein Menü");
}

} // namespace

namespace {

// The main window builds its first page before it shows itself.
TEST(WebBrowserHidden, LoadsAndAnswersBeforeTheFormIsShown) {
    webtest::EnsureApplication();
    RecordingTarget target;
    // The unique_ptr owns the form; the browser goes with it.
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    auto* browser = new TWebBrowser(form.get());
    browser->SetParent(form.get());
    browser->SetAlign(alClient);
    browser->SetExternal(target.Object());
    // The form is never shown, so the control is not showing while it navigates and runs scripts.
    ASSERT_FALSE(browser->Showing());
    ASSERT_TRUE(browser->Navigate("about:blank"));
    ASSERT_TRUE(browser->WaitForDocument(testsupport::Scaled(15000)));
    // The script in the head calls the target while the page is still loading.
    browser->LoadFromString("<html><head><script>window.external.HomeClicked()</script></head>"
                            "<body><p id='p'>erste Seite</p></body></html>");
    ASSERT_TRUE(browser->WaitForDocument(testsupport::Scaled(15000)));
    EXPECT_EQ(browser->EvaluateScript("document.getElementById('p').textContent"), "erste Seite");
    ASSERT_TRUE(WaitFor([&] { return !target.calls.empty(); }));
    EXPECT_EQ(target.calls, std::vector<std::string>{"HomeClicked"});
}

} // namespace
