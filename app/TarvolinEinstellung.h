#pragma once
// The settings dialog. There is no cancel: each control writes its value to the settings key the
// moment it changes, and Modified tells the main window afterwards whether the page must be rebuilt.
#include <functional>
#include <memory>
#include <vector>

#include "AdvEdit.h"
#include "AdvSpin.h"
#include "AgentServer.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "EditBoxes.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ListBoxes.h"
#include "PictureButton.h"
#include "SchriftDialog.h"
#include "Settings.h"
#include "SettingsSlider.h"
#include "SettingsVoices.h"
#include "SpeakingCharacter.h"
#include "StdCtrls.h"
#include "TarvolinAgent.h"
#include "dxfCheckBox.h"
#include "dxfGroupBox.h"

class TAdvComboBox;
class TIniFile;

// The offered intervals of the spoken time are 5, 10, 15, 20, 30 and 60 minutes: one step up or down
// from Minutes (a value between two offered ones counts as the lower one when going up).
int SayTimeStep(int Minutes, bool Up);

class TEinstellungen : public TForm {
public:
    // Character is the program's speaking character, which the agent's tab works with (none without
    // one); Voices is where the voice list comes from (none: the speech control's voices).
    explicit TEinstellungen(TComponent* AOwner, TSpeakingCharacter* Character = nullptr,
                            SettingsVoices::TVoiceSource Voices = {});
    ~TEinstellungen() override;

    // Whether a value changed that needs the page rebuilt.
    bool Modified = false;
    // Takes what went wrong unseen (a setting that could not be written), for the program's debug log.
    std::function<void(const AnsiString& Text)> OnDebugLog;

    // three tabs over the bottom panel
    TPageControl* PageControl1;
    TTabSheet* TabAnsicht;
    TTabSheet* TabAgent;
    TTabSheet* TabSprueche;
    // tab "Ansicht", group "Ansicht:"
    TdxfGroupBox* GroupBoxAnsicht;
    TAdvComboBox* ComboBoxAnsicht;
    TAdvSpinEdit* TageEdit;
    TAdvComboBox* ComboBoxDesign;
    TdxfCheckBox* CheckBoxTermineVorDatumZeigen;
    TdxfCheckBox* CheckBoxshowFullWeeksInMonthView;
    TPanel* btnColor1;
    TPanel* btnColor3;
    TPanel* btnColor4;
    TdxfCheckBox* CheckBoxTransp1;
    TdxfCheckBox* CheckBoxTransp3;
    TButton* SpeedButton2;
    // the untitled group beside it
    TdxfGroupBox* GroupBoxFenster;
    TdxfCheckBox* Transparenzmode;
    TSettingsSlider* Transparenz1;
    TSettingsSlider* Transparenz2;
    TdxfCheckBox* dxfCheckBox1;
    TSettingsSlider* Verzoegerung;
    TdxfCheckBox* CheckBoxGeburtstagseMail;
    TAdvEdit* AdvEdit1;
    TdxfPictureButton* dxfPictureButton7;
    // the speaking character
    TdxfCheckBox* CheckBoxAgentUsed;
    TdxfGroupBox* GroupBoxAgent;
    TdxfCheckBox* CheckBoxAgentSayTime;
    TAdvEdit* SagZeitEdit;
    TAdvSpinButton* UpDown1;
    TSettingsSlider* TrackBar2;
    TButton* StandardAgent;
    TButton* AgentAtFileSystem;
    TdxfPictureButton* dxfPictureButton8;
    TAdvComboBox* Voices;
    TAdvEdit* SPAgentHalloFrueh;
    TAdvEdit* SPAgentHalloMittag;
    TAdvEdit* SPAgentHalloAbend;
    TAdvEdit* SPAgentHallo;
    TAdvEdit* SPAgentTime;
    TAdvEdit* SBAgentAppointments;
    // bottom panel
    TPanel* PanelUnten;
    TButton* Ok;
    TOpenDialog* OpenDialog;
    TSchriftDialog* FontDialog1;
    TOpenDialog* SearchAgent;
    // the sayings: one tab per saying; the Tag of TabControl1 is 1 while the shown saying has
    // changes not yet saved
    TTabControl* TabControl1;
    TPlainMemo* Memo;
    TAdvComboBox* Animationen;
    TDateTimePicker* Time;
    TButton* New;
    TButton* SpruchEntfernen;
    TButton* SpruchSpeichern;
    TColorDialog* ColorDialog;

