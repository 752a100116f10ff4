// The flat check box on a shown form: style clamping, groups, keys, size and the painted glyph.
#include <gtest/gtest.h>

#include "FlatViewSupport.h"
#include "dxfCheckBox.h"
#include "dxfres.h"

using flatview::At;
using flatview::Grab;
using flatview::Rgb;

namespace {

// Fixture: three 120×20 check boxes, 30 pixels apart, on a shown form.
class CheckBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        for (int i = 0; i < 3; ++i) {
            box[i] = new TdxfCheckBox(form);
            box[i]->SetParent(form);
            box[i]->SetBounds(10, 10 + 30 * i, 120, 20);
        }
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { delete form; }
    TForm* form = nullptr;
    TdxfCheckBox* box[3] = {};
};

TEST_F(CheckBoxTest, StyleIsClampedToTheStrip) {
    // The strip of style cells is 1008×18.
    ASSERT_EQ(1008, box[0]->Strip().Width());
    ASSERT_EQ(18, box[0]->Strip().Height());
    // Styles are clamped to 1 to 14: 0 and -3 give 1, 15 gives 14, and 7 stays.
    box[0]->SetStyle(0);
    EXPECT_EQ(1, box[0]->Style());
    box[0]->SetStyle(-3);
    EXPECT_EQ(1, box[0]->Style());
    box[0]->SetStyle(15);
    EXPECT_EQ(14, box[0]->Style());
    box[0]->SetStyle(7);
    EXPECT_EQ(7, box[0]->Style());
}

TEST_F(CheckBoxTest, ClicksSpaceAndDoubleClicksToggle) {
    int clicks = 0;
    box[0]->OnClick = [&](TObject*) { ++clicks; };
    // Click, a released space key and a double click each toggle and fire OnClick, three in all;
    // another key's release does nothing.
    box[0]->Click();
    EXPECT_TRUE(box[0]->Checked());
    box[0]->Perform(WM_KEYUP, VK_SPACE, 0);
    EXPECT_FALSE(box[0]->Checked());
    box[0]->Perform(WM_KEYUP, 'A', 0);
    EXPECT_FALSE(box[0]->Checked());
    box[0]->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(box[0]->Checked());
    EXPECT_EQ(3, clicks);
}

TEST_F(CheckBoxTest, GroupsAreExclusive) {
    // All three share group 1 and may not all be unchecked.
    for (auto* b : box) {
        b->SetGroupIndex(1);
        b->SetAllowAllUp(false);
    }
    box[0]->Click();
    // A second click on the checked box leaves it checked, and checking another unchecks it.
    box[0]->Click();
    EXPECT_TRUE(box[0]->Checked()) << "the checked box of a group that may not be all up stays";
    box[1]->Click();
    EXPECT_TRUE(box[1]->Checked());
    EXPECT_FALSE(box[0]->Checked());
    // Once AllowAllUp is on, the checked box can be clicked off.
    box[1]->SetAllowAllUp(true);
    box[1]->Click();
    EXPECT_FALSE(box[1]->Checked());

    // A negative group keeps a checked box checked and leaves other boxes alone, here box 0 in
    // group 1.
    box[2]->SetGroupIndex(-1);
    box[0]->SetChecked(true);
    box[2]->Click();
    box[2]->Click();
    EXPECT_TRUE(box[2]->Checked()) << "a negative group cannot be unchecked";
    EXPECT_TRUE(box[0]->Checked()) << "and unchecks nobody";
}

TEST_F(CheckBoxTest, CalcSizeFitsGlyphAndCaption) {
    box[0]->SetCaption("Erinnern");
    box[0]->CalcSize();
    TBitmap measure;
    measure.Canvas()->SetFont(box[0]->Font());
    const int tw = measure.Canvas()->TextWidth("Erinnern"), th = measure.Canvas()->TextHeight("Wg");
    // Width is the text width plus 18 for the glyph and a 4-pixel gap; height is the larger of 18
    // and the text height plus 2.
    EXPECT_EQ(tw + 18 + 4, box[0]->Width());
    EXPECT_EQ(std::max(18, th + 2), box[0]->Height());
}

TEST_F(CheckBoxTest, PaintsTheCellOfItsStateAndGrowsItsSurface) {
    // AutoSize is off so the 260×40 bounds stay; the surface painted through is at least that
    // large.
    box[0]->SetAutoSize(false);
    box[0]->SetBounds(10, 10, 260, 40);
    box[0]->SetColor(clYellow);
    const QImage unchecked = Grab(box[0]);
    EXPECT_GE(box[0]->DrawSurface().Width(), 260);
    EXPECT_GE(box[0]->DrawSurface().Height(), 40);
    // The glyph box is centred vertically at the left: the background around it is the box's colour.
    const int top = (40 - 18) / 2;
    EXPECT_EQ(Rgb(clYellow), At(unchecked, 1, top + 1)) << "the strip's own background is left out";
    EXPECT_EQ(Rgb(clBlack), At(unchecked, 2, top + 2)) << "the frame of style 1";
    EXPECT_EQ(Rgb(clWhite), At(unchecked, 9, top + 9));
    box[0]->SetChecked(true);
    const QImage checked = Grab(box[0]);
    int marks = 0;
    // Counts dark pixels in the 12×12 area inside the frame.
    for (int y = top + 3; y < top + 15; ++y)
        for (int x = 3; x < 15; ++x)
            if (checked.pixelColor(x, y).lightness() < 100) ++marks;
    EXPECT_GT(marks, 5) << "a tick inside the box";
    box[0]->SetEnabled(false);
    const QImage disabled = Grab(box[0]);
    // Disabled, the frame pixel checked above turns grey.
    EXPECT_EQ(Rgb(clGray), At(disabled, 2, top + 2));
}

} // namespace
