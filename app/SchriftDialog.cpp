/*
 * Builds the font picker's controls in code and wires them so the name field, the family list, the
 * size field, the size list, the effect boxes and the colour panel keep in step, with the sample
 * label redrawn after their changes. SetChosenFont fills every control from a stored font; a
 * family not installed here is shown as the family the page draws in its place. ChosenName then
 * hands back the stored name unless the shown one was changed. The choosing_ flag keeps the name
 * field's change handler from searching the list again while the list or SetChosenFont writes the
 * name.
 */
#include "SchriftDialog.h"

#include <algorithm>
#include <utility>

#include "DialogLayout.h"
#include "SysUtils.h"

using namespace DialogLayout;

TSchriftDialog::TSchriftDialog(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Schriftart");
    SetBorderStyle(bsDialog);
    SetClientWidth(412);
    SetClientHeight(306);
    AddLabel(this, 8, 8, "Schriftart:");
    FontName = Named<TAdvEdit>(this, "FontName", 8, 26, 200, 21);
    FontList = Named<TListBox>(this, "FontList", 8, 50, 200, 132);
    // The list holds the screen's fonts; SelectFamily matches against these entries and
    // InstalledFamily against the screen's list, both by lower-cased name.
    FontList->Items()->Assign(Screen->Fonts());
    AddLabel(this, 216, 8, "Schriftgrad:");
    FontSize = Named<TAdvSpinEdit>(this, "FontSize", 216, 26, 64, 21);
    FontSize->MinValue = MinFontSize;
    FontSize->MaxValue = MaxFontSize;
    FontSize->SetValue(8);
    SizeList = Named<TListBox>(this, "SizeList", 216, 50, 64, 132);
    // Entry i is size MinFontSize + i; the size field's handler and the size list's handler both
    // count on this mapping.
    for (int size = MinFontSize; size <= MaxFontSize; ++size) SizeList->Items()->Add(SysUtils::IntToStr(size));

    Effekte = Named<TdxfGroupBox>(this, "Effekte", 8, 190, 200, 108, "Effekte");
    Durchgestrichen = Check(Effekte, "Durchgestrichen", 10, 20, 150, "Durchgestrichen");
    Unterstrichen = Check(Effekte, "Unterstrichen", 10, 42, 150, "Unterstrichen");
    AddLabel(Effekte, 12, 76, "Farbe:");
    FontColor = Named<TPanel>(Effekte, "FontColor", 60, 70, 25, 25, "");
    FontColor->SetColor(clBlack);
    ColorButton = Named<TButton>(Effekte, "ColorButton", 92, 70, 96, 25, "Farbe ...");
    ColorDialog = new TColorDialog(this);

    Beispiel = Named<TdxfGroupBox>(this, "Beispiel", 216, 190, 188, 108, "Beispiel");
    Sample = Named<TLabel>(Beispiel, "Sample", 8, 20, 172, 80);
    Sample->SetAutoSize(false);
    Sample->SetAlignment(taCenter);
    Sample->SetLayout(tlCenter);
    Sample->SetCaption("AaBbYyZz");

    OkButton = Make<TButton>(this, 296, 26, 108, 25);
    OkButton->SetCaption("OK");
    OkButton->ModalResult = mrOk;
    OkButton->Default = true;
    CancelButton = Make<TButton>(this, 296, 58, 108, 25);
    CancelButton->SetCaption("Abbrechen");
    CancelButton->ModalResult = mrCancel;
    CancelButton->Cancel = true;
    ApplyButton = Make<TButton>(this, 296, 90, 108, 25);
    ApplyButton->SetCaption("Übernehmen");

    ColorButton->OnClick = [this](TObject*) {
        // The colour dialog opens at the panel's colour; when it is cancelled, the panel keeps its
        // colour.
        ColorDialog->Color = FontColor->Color();
        if (ColorDialog->Execute()) FontColor->SetColor(ColorDialog->Color);
        ShowSample();
    };
    FontName->OnChange = [this](TObject*) {
        // A typed name selects its family in the list, or clears the selection when none matches.
        if (!choosing_) SelectFamily(FontName->Text());
        ShowSample();
    };
    FontList->OnClick = [this](TObject*) {
        const int i = FontList->ItemIndex();
        if (i < 0) return;
        choosing_ = true;
        FontName->SetText(FontList->Items()->Get(i));
        choosing_ = false;
        ShowSample();
    };
    FontSize->OnChange = [this](TObject*) {
        // Entry MinFontSize + 7, for example, selects row 7 of the size list.
        SizeList->SetItemIndex(FontSize->Value() - MinFontSize);
        ShowSample();
    };
    SizeList->OnClick = [this](TObject*) {
        if (SizeList->ItemIndex() >= 0) FontSize->SetValue(MinFontSize + SizeList->ItemIndex());
    };
    Durchgestrichen->OnClick = [this](TObject*) { ShowSample(); };
    Unterstrichen->OnClick = [this](TObject*) { ShowSample(); };
    ApplyButton->OnClick = [this](TObject*) {
        // The dialog stays open; with no handler set, the button does nothing.
        if (OnApply) OnApply(this);
    };
}