    // "sprueche.ini" and "vorlagen\colors.txt" in the program folder.
    static AnsiString SayingsFile();
    static AnsiString ColorsFile();
    // The longest saying, in characters.
    static constexpr int MaxSayingLength = 255;

    // The up-down's position (5..60).
    int SayTimePosition() const { return sayTimePosition_; }

    void FormCreate(TObject* Sender);
    void dxfPictureButton7Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);
    void UpDown1Click(TObject* Sender, bool Up);
    void SagZeitEditChange(TObject* Sender);
    void StandardAgentClick(TObject* Sender);
    void AgentAtFileSystemClick(TObject* Sender);
    // Stores the voice shown and reloads the character with it, unless it is the one stored.
    void VoicesChange(TObject* Sender);
    void dxfPictureButton8Click(TObject* Sender);
    void SPAgentTimeValueValidate(TObject* Sender, const AnsiString& Value, bool& IsValid);
    void OkClick(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // the sayings editor
    void LoadSaying(const AnsiString& Name);
    void SaveSaying();
    void SpruchSpeichernClick(TObject* Sender);
    void NewClick(TObject* Sender);
    void SpruchEntfernenClick(TObject* Sender);
    void TabControl1Changing(TObject* Sender, bool& AllowChange);
    void TabControl1Change(TObject* Sender);
    void MemoClick(TObject* Sender);
    void MemoChange(TObject* Sender);
    void TimeChange(TObject* Sender);
    void AnimationenChange(TObject* Sender);
    // the colour picker of btnColor1, btnColor3 and btnColor4
    void btnColor1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    // The main window's character, as the agent's tab works with it.
    TarvolinAgent agent_;
    // The controls of each tab, and the handlers of what is not a stored value.
    void BuildViewTab();
    void BuildAgentTab();
    void BuildSayingsTab();
    void ConnectHandlers();
    // One value of the settings key with the control that shows it and writes it when it changes.
    struct TStoredValue;
    std::vector<TStoredValue> storedValues_;
    void ListStoredValues();
    // Connects each listed control to its value, once.
    void ConnectStoredValues();
    // Shows every listed value that the dialog shows when it opens, in the order of the list.
    void ShowStoredValues(const TSettingsValue& Stored);
    // The listed value Control shows.
    const TStoredValue& StoredValueOf(const TControl* Control) const;
    // Writes the value as its control shows it now, with what follows from it.
    void Store(const TStoredValue& Value);
    // The six speaking texts, each with its value.
    std::vector<std::pair<TAdvEdit*, TSettingField<AnsiString>>> SpeakingTexts() const;
    // A failed write is logged here and leaves the dialog open.
    void DebugLog(const AnsiString& Text) const;
    int sayTimePosition_ = 60;
    bool inAlphaRule_ = false;
    void AlphaRule();
    void SetSayTimePosition(int Value);
    void SetEditText(TAdvEdit* Edit, const AnsiString& Text);
    void WriteChosenFont();
    void ReloadAgent();
    void FillSayings();
    void WriteSayingNames(TIniFile& Ini);
    void FillVoices();
    SettingsVoices::TVoiceSource voices_;
    // The list's entry of the voice stored, -1 for none.
    int storedVoice_ = -1;
    void ListAnimations();
    void MoveCharacterAside(bool Walk);
    // The memo's text as one line, as the sayings file keeps it.
    AnsiString SayingText() const;
    void SetMemoText(const AnsiString& Text);
    // The reason a name cannot be used for a new saying, or an empty text.
    AnsiString SayingNameProblem(const AnsiString& Name) const;
    // Set while the program itself fills the editor, so its change events are no user's edits.
    bool fillingEditor_ = false;
};
