// The tab and page controls, the time picker and the colour dialog's custom colours.
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QPainter>
#include <QTabBar>

#include "ComCtrls.h"
#include "ControlsTestSupport.h"
#include "Dialogs.h"
#include "EditBoxes.h"
#include "GraphicsQt.h"
#include "StdCtrls.h"

using namespace controlstest;

namespace {

// Each fixture logs OnChanging and OnChange with the TabIndex read inside the handler, so a
// "changing" entry shows the tab still selected when the control asks and a "change" entry shows
// the new one; allowChange is the answer OnChanging gives.
class TabControlTest : public WithApplication {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 400, 300);
        tabs = new TTabControl(form);
        tabs->SetParent(form);
        tabs->SetBounds(10, 10, 360, 200);
        tabs->OnChanging = [this](TObject*, bool& allow) {
            log.push_back("changing " + std::to_string(tabs->TabIndex()));
            allow = allowChange;
        };
        tabs->OnChange = [this](TObject*) { log.push_back("change " + std::to_string(tabs->TabIndex())); };
        form->Show();
    }
    void TearDown() override { delete form; }
    // A press of the mouse on the tab bar where tab Index is drawn.
    void ClickOnBar(int index) {
        // ASSERT_NE in a void helper returns only from the helper, so a missing tab bar fails the
        // test while the calling test goes on.
        QTabBar* bar = WidgetOf(tabs)->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        const QPoint p = bar->tabRect(index).center();
        // The press holds the left button and the release holds none, as real mouse events do; the
        // page-control test below shows a press alone already switches the tab.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(bar->mapToGlobal(p)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(bar->mapToGlobal(p)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    }
    TForm* form = nullptr;
    TTabControl* tabs = nullptr;
    Log log;
    bool allowChange = true;
};

// Trace: A in an empty list is selected (0); with A,B,C and B chosen, inserting Z at 0 gives
// Z,A,B,C and the selection follows B to 2; deleting Z moves it back to 1; deleting the selected
// tab leaves -1; index 5 is out of range and is ignored; a tab that does not exist has an empty
// rect.
TEST_F(TabControlTest, SelectionFollowsInsertionsAndDeletions) {
    EXPECT_EQ(tabs->TabIndex(), -1);
    tabs->Tabs()->Add("A");
    EXPECT_EQ(tabs->TabIndex(), 0);
    tabs->Tabs()->Add("B");
    tabs->Tabs()->Add("C");
    tabs->SetTabIndex(1);
    tabs->Tabs()->Insert(0, "Z");
    EXPECT_EQ(tabs->TabIndex(), 2);
    EXPECT_EQ(tabs->Tabs()->Get(tabs->TabIndex()), "B");
    tabs->Tabs()->Delete(0);
    EXPECT_EQ(tabs->TabIndex(), 1);
    tabs->Tabs()->Delete(1);
    EXPECT_EQ(tabs->TabIndex(), -1);
    tabs->SetTabIndex(5);
    EXPECT_EQ(tabs->TabIndex(), -1);
    tabs->Tabs()->Clear();
    EXPECT_EQ(tabs->TabIndex(), -1);
    EXPECT_EQ(tabs->TabRect(0).Width(), 0);
    // The program's own changes raise no events.
    EXPECT_TRUE(log.empty());
}