namespace {
// The shipped designs write the page's font as the stored family, then "DejaVu Sans", then sans-serif.
const char* const PageFallbackFamily = "DejaVu Sans";

// The browser takes a family the window system offers for a name that is not installed only when
// it has the name's metrics; the classes of such families, 0 for any other.
int MetricClass(const AnsiString& Family) {
    // Families with one class number share metrics: "Arimo" may stand in for "Arial", since both
    // are 1, but not for "Tinos", which is 2.
    static const std::pair<const char*, int> classes[] = {
        {"arial", 1},           {"arimo", 1},   {"liberation sans", 1},
        {"times new roman", 2}, {"tinos", 2},   {"liberation serif", 2},
        {"courier new", 3},     {"cousine", 3}, {"liberation mono", 3},
        {"cambria", 4},         {"caladea", 4}, {"calibri", 5},
        {"carlito", 5},         {"symbol", 6},  {"symbol neu", 6}};
    // The name is trimmed and lower-cased, so " Arial " still finds class 1.
    const AnsiString name = SysUtils::AnsiLowerCase(SysUtils::Trim(Family));
    for (const auto& [family, kind] : classes)
        if (name == family) return kind;
    return 0;
}

// The installed family of that name, whatever its case; empty when there is none.
AnsiString InstalledFamily(const AnsiString& Name) {
    const AnsiString wanted = SysUtils::AnsiLowerCase(SysUtils::Trim(Name));
    TStrings* fonts = Screen->Fonts();
    // A blank name skips the loop and gives an empty result.
    for (int i = 0; !wanted.empty() && i < fonts->Count(); ++i)
        if (SysUtils::AnsiLowerCase(fonts->Get(i)) == wanted) return fonts->Get(i);
    return "";
}
} // namespace

// Tries in turn: the name itself when installed; for a name with a metric class, the family the
// font system resolves it to, if that one is installed and of the same class; "DejaVu Sans" when
// installed; and last, whatever "sans-serif" resolves to.
AnsiString TSchriftDialog::PageFamily(const AnsiString& Name) {
    AnsiString installed = InstalledFamily(Name);
    if (!installed.empty()) return installed;
    TFont probe;
    if (MetricClass(Name) != 0) {
        probe.SetName(Name);
        AnsiString standIn = InstalledFamily(probe.ResolvedName());
        // Uninstalled "Arial" resolved to an installed "Liberation Sans" is taken, since both are
        // class 1; a resolved family of another class is passed over.
        if (!standIn.empty() && MetricClass(standIn) == MetricClass(Name)) return standIn;
    }
    AnsiString fallback = InstalledFamily(PageFallbackFamily);
    if (!fallback.empty()) return fallback;
    probe.SetName("sans-serif");
    // This last result is returned without being looked up among the installed families.
    return probe.ResolvedName();
}

void TSchriftDialog::SetChosenFont(const AnsiString& Name, int Size, TColor Color) {
    givenName_ = Name;
    // Not installed here (the page's "Comic Sans Ms" on Linux), a family is drawn by the page with
    // another: the user sees that one.
    shownName_ = InstalledFamily(Name).empty() ? PageFamily(Name) : Name;
    SelectFamily(shownName_);
    choosing_ = true;
    FontName->SetText(shownName_);
    choosing_ = false;
    // An out-of-range size is clamped before it is shown, so MaxFontSize + 12 shows as
    // MaxFontSize.
    FontSize->SetValue(std::clamp(Size, int(MinFontSize), int(MaxFontSize)));
    SizeList->SetItemIndex(FontSize->Value() - MinFontSize);
    FontColor->SetColor(Color);
    ShowSample();
}

AnsiString TSchriftDialog::ChosenName() const { return FontName->Text() == shownName_ ? givenName_ : FontName->Text(); }

// The list follows the name: the family of that name, whatever its case, is selected and scrolled to.
void TSchriftDialog::SelectFamily(const AnsiString& Name) {
    const AnsiString wanted = SysUtils::AnsiLowerCase(SysUtils::Trim(Name));
    int found = -1;
    // The first match wins; with none, found stays -1, which clears the selection.
    for (int i = 0; i < FontList->Items()->Count() && found < 0; ++i)
        if (SysUtils::AnsiLowerCase(FontList->Items()->Get(i)) == wanted) found = i;
    FontList->SetItemIndex(found);
    // Up to three rows stay visible above the match; a match near the top scrolls to row 0.
    if (found >= 0) FontList->SetTopIndex(std::max(0, found - 3));
}

void TSchriftDialog::ShowSample() {
    // An empty name gives the sample "MS Sans Serif" rather than an empty face.
    Sample->Font()->SetName(FontName->Text().empty() ? AnsiString("MS Sans Serif") : FontName->Text());
    Sample->Font()->SetSize(FontSize->Value());
    Sample->Font()->SetColor(FontColor->Color());
    // The style is built fresh from both boxes each time, so unticking a box removes its effect.
    TFontStyles style;
    if (Durchgestrichen->Checked()) style << fsStrikeOut;
    if (Unterstrichen->Checked()) style << fsUnderline;
    Sample->Font()->SetStyle(style);
}
