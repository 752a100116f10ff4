// The settings dialog as a person sees it: painted offscreen tab by tab, every caption fits its
// control (measured with the control's own font), and no control runs into a neighbour or past the
// edge of the control that holds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "ComCtrls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "GraphicsQt.h"
#include "Menus.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TarvolinEinstellung.h"
#include "TempDir.h"
#include "VclPrivate.h"

namespace {

// Each test gets its own temporary folder with "registry" and "program" subfolders, a single fixed
// voice entry, and an answerer that cancels any modal dialog; TearDown undoes these in reverse.
class SettingsLayoutTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // This member is declared after dir because members are built in declaration order, and
    // dir.file needs dir to exist already.
    testsupport::ScopedEnv registry{"ZORBELIN_REGISTRY", dir.file("registry")};
    SettingsVoices::TVoiceSource voices;
    // The dialog is held by pointer so that TearDown can destroy it while the answerer and the
    // program folder are still in place.
    std::unique_ptr<TEinstellungen> dialog;

    void SetUp() override {
        // The dialog gets exactly one voice as its list: a display name and its id "de-1".
        voices = [] { return std::vector<TVoiceEntry>{{"Deutsch (espeak-ng, Stimme 1)", "de-1"}}; };
        std::filesystem::create_directories(dir.path() / "registry");
        std::filesystem::create_directories(dir.path() / "program");
        // dir.str() must end in a separator, since "program/" is appended straight to it;
        // FreshProfile writes its files below this folder.
        SysUtils::SetProgramFolder(dir.str() + "program/");
        // Any modal dialog that opens during a test is answered with "Abbrechen" at once, so no
        // test waits for input.
        Dialogs::SetDialogAnswerer([](TModalDialog& d) { d.Press("Abbrechen"); });
    }
    // The settings key as the main window leaves it after its first start, with one saying.
    void FreshProfile() {
        TRegistry reg;
        // Passing true creates the key when it is missing. A failed ASSERT here returns only from
        // FreshProfile, not from the calling test.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Zorbelin\\Tarvolin", true));
        reg.WriteInteger("CharacterUsed", 1);
        // The design file holds the sections "Standard" and "Blau", and the stored Design names
        // one of them.
        dir.write("program/Vorlagen/design.ini", "[Standard]\nHaupt=haupt.zbn\n[Blau]\nHaupt=blau.zbn\n");
        reg.WriteString("Design", "Standard");
        dir.write("program/sprueche.ini",
                  "[Namen]\nTab0=Feierabend\n[Feierabend]\nSpruch=Zeit für den Feierabend!\nZeit=0,75\n");
    }
    void TearDown() override {
        // The dialog goes first, before its answerer and program folder are cleared.
        dialog.reset();
        Dialogs::SetDialogAnswerer(nullptr);
        SysUtils::SetProgramFolder("");
    }

    // The dialog as it looks with the given tab in front; saved as a picture when the environment
    // names a folder for it.
    QImage Paint(TTabSheet* Sheet, const char* Name) {
        // Switching pages and then processing messages lets the new page lay out and paint before
        // the widget is grabbed.
        dialog->PageControl1->SetActivePage(Sheet);
        Application->ProcessMessages();
        QImage image = Vcl::Detail::HandleWidget(dialog.get())->grab().toImage();
        const char* folder = std::getenv("ZB_SCREENSHOTS");
        // A null Name never saves, so callers that want only the switch and the paint pass
        // nullptr.
        if (folder && Name) image.save(QString::fromStdString(std::string(folder) + "/einstellungen-" + Name + ".png"));
        return image;
    }
};

// Measures text with a canvas set to the control's own font, so sizes match what the control
// draws.
struct Measure {
    TCanvas canvas;
    explicit Measure(TControl* c) { canvas.SetFont(c->Font()); }
    int Width(const AnsiString& s) { return canvas.TextWidth(s); }
    // An empty string is measured as "Wg", which gives a full line with ascender and descender,
    // not zero.
    int Height(const AnsiString& s) { return canvas.TextHeight(s.empty() ? AnsiString("Wg") : s); }
};