TEST_F(TabControlTest, AClickOnATabAsksFirstAndThenChanges) {
    for (const char* t : {"Eins", "Zwei", "Drei"}) tabs->Tabs()->Add(t);
    ClickOnBar(2);
    // The click on tab 2 asks first with tab 0 still current, then reports tab 2.
    EXPECT_EQ(log, (Log{"changing 0", "change 2"}));
    EXPECT_EQ(tabs->TabIndex(), 2);
    // The tab already selected: nothing.
    ClickOnBar(2);
    EXPECT_EQ(log.size(), 2u);
    // With the veto, only the question is logged, and the Qt bar is kept on tab 2 so the drawn
    // selection matches TabIndex.
    allowChange = false;
    ClickOnBar(0);
    EXPECT_EQ(log, (Log{"changing 0", "change 2", "changing 2"}));
    EXPECT_EQ(tabs->TabIndex(), 2);
    EXPECT_EQ(WidgetOf(tabs)->findChild<QTabBar*>()->currentIndex(), 2);
    // The same as a message at the tab's place; a disabled control ignores it.
    allowChange = true;
    const TRect r = tabs->TabRect(1);
    EXPECT_EQ(tabs->IndexOfTabAt(r.Left + 1, r.Top + 1), 1);
    // A point 5 pixels into the page area lies below every tab, so no index is found.
    EXPECT_EQ(tabs->IndexOfTabAt(r.Left + 1, tabs->DisplayRect().Top + 5), -1);
    tabs->SetEnabled(false);
    // The position is packed with x in the low word and y in the high word, as MAKELPARAM does.
    tabs->Perform(WM_LBUTTONDOWN, MK_LBUTTON, (r.Left + 2) | ((r.Top + 2) << 16));
    EXPECT_EQ(tabs->TabIndex(), 2);
    tabs->SetEnabled(true);
    tabs->Perform(WM_LBUTTONDOWN, MK_LBUTTON, (r.Left + 2) | ((r.Top + 2) << 16));
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(log.back(), "change 1");
}

