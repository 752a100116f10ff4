#pragma once
// The settings dialog's font picker.
#include "AdvEdit.h"
#include "AdvSpin.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ListBoxes.h"
#include "Settings.h"
#include "StdCtrls.h"
#include "dxfCheckBox.h"
#include "dxfGroupBox.h"

// The font picker: a family, a size of 5 to 28 points and the effects (colour, struck out,
// underlined), with a sample; "Übernehmen" hands the choice over without closing.
class TSchriftDialog : public TForm {
public:
    explicit TSchriftDialog(TComponent* AOwner);
    static constexpr int MinFontSize = SettingRange("FontSize").Min, MaxFontSize = SettingRange("FontSize").Max;
    TAdvEdit* FontName;
    TListBox* FontList;
    TAdvSpinEdit* FontSize;
    TListBox* SizeList;
    TdxfGroupBox* Effekte;
    TdxfCheckBox* Durchgestrichen;
    TdxfCheckBox* Unterstrichen;
    TPanel* FontColor;
    TButton* ColorButton;
    TdxfGroupBox* Beispiel;
    TLabel* Sample;
    TButton* OkButton;
    TButton* CancelButton;
    TButton* ApplyButton;
    TColorDialog* ColorDialog;
    TNotifyEvent OnApply;
    // Shows Name (selected in the list when installed), Size and Color. A family that is not
    // installed shows as the family the calendar page draws in its place.
    void SetChosenFont(const AnsiString& Name, int Size, TColor Color);
    // The installed family the calendar page draws for the family Name.
    static AnsiString PageFamily(const AnsiString& Name);
    // The family to store: the one given to SetChosenFont while the user left the shown family as
    // it was, so a stored name is never replaced by its stand-in; else the family now shown.
    AnsiString ChosenName() const;

private:
    void SelectFamily(const AnsiString& Name);
    void ShowSample();
    bool choosing_ = false;
    AnsiString givenName_, shownName_;
};