// Joins the names from the outermost parent down to the control, with "?" for an unnamed one. A
// label L in group G of form F gives F/G/L followed by its quoted caption.
std::string Where(TControl* c) {
    std::string path;
    for (TControl* p = c; p; p = p->Parent())
        path = (p->Name().empty() ? "?" : p->Name()) + (path.empty() ? "" : "/" + path);
    return path + " \"" + c->Caption() + "\"";
}

// What of the control's caption would be cut off, in pixels (0 when it fits).
int Overflow(TControl* c) {
    // Only labels, check boxes, buttons and group boxes are measured; any other control counts as
    // fitting.
    Measure m(c);
    const AnsiString text = c->Caption();
    if (text.empty()) return 0;
    int need = 0;
    if (dynamic_cast<TLabel*>(c)) need = m.Width(text);
    // The glyph box is as wide as the glyph strip is high, the caption starts 2 pixels after it and
    // keeps 1 pixel on each side.
    else if (dynamic_cast<TdxfCheckBox*>(c)) need = 18 + 2 + 1 + m.Width(text) + 1;
    else if (dynamic_cast<TButton*>(c)) need = m.Width(Menus::StripHotkey(text)) + 8;
    else if (dynamic_cast<TdxfGroupBox*>(c)) need = 8 + m.Width(text) + 8;
    else return 0;
    // Example for a check box 100 wide and 17 high whose text is 85 wide and 15 high: need is
    // 18+2+1+85+1 = 107, so across is 7 and down is -2, and 7 is reported.
    const int across = need - c->Width();
    const int down = m.Height(text) - c->Height();
    return std::max({0, across, down});
}

// Walks the parent's controls in order and collects one text per fault. It checks cut-off
// captions, controls leaving the parent's client area, and overlaps with earlier siblings, so each
// pair is reported once. It descends only into the dialog's container types.
void CheckChildren(TWinControl* parent, std::vector<std::string>& faults) {
    std::vector<TControl*> shown;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        // Pages that are not in front are invisible, but they are still walked so that every tab's
        // contents get checked.
        if (!c->Visible() && !dynamic_cast<TTabSheet*>(c)) continue;
        if (const int cut = Overflow(c)) faults.push_back(Where(c) + " cuts off " + std::to_string(cut) + " px");
        const TRect r = c->BoundsRect();
        const TRect area = parent->ClientRect();
        if (r.Left < area.Left || r.Top < area.Top || r.Right > area.Right || r.Bottom > area.Bottom)
            faults.push_back(Where(c) + " runs past its parent");
        // Tab sheets share one area by design, so they are kept out of the overlap check and out
        // of the list.
        if (!dynamic_cast<TTabSheet*>(c)) {
            for (TControl* o : shown) {
                const TRect q = o->BoundsRect();
                // Strict comparisons: two controls that only share an edge, such as r.Left ==
                // q.Right, do not overlap.
                if (r.Left < q.Right && q.Left < r.Right && r.Top < q.Bottom && q.Top < r.Bottom)
                    faults.push_back(Where(c) + " overlaps " + Where(o));
            }
            shown.push_back(c);
        }
        // The dialog's own containers; the inner parts of a composite control are its own business.
        if (dynamic_cast<TdxfGroupBox*>(c) || dynamic_cast<TTabSheet*>(c) || dynamic_cast<TTabControl*>(c) ||
            dynamic_cast<TPanel*>(c))
            CheckChildren(static_cast<TWinControl*>(c), faults);
    }
}

