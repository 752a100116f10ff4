/*
 * Builds the two settings dialogs for the speech character and the functions that run them. The
 * chooser lists every character package that loads and keeps paths_ parallel to the list items, so
 * an item index selects a path. The output dialog maps the stored rate and volume to the nearest
 * preset entry and maps the choice back through the same arrays. RunCharacterChooser and
 * RunOutputDialog show a dialog modally and store the result only when it closes with OK.
 */
#include "AgentDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Character.h"
#include "ComboBoxes.h"
#include "ExtCtrls.h"
#include "ListBoxes.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace Agent::Detail {
namespace {

// Parallel to kRateNames, so index i in the Tempo list stands for kRates[i]. Chosen clamps indexes
// to 0..4, so each of the three arrays must keep five entries.
constexpr int kRates[] = {100, 140, 175, 220, 280};
const char* const kRateNames[] = {"sehr langsam", "langsam", "normal", "schnell", "sehr schnell"};
constexpr int kVolumes[] = {100, 80, 60, 40, 20};

// Creates control T with parent as its owner, names it and places it on parent.
template <typename T>
T* Make(TWinControl* parent, const char* name, int left, int top, int width, int height) {
    auto* c = new T(parent);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

TLabel* MakeLabel(TWinControl* parent, const char* text, int left, int top) {
    auto* l = new TLabel(parent);
    l->SetParent(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(text);
    return l;
}

// Places OK and Abbrechen at the bottom right: with a width of 75, the cancel button ends 12
// pixels from the client edge and OK sits 8 pixels to its left. ShowModal returns the pressed
// button's ModalResult, and the Run functions act only on mrOk.
void AddButtons(TForm* form, int top) {
    auto* ok = Make<TButton>(form, "OkButton", form->ClientWidth() - 170, top, 75, 25);
    ok->SetCaption("OK");
    ok->ModalResult = mrOk;
    ok->Default = true;
    auto* cancel = Make<TButton>(form, "AbbrechenButton", form->ClientWidth() - 87, top, 75, 25);
    cancel->SetCaption("Abbrechen");
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
}

// The index whose value lies nearest to value.
template <std::size_t N>
int Nearest(const int (&values)[N], int value) {
    // The strict comparison keeps the lower index on a tie: volume 50 lies 10 from both 60 and 40,
    // so index 2 (60 %) wins. Rate 200 picks index 3, because 220 is 20 away against 25 for 175.
    int best = 0;
    for (int i = 1; i < static_cast<int>(N); ++i)
        if (std::abs(values[i] - value) < std::abs(values[best] - value)) best = i;
    return best;
}

} // namespace

TCharacterChooser::TCharacterChooser(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Standardfigur");
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(340);
    SetClientHeight(230);
    MakeLabel(this, "Figuren:", 8, 8);
    Figuren = Make<TListBox>(this, "Figuren", 8, 26, 170, 152);
    Vorschau = Make<TImage>(this, "Vorschau", 190, 26, 140, 152);
    Vorschau->SetCenter(true);
    Vorschau->SetProportional(true);
    Vorschau->SetTransparent(true);
    Hinweis = MakeLabel(this, "", 8, 186);
    Hinweis->SetName("Hinweis");

    // Only an exact path match preselects an item. If the default package fails to load, nothing
    // is selected and the preview stays empty.
    const std::string chosen = DefaultCharacterPath();
    std::string refused;
    for (const std::string& path : CharacterPackages()) {
        std::string error;
        std::unique_ptr<CharacterPackage> pkg = CharacterPackage::Load(path, error);
        if (!pkg) { // a broken package is not offered; the user learns why
            // Only the first load error is shown, even when several packages fail.
            if (refused.empty()) refused = error;
            continue;
        }
        paths_.push_back(path);
        Figuren->Items()->Add(pkg->Name() + " (" + SysUtils::ExtractFileName(path) + ")");
        if (path == chosen) Figuren->SetItemIndex(Figuren->Count() - 1);
    }
    if (!refused.empty()) Hinweis->SetCaption(refused);
    // When no package loads, this text replaces any load error.
    if (paths_.empty()) Hinweis->SetCaption("Im Ordner \"Figuren\" liegt keine Figur.");
    Figuren->OnClick = [this](TObject*) { ShowPreview(); };
    // Fills the preview for the preselected item before the dialog appears.
    ShowPreview();
    AddButtons(this, 196);
    DoCreate();
}

// Loads the package again for each selection, so a package that was changed or removed since the
// list was built shows no picture.
void TCharacterChooser::ShowPreview() {
    const int i = Figuren->ItemIndex();
    // ItemIndex is -1 when nothing is selected.
    if (i < 0 || i >= static_cast<int>(paths_.size())) {
        Vorschau->Picture()->SetGraphic(nullptr);
        return;
    }
    std::string error;
    std::unique_ptr<CharacterPackage> pkg = CharacterPackage::Load(paths_[static_cast<std::size_t>(i)], error);
    try {
        // A picture file that cannot be read leaves the preview empty instead of letting the
        // exception leave the click handler.
        if (pkg) Vorschau->Picture()->LoadFromFile(pkg->PictureFile(pkg->RestPicture()));
        else Vorschau->Picture()->SetGraphic(nullptr);
    } catch (const SysUtils::Exception&) {
        Vorschau->Picture()->SetGraphic(nullptr);
    }
}

TOutputDialog::TOutputDialog(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Ausgabe");
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(300);
    SetClientHeight(150);
    MakeLabel(this, "Sprechtempo:", 12, 16);
    Tempo = Make<TComboBox>(this, "Tempo", 120, 12, 168, 22);
    MakeLabel(this, "Lautstärke:", 12, 48);
    Lautstaerke = Make<TComboBox>(this, "Lautstaerke", 120, 44, 168, 22);
    MakeLabel(this, "Sprechblase:", 12, 80);
    Sprechblase = Make<TComboBox>(this, "Sprechblase", 120, 76, 168, 22);
    for (TComboBox* c : {Tempo, Lautstaerke, Sprechblase}) c->SetStyle(csDropDownList);
    for (const char* name : kRateNames) Tempo->Items()->Add(name);
    for (int v : kVolumes) Lautstaerke->Items()->Add(std::to_string(v) + " %");
    Sprechblase->Items()->Add("anzeigen");
    Sprechblase->Items()->Add("nicht anzeigen");

    // Stored values need not equal a preset; they snap to the nearest one, and saving then writes
    // that preset.
    const OutputSettings s = ReadOutputSettings();
    Tempo->SetItemIndex(Nearest(kRates, s.rate));
    Lautstaerke->SetItemIndex(Nearest(kVolumes, s.volume));
    Sprechblase->SetItemIndex(s.balloon ? 0 : 1);
    AddButtons(this, 116);
    DoCreate();
}

// With no selection, ItemIndex is -1, which clamping turns into the first entry. For the balloon,
// anything other than "nicht anzeigen" counts as shown.
TOutputDialog::Values TOutputDialog::Chosen() const {
    const int r = std::clamp(Tempo->ItemIndex(), 0, 4);
    const int v = std::clamp(Lautstaerke->ItemIndex(), 0, 4);
    return {kRates[r], kVolumes[v], Sprechblase->ItemIndex() != 1};
}

// x and y are used only when useDefaultPosition is false; otherwise the dialog keeps the
// screen-centre placement set by its constructor.
void RunCharacterChooser(int x, int y, bool useDefaultPosition) {
    auto dialog = std::make_unique<TCharacterChooser>(nullptr);
    if (!useDefaultPosition) {
        dialog->SetPosition(poDesigned);
        dialog->SetLeft(x);
        dialog->SetTop(y);
    }
    if (dialog->ShowModal() != mrOk) return;
    const int i = dialog->Figuren->ItemIndex();
    // The index is checked against Paths() because the list may be empty.
    if (i >= 0 && i < static_cast<int>(dialog->Paths().size()))
        SetDefaultCharacterPath(dialog->Paths()[static_cast<std::size_t>(i)]);
}

// Cancelling leaves the stored settings untouched.
void RunOutputDialog() {
    auto dialog = std::make_unique<TOutputDialog>(nullptr);
    if (dialog->ShowModal() != mrOk) return;
    const TOutputDialog::Values v = dialog->Chosen();
    WriteOutputSettings({v.rate, v.volume, v.balloon});
}

} // namespace Agent::Detail