TEST_F(TabControlTest, TabsAreDrawnAboveThePage) {
    tabs->Tabs()->Add("Erster");
    tabs->Tabs()->Add("Zweiter");
    QWidget* w = WidgetOf(tabs);
    // The image is filled with magenta first, so any pixel the control leaves unpainted stays
    // visible as a wrong colour.
    QImage img(w->size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w->render(&img);
    const TRect first = tabs->TabRect(0), page = tabs->DisplayRect();
    EXPECT_GT(first.Width(), 20);
    EXPECT_LE(first.Bottom, page.Top);
    int dark = 0;
    for (int x = first.Left; x < first.Right; ++x)
        for (int y = first.Top; y < first.Bottom; ++y)
            if (img.pixelColor(x, y).lightness() < 100) ++dark;
    // More than three dark pixels inside tab 0 stand for its caption's text; the bottom middle
    // pixel is the frame's shadow edge, and 20 pixels into the page the control's own Color shows.
    EXPECT_GT(dark, 3);
    EXPECT_EQ(GraphicsQt::FromQColor(img.pixelColor(w->width() / 2, w->height() - 1)),
              Graphics::ColorToRGB(clBtnShadow));
    EXPECT_EQ(GraphicsQt::FromQColor(img.pixelColor(w->width() / 2, page.Top + 20)),
              Graphics::ColorToRGB(tabs->Color()));
}

// ---- time picker ------------------------------------------------------------------------------------------
TEST_F(TabControlTest, PageControlShowsTheSheetOfTheChosenTab) {
    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(10, 10, 360, 200);
    // The sheets are owned by the form but join the page control through SetPageControl, which
    // also gives each one a tab.
    auto* first = new TTabSheet(form);
    first->SetCaption("Ansicht");
    first->SetPageControl(pages);
    auto* second = new TTabSheet(form);
    second->SetCaption("Figur");
    second->SetPageControl(pages);
    auto* button = new TButton(form);
    button->SetParent(second);
    int changes = 0;
    pages->OnChange = [&](TObject*) { ++changes; };
    Application->ProcessMessages();
    ASSERT_EQ(pages->PageCount(), 2);
    // Tabs holds one caption per sheet in the order they joined, each line ending in CRLF.
    EXPECT_EQ(pages->Tabs()->Text(), "Ansicht\r\nFigur\r\n");
    EXPECT_EQ(pages->ActivePage(), first);
    EXPECT_TRUE(first->Showing());
    // The button sits on the second sheet, which is not active, so it is hidden with that sheet.
    EXPECT_FALSE(button->Showing());
    // A sheet fills the page area below the tabs.
    EXPECT_EQ(first->BoundsRect(), pages->DisplayRect());

    // A click on the second tab shows its sheet with its controls.
    QTabBar* bar = WidgetOf(pages)->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const QPoint p = bar->tabRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(bar->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    EXPECT_EQ(pages->ActivePage(), second);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(button->Showing());
    EXPECT_FALSE(first->Showing());

    // Set by the program: no event. A renamed sheet renames its tab; a sheet that goes takes its tab.
    pages->SetActivePage(first);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(first->Showing());
    second->SetCaption("Sprüche");
    EXPECT_EQ(pages->Tabs()->Get(1), "Sprüche");
    // Deleting the active sheet removes its tab, and the remaining sheet becomes active and shown.
    delete first;
    EXPECT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(pages->ActivePage(), second);
    EXPECT_TRUE(second->Showing());
}

TEST_F(TabControlTest, TimePickerShowsAndTakesTheTimeOfDay) {
    auto* picker = new TDateTimePicker(form);
    picker->SetParent(form);
    picker->SetKind(dtkTime);
    int changes = 0;
    picker->OnChange = [&](TObject*) { ++changes; };
    // The integer part of a TDateTime is the day and the fraction is the time of day: 0.75 × 24 =
    // 18, so the editor shows 18:00.
    picker->SetDateTime(TDateTime(40000.75));
    EXPECT_NEAR(picker->Time().Val, 0.75, 1e-9);
    EXPECT_EQ(picker->Date().Val, 40000.0);
    auto* editor = WidgetOf(picker)->findChild<QDateTimeEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "18:00");
    // Only the fraction 0.25 (6 hours) is taken; the day stays 40000, and a change made by the
    // program counts no event.
    picker->SetTime(TDateTime(123.25));
    EXPECT_EQ(editor->text().toStdString(), "06:00");
    EXPECT_EQ(picker->Date().Val, 40000.0);
    EXPECT_EQ(changes, 0);
    // A step in the editor (the hours) is the user's change.
    editor->setCurrentSection(QDateTimeEdit::HourSection);
    // Two steps in the hour section turn 06:00 into 08:00, i.e. 8/24 of a day, which is added to
    // the kept day 40000.
    editor->stepBy(2);
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(picker->Time().Val, 8.0 / 24.0, 1e-9);
    EXPECT_NEAR(picker->DateTime().Val, 40000.0 + 8.0 / 24.0, 1e-9);
    picker->SetKind(dtkDate);
    // In date mode the same editor shows the day part in day.month.year form.
    EXPECT_EQ(editor->text().toStdString(), "06.07.2009");
}

// ---- custom colours ----------------------------------------------------------------------------------------
TEST_F(TabControlTest, ColourDialogOffersAndKeepsTheCustomColours) {
    TColorDialog dialog(nullptr);
    // Entries read as Name=hex; by the checks, ColorA, ColorB, ColorC and ColorP map to slots 0,
    // 1, 2 and 15, while an empty or non-hex value reads as -1.
    dialog.CustomColors()->SetText("Transparent\r\nColorA=FF0000\r\nColorB=\r\nColorC=zz\r\nColorP=010203\r\n");
    TColor a = 0, b = 0, c = 0, p = 0;
    // The answerer runs in place of the user while Execute is open; it reads the slots, changes
    // slot 1 and confirms.
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        a = d.CustomColor(0), b = d.CustomColor(1), c = d.CustomColor(2), p = d.CustomColor(15);
        d.SetCustomColor(1, TColor(0x00ABCDEF));
        d.Press("OK");
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(a, TColor(0x00FF0000));
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(p, TColor(0x00010203));
    EXPECT_EQ(dialog.CustomColors()->Text(),
              "Transparent\r\nColorA=ff0000\r\nColorB=abcdef\r\nColorC=zz\r\nColorP=010203\r\n");
    // Cancelled: the list stays as it was.
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        d.SetCustomColor(0, TColor(0x00111111));
        d.Press("Abbrechen");
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.CustomColors()->Values("ColorA"), "ff0000");
    // Clearing the answerer keeps it from answering dialogs in later tests.
    Dialogs::SetDialogAnswerer(nullptr);
}

} // namespace