// Faults from the dialog and from the font picker are collected first and reported one by one at
// the end, so a single run lists all of them.
TEST_F(SettingsLayoutTest, ThreeTabsOverTheOkPanelAndNothingIsCutOff) {
    FreshProfile();
    dialog = std::make_unique<TEinstellungen>(nullptr, nullptr, voices);
    dialog->Show();
    ASSERT_EQ(dialog->PageControl1->PageCount(), 3);
    EXPECT_EQ(dialog->PageControl1->Pages(0)->Caption(), "Ansicht");
    // The caption is compared exactly, trailing space included.
    EXPECT_EQ(dialog->PageControl1->Pages(1)->Caption(), "Microsoft® Agent ");
    EXPECT_EQ(dialog->PageControl1->Pages(2)->Caption(), "Selbstdefinierte Sprüche:");
    EXPECT_EQ(dialog->GroupBoxAnsicht->Parent(), dialog->TabAnsicht);
    EXPECT_EQ(dialog->GroupBoxAnsicht->Caption(), "Ansicht:");
    EXPECT_EQ(dialog->GroupBoxFenster->Parent(), dialog->TabAnsicht);
    EXPECT_EQ(dialog->GroupBoxFenster->Caption(), "");
    EXPECT_LT(dialog->GroupBoxAnsicht->Left(), dialog->GroupBoxFenster->Left());
    EXPECT_EQ(dialog->GroupBoxAgent->Parent(), dialog->TabAgent);
    EXPECT_EQ(dialog->TabControl1->Parent(), dialog->TabSprueche);
    EXPECT_EQ(dialog->Ok->Parent(), dialog->PanelUnten);
    EXPECT_EQ(dialog->Ok->Hint(), "Speichern und beenden");
    EXPECT_EQ(dialog->PanelUnten->Align(), alBottom);
    // The dialog fits a small screen's work area.
    EXPECT_LE(dialog->Width(), 800);
    EXPECT_LE(dialog->Height(), 560);

    // Every tab is readable in the tab row.
    for (int i = 0; i < 3; ++i) {
        // Each tab must be at least as wide as its caption in the page control's font, and must
        // end inside the control.
        const TRect tab = dialog->PageControl1->TabRect(i);
        Measure m(dialog->PageControl1);
        EXPECT_GE(tab.Width(), m.Width(dialog->PageControl1->Pages(i)->Caption())) << i;
        EXPECT_LE(tab.Right, dialog->PageControl1->Width()) << i;
    }

    const struct {
        TTabSheet* sheet;
        const char* name;
    } tabs[] = {{dialog->TabAnsicht, "ansicht"}, {dialog->TabAgent, "figur"}, {dialog->TabSprueche, "sprueche"}};
    // Each page is brought to the front in turn. Only that page may be showing while the other two
    // are hidden.
    for (const auto& t : tabs) {
        const QImage image = Paint(t.sheet, t.name);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(t.sheet->Showing());
        for (const auto& other : tabs) {
            if (other.sheet != t.sheet) {
                EXPECT_FALSE(other.sheet->Showing()) << t.name;
            }
        }
    }
    std::vector<std::string> faults;
    // The layout check runs with the last page in front; the walk still covers the hidden pages.
    CheckChildren(dialog.get(), faults);
    dialog->Hide();

    // The font picker likewise.
    TSchriftDialog* picker = dialog->FontDialog1;
    // The picker gets a family, size and colour before it is shown, so its fields are filled when
    // checked.
    picker->SetChosenFont("DejaVu Sans", 10, clNavy);
    picker->Show();
    Application->ProcessMessages();
    const QImage image = Vcl::Detail::HandleWidget(picker)->grab().toImage();
    if (const char* folder = std::getenv("ZB_SCREENSHOTS"))
        image.save(QString::fromStdString(std::string(folder) + "/schriftart.png"));
    CheckChildren(picker, faults);
    picker->Hide();
    // Each fault becomes its own failure message, so the test has run every check before it fails.
    for (const auto& f : faults) ADD_FAILURE() << f;
}

TEST_F(SettingsLayoutTest, TheSoundButtonShowsItsPicture) {
    FreshProfile();
    dialog = std::make_unique<TEinstellungen>(nullptr, nullptr, voices);
    dialog->Show();
    Paint(dialog->TabAnsicht, nullptr);
    TdxfPictureButton* button = dialog->dxfPictureButton7;
    EXPECT_TRUE(button->Showing());
    // The button must be exactly 26 by 26, flat, with a blending dither.
    EXPECT_EQ(button->Width(), 26);
    EXPECT_EQ(button->Height(), 26);
    EXPECT_EQ(button->Style(), dxfFlat);
    EXPECT_EQ(button->Dither()->Style(), dxfDitherBlend);
    // Painted on the screen, the button shows dark picture pixels over the group's face.
    const QImage image = Vcl::Detail::HandleWidget(button)->grab().toImage();
    // Counts pixels whose lightness is below 110; more than 30 of them mean that a picture was
    // drawn.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 110) ++dark;
    EXPECT_GT(dark, 30);
    // The same holds for the button that opens the voice's settings.
    EXPECT_FALSE(dialog->dxfPictureButton8->Glyph()->Empty());
    dialog->Hide();
}

} // namespace

namespace {

// The darkest grey inside the control as painted, 0 (black) .. 255 (white).
int Darkest(TControl* c) {
    const QImage image = Vcl::Detail::HandleWidget(c)->grab().toImage();
    if (const char* folder = std::getenv("ZB_SCREENSHOTS"))
        image.save(QString::fromStdString(std::string(folder) + "/" + c->Name() + ".png"));
    int darkest = 255;
    // Pixels within 3 of any edge are left out. A control 6 pixels or less across or high yields
    // 255.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

} // namespace

// Switching the character off must both disable the three buttons and grey them. Switching it back
// on must restore both.
TEST_F(SettingsLayoutTest, TheCharacterButtonsAreAndLookDisabledWhileTheCharacterIsOff) {
    FreshProfile();
    dialog = std::make_unique<TEinstellungen>(nullptr, nullptr, voices);
    dialog->Show();
    Paint(dialog->TabAgent, nullptr);
    int clicks = 0;
    const std::vector<TControl*> buttons{dialog->StandardAgent, dialog->AgentAtFileSystem, dialog->dxfPictureButton8};
    // Each handler counts one click. The count must stay 0 while the buttons are disabled and
    // reach 3 once they are enabled again.
    dialog->StandardAgent->OnClick = [&](TObject*) { ++clicks; };
    dialog->AgentAtFileSystem->OnClick = [&](TObject*) { ++clicks; };
    dialog->dxfPictureButton8->OnClick = [&](TObject*) { ++clicks; };
    QWidget* box = Vcl::Detail::HandleWidget(dialog->CheckBoxAgentUsed);
    auto clickOn = [](TControl* c) {
        QWidget* w = Vcl::Detail::HandleWidget(c);
        // Clicks at the widget's centre, as a person would.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        Application->ProcessMessages();
    };
    ASSERT_TRUE(dialog->CheckBoxAgentUsed->Checked());
    for (TControl* b : buttons) EXPECT_LT(Darkest(b), 60) << b->Name() << ": black caption while switched on";

    // x = 10 falls inside the check box's 18-pixel glyph box at its left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    Application->ProcessMessages();
    ASSERT_FALSE(dialog->CheckBoxAgentUsed->Checked());
    Paint(dialog->TabAgent, "figur-aus");
    for (TControl* b : buttons) {
        EXPECT_FALSE(b->Enabled()) << b->Name();
        // A greyed caption: nothing near black is left.
        EXPECT_GT(Darkest(b), 90) << b->Name() << ": looks enabled while switched off";
        clickOn(b);
    }
    EXPECT_EQ(clicks, 0);

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    Application->ProcessMessages();
    ASSERT_TRUE(dialog->CheckBoxAgentUsed->Checked());
    for (TControl* b : buttons) {
        EXPECT_TRUE(b->Enabled()) << b->Name();
        EXPECT_LT(Darkest(b), 60) << b->Name();
        clickOn(b);
    }
    // Three clicks, one per button, now arrive.
    EXPECT_EQ(clicks, 3);
    dialog->Hide();
}
