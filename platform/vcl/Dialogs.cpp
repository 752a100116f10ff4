// Message dialogs are forms of this library (label, icon, buttons), so the same modal loop, keys and
// test seam serve them and every other modal form; the file and colour dialogs are Qt's.
#include "Dialogs.h"

#include <cstdio>
#include <utility>

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include "GraphicsQt.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "Trace.h"
#include "VclPrivate.h"

namespace {

// A function-local static, so one answerer serves every dialog in the process. An empty function
// means no answerer is set, which every caller tests with `!Answerer()`.
Dialogs::TDialogAnswerer& Answerer() {
    static Dialogs::TDialogAnswerer answerer;
    return answerer;
}

// The left-to-right order of a message dialog's buttons, whatever the order of the set passed in.
// CollectButtons later finds them in this same order.
constexpr TMsgDlgBtn kButtonOrder[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                       mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

// Help has no modal result of its own and gets mrNone. Every other button maps to the result of
// the same name.
TModalResult ButtonResult(TMsgDlgBtn b) {
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    }
    return mrNone;
}

// For mtCustom the caption is the application's title. When that title is empty, it is the program
// file's name without extension, so "Tool.exe" gives "Tool".
AnsiString TypeCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return "Warnung";
    case mtError: return "Fehler";
    case mtInformation: return "Information";
    case mtConfirmation: return "Bestätigen";
    case mtCustom: break;
    }
    return Application->Title.empty() ? SysUtils::ChangeFileExt(SysUtils::ExtractFileName(Application->ExeName()), "")
                                      : Application->Title;
}

// The type's symbol from the desktop's style.
class TMessageIcon : public TGraphicControl {
public:
    // Starts at 32 by 32 pixels; CreateMessageDialog places it afterwards.
    TMessageIcon(TComponent* owner, TMsgDlgType type) : TGraphicControl(owner), type_(type) { SetBounds(0, 0, 32, 32); }

protected:
    // Paints nothing when the canvas has no painter. Information is the fallback symbol, and the
    // style's icon is scaled to the control's whole area.
    void Paint() override {
        QPainter* painter = Canvas()->Private()->Painter();
        if (!painter) return;
        QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
        if (type_ == mtWarning) sp = QStyle::SP_MessageBoxWarning;
        else if (type_ == mtError) sp = QStyle::SP_MessageBoxCritical;
        else if (type_ == mtConfirmation) sp = QStyle::SP_MessageBoxQuestion;
        const QIcon icon = QApplication::style()->standardIcon(sp);
        icon.paint(painter, QRect(0, 0, Width(), Height()));
    }

private:
    TMsgDlgType type_;
};

// Message keeps the text label, so that FormDialog::Text can report the message of a message
// dialog.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner) : TForm(owner) {}
    TLabel* Message = nullptr;
};

// Depth-first over Controls in their order, descending into container controls. For a message
// dialog this yields the buttons left to right, which PlatformMessageBox's default index relies
// on.
void CollectButtons(TWinControl* parent, std::vector<TButton*>& out) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c)) out.push_back(b);
        else if (auto* w = dynamic_cast<TWinControl*>(c)) CollectButtons(w, out);
    }
}

// Wraps any form shown modally for the answerer without owning it. Text is empty unless the form
// is a TMessageForm with its label set.
class FormDialog : public TModalDialog {
public:
    explicit FormDialog(TCustomForm* form) : form_(form) {}
    AnsiString Caption() const override { return form_->Caption(); }
    AnsiString Text() const override {
        if (auto* m = dynamic_cast<TMessageForm*>(form_); m && m->Message) return m->Message->Caption();
        return {};
    }
    std::vector<AnsiString> Buttons() const override {
        std::vector<TButton*> buttons;
        CollectButtons(form_, buttons);
        std::vector<AnsiString> out;
        // Captions are reported with their "&" marks removed, so a test names a button as it reads
        // on screen.
        for (TButton* b : buttons) out.push_back(Menus::StripHotkey(b->Caption()));
        return out;
    }
    TCustomForm* Form() const override { return form_; }
    // Takes the first button whose stripped caption matches. "Abbrechen" is both Cancel and Abort;
    // when both are shown, Cancel comes first and wins.
    void Press(const AnsiString& caption) override {
        std::vector<TButton*> buttons;
        CollectButtons(form_, buttons);
        for (TButton* b : buttons) {
            if (Menus::StripHotkey(b->Caption()) != caption) continue;
            // The same messages a mouse click on the button's middle gives.
            const LPARAM at = MAKELPARAM(b->Width() / 2, b->Height() / 2);
            b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
            b->Perform(WM_LBUTTONUP, 0, at);
            return;
        }
        throw EComponentError("Der Dialog hat keinen Schalter \"" + caption + "\"");
    }

private:
    TCustomForm* form_;
};

// A platform dialog the answerer fills in instead of a person.
class PlatformDialog : public TModalDialog {
public:
    // Stands in for a Qt dialog while an answerer is set. The answerer's choices land in the
    // public fields, which the caller reads back after the answerer returns. Press only records
    // the caption and closes nothing.
    PlatformDialog(AnsiString caption, std::vector<AnsiString> buttons)
        : caption_(std::move(caption)), buttons_(std::move(buttons)) {}
    AnsiString Caption() const override { return caption_; }
    AnsiString Text() const override { return caption_; }
    std::vector<AnsiString> Buttons() const override { return buttons_; }
    TCustomForm* Form() const override { return nullptr; }
    // A caption not among buttons_ raises, just as FormDialog::Press does.
    void Press(const AnsiString& button) override {
        for (const auto& b : buttons_) {
            if (b == button) {
                pressed = button;
                return;
            }
        }
        throw EComponentError("Der Dialog hat keinen Schalter \"" + button + "\"");
    }
    void SetFileName(const AnsiString& name) override { fileName = name; }
    AnsiString Directory() const override { return directory; }
    void SetColor(TColor c) override {
        color = c;
        colorSet = true;
    }
    TColor Color() const override { return color; }
    // Indices outside 0..15 read as -1 (unset), and SetCustomColor ignores them.
    TColor CustomColor(int i) const override { return i >= 0 && i < 16 ? custom[i] : -1; }
    void SetCustomColor(int i, TColor c) override {
        if (i >= 0 && i < 16) custom[i] = c;
    }
    // -1 marks an unset custom colour; TColorDialog::Execute copies its parsed list values over
    // these.
    TColor custom[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    AnsiString pressed;
    AnsiString fileName;
    AnsiString directory;
    TColor color = clBlack;
    bool colorSet = false;

private:
    AnsiString caption_;
    std::vector<AnsiString> buttons_;
};

} // namespace

// Deferred with a zero timer, so the answerer runs only once the modal loop processes events, as a
// person's input would. The QPointer guard skips the answer if the form's widget was destroyed
// before the timer fired.
void Vcl::Detail::ModalFormShown(TCustomForm* form) {
    if (!Answerer()) return;
    // Answered from inside the modal loop, as a person would.
    QPointer<QWidget> guard(HandleWidget(form));
    QTimer::singleShot(0, [form, guard] {
        if (!guard || !Answerer()) return;
        FormDialog dialog(form);
        Guarded(form, [&] { Answerer()(dialog); });
        // A form the answerer left without a modal result is cancelled, so the modal loop ends and
        // a test cannot hang. The guard is checked again because the answer may have destroyed the
        // form.
        if (guard && form->ModalResult() == mrNone) form->SetModalResult(mrCancel);
    });
}

// Returns false when no answerer is set, so the caller shows the real dialog. FileName goes in as
// the preset name and comes back as the answerer's choice; Pressed is empty if nothing was
// pressed.
bool Vcl::Detail::AnswerPlatformDialog(const AnsiString& Caption, const std::vector<AnsiString>& Buttons,
                                       AnsiString& Pressed, AnsiString& FileName) {
    if (!Answerer()) return false;
    PlatformDialog dialog(Caption, Buttons);
    dialog.fileName = FileName;
    Answerer()(dialog);
    Pressed = dialog.pressed;
    FileName = dialog.fileName;
    return true;
}

// Passing an empty function (nullptr) switches answering off again.
void Dialogs::SetDialogAnswerer(TDialogAnswerer answerer) { Answerer() = std::move(answerer); }

// Cancel and Abort share the caption "Abbrechen".
AnsiString Dialogs::ButtonCaption(TMsgDlgBtn Button) {
    switch (Button) {
    case mbYes: return "Ja";
    case mbNo: return "Nein";
    case mbOK: return "OK";
    case mbCancel:
    case mbAbort: return "Abbrechen";
    case mbRetry: return "Wiederholen";
    case mbIgnore: return "Ignorieren";
    case mbAll: return "Alle";
    case mbNoToAll: return "Alle Nein";
    case mbYesToAll: return "Alle Ja";
    case mbHelp: return "Hilfe";
    }
    return {};
}

// The form has no owner, so the caller must free it. With an icon, the text starts at 8 + 2 + 32 +
// 12 = 54 pixels; for mtCustom it starts at the margin, 8.
TForm* Dialogs::CreateMessageDialog(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    auto* form = new TMessageForm(nullptr);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(TypeCaption(DlgType));
    const int margin = 8, buttonWidth = 75, buttonHeight = 25, spacing = 8;
    int textLeft = margin;
    int iconHeight = 0;
    if (DlgType != mtCustom) {
        auto* icon = new TMessageIcon(form, DlgType);
        icon->SetParent(form);
        icon->SetBounds(margin + 2, margin + 2, 32, 32);
        textLeft = margin + 2 + 32 + 12;
        iconHeight = 32 + 4;
    }
    auto* label = new TLabel(form);
    label->SetWordWrap(true);
    label->SetShowAccelChar(false);
    label->SetParent(form);
    // Long messages wrap at half the screen's width, as the platform's boxes do.
    const int maxText = std::max(200, Screen->Width() / 2);
    label->SetBounds(textLeft, margin + 2, maxText, 13);
    label->SetCaption(Msg);
    // If setting the caption widened the label beyond maxText, it is clamped back.
    if (label->Width() > maxText) label->SetWidth(maxText);
    form->Message = label;

    std::vector<TMsgDlgBtn> shown;
    for (TMsgDlgBtn b : kButtonOrder) {
        if (Buttons.Contains(b)) shown.push_back(b);
    }
    // An empty button set still gets OK, so the dialog can always be closed.
    if (shown.empty()) shown.push_back(mbOK);
    // Three buttons take 3 * 75 + 2 * 8 = 241 pixels.
    const int buttonsWidth =
        static_cast<int>(shown.size()) * buttonWidth + (static_cast<int>(shown.size()) - 1) * spacing;
    // Wide enough for the text plus the right margin, or for the button row plus both margins,
    // whichever is larger.
    const int clientWidth = std::max(label->Left() + label->Width() + margin, buttonsWidth + 2 * margin);
    // The buttons go 12 pixels below the label or the icon, whichever ends lower. The icon ends at
    // 8 + 36 = 44.
    const int top = std::max(label->Top() + label->Height(), margin + iconHeight) + 12;
    // Centres the row: a client width of 300 with 241 of buttons starts at x = 29.
    int x = (clientWidth - buttonsWidth) / 2;
    // Return answers with OK, else Yes, else Retry; Escape with Cancel, else No, else OK.
    const TMsgDlgBtn defaultButton = Buttons.Contains(mbOK)      ? mbOK
                                     : Buttons.Contains(mbYes)   ? mbYes
                                     : Buttons.Contains(mbRetry) ? mbRetry
                                                                 : shown.front();
    // With {Abort, Retry, Ignore}, cancel falls back to mbOK, which is not shown, so no button
    // answers Escape. Return goes to Retry.
    TMsgDlgBtn cancel = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto* b = new TButton(form);
        b->SetParent(form);
        b->SetCaption(ButtonCaption(shown[i]));
        b->ModalResult = ButtonResult(shown[i]);
        b->Default = shown[i] == defaultButton;
        b->Cancel = shown[i] == cancel;
        // Each button's component name is its kind, independent of its German caption.
        b->SetName(AnsiString(shown[i] == mbYes        ? "Yes"
                              : shown[i] == mbNo       ? "No"
                              : shown[i] == mbOK       ? "OK"
                              : shown[i] == mbCancel   ? "Cancel"
                              : shown[i] == mbAbort    ? "Abort"
                              : shown[i] == mbRetry    ? "Retry"
                              : shown[i] == mbIgnore   ? "Ignore"
                              : shown[i] == mbAll      ? "All"
                              : shown[i] == mbNoToAll  ? "NoToAll"
                              : shown[i] == mbYesToAll ? "YesToAll"
                                                       : "Help"));
        b->SetBounds(x, top, buttonWidth, buttonHeight);
        x += buttonWidth + spacing;
        // The default button also takes the focus when the form opens.
        if (shown[i] == defaultButton) form->SetActiveControl(b);
    }
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(top + buttonHeight + margin + 2);
    return form;
}

// The unique_ptr frees the form on return; the help context is ignored. A negative X or Y keeps
// that coordinate as laid out, and any non-negative one switches to poDesigned so the given
// coordinates apply.
int Dialogs::MessageDlgPos(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, int X, int Y) {
    std::unique_ptr<TForm> form(CreateMessageDialog(Msg, DlgType, Buttons));
    if (X >= 0) form->SetLeft(X);
    if (Y >= 0) form->SetTop(Y);
    if (X >= 0 || Y >= 0) form->SetPosition(poDesigned);
    Trace::Step("message shown");
    return form->ShowModal();
}

// The form belongs to no one and frees itself on closing through caFree.
void Dialogs::ShowMessageWithoutWaiting(const AnsiString& Msg, std::function<void()> OnClosed) {
    TForm* form = CreateMessageDialog(Msg, mtCustom, {mbOK});
    // Nobody waits for an answer: OK, Return, Escape and the window's close box close it, and it
    // frees itself.
    form->OnClose = [form, closed = std::move(OnClosed)](TObject*, TCloseAction& Action) mutable {
        form->Hide();
        Action = caFree;
        // std::exchange empties the callback before calling it, so a second close never runs it
        // again.
        if (closed) std::exchange(closed, nullptr)();
    };
    std::vector<TButton*> buttons;
    CollectButtons(form, buttons);
    // Each button closes the form through Close, so every way out passes through OnClose.
    for (TButton* b : buttons) b->OnClick = [form](TObject*) { form->Close(); };
    form->Show();
    // Each window once: the trace shows how many were opened.
    static int shown = 0;
    ++shown;
    Trace::Step(shown == 1 ? "message shown" : ("message " + std::to_string(shown) + " shown").c_str());
    // Unlike modal forms, this one is answered at once, from within the call.
    if (!Answerer()) return;
    // The answer may close the form, which then frees itself; the guard notices its widget is gone
    // before Visible is read.
    QPointer<QWidget> guard(Vcl::Detail::HandleWidget(form));
    FormDialog dialog(form);
    Vcl::Detail::Guarded(form, [&] { Answerer()(dialog); });
    // One the answerer leaves alone goes all the same, so a test leaves no window behind.
    if (guard && form->Visible()) form->Close();
}

int Dialogs::MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

// mtCustom makes the caption the application's title.
void Dialogs::ShowMessage(const AnsiString& Msg) { MessageDlg(Msg, mtCustom, {mbOK}); }

// Any button type not listed, MB_OK included, shows OK alone, and an unknown icon type shows no
// icon.
int Dialogs::PlatformMessageBox(const AnsiString& Text, const AnsiString& Caption, UINT Flags) {
    TMsgDlgButtons buttons;
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: buttons = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: buttons = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: buttons = {mbRetry, mbCancel}; break;
    default: buttons = {mbOK}; break;
    }
    TMsgDlgType type = mtCustom;
    switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONEXCLAMATION: type = mtWarning; break;
    case MB_ICONASTERISK: type = mtInformation; break;
    default: break;
    }
    std::unique_ptr<TForm> form(CreateMessageDialog(Text, type, buttons));
    // The caller's caption replaces the type's caption.
    form->SetCaption(Caption);
    std::vector<TButton*> list;
    CollectButtons(form.get(), list);
    // MB_DEFBUTTON2 (0x100) gives index 1. With MB_YESNOCANCEL that is "Nein", since the buttons
    // follow kButtonOrder. An index beyond the buttons leaves none as default.
    const std::size_t defaultIndex = (Flags & MB_DEFMASK) >> 8;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->Default = i == defaultIndex;
        if (i == defaultIndex) form->SetActiveControl(list[i]);
    }
    if (Flags & (MB_TOPMOST | MB_SYSTEMMODAL)) form->SetFormStyle(fsStayOnTop);
    Trace::Step("message shown");
    const int result = form->ShowModal();
    // A box with OK alone answers OK however it was closed.
    if (result == mrCancel && !buttons.Contains(mbCancel)) {
        if (buttons.Contains(mbOK)) return IDOK;
        if (buttons.Contains(mbNo)) return IDNO;
    }
    // Other results are returned as they are; only mrNone becomes IDCANCEL.
    return result == mrNone ? IDCANCEL : result;
}

int MessageBox(HWND, const char* lpText, const char* lpCaption, UINT uType) {
    // The window handle is ignored; a null text becomes empty and a null caption "Fehler".
    return Dialogs::PlatformMessageBox(lpText ? lpText : "", lpCaption ? lpCaption : "Fehler", uType);
}

// ---- common dialogs -------------------------------------------------------------------------------------------------
std::vector<std::string> Dialogs::QtNameFilters(const AnsiString& Filter) {
    // Splits on "|", keeping empty pieces, and pairs them as description and patterns. An unpaired
    // last piece is dropped, and an empty filter gives no filters.
    std::vector<std::string> out;
    std::vector<std::string> parts;
    std::string current;
    for (char c : Filter) {
        if (c == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns) {
            // Qt separates patterns with spaces, so "*.txt;*.log" becomes "*.txt *.log".
            if (c == ';') c = ' ';
        }
        std::string description = parts[i];
        // A description that already shows its patterns keeps them once.
        if (description.find('(') == std::string::npos) description += " (" + patterns + ")";
        else description = description.substr(0, description.find('(')) + "(" + patterns + ")";
        out.push_back(description);
    }
    return out;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), files_(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

namespace {

// Never the process's working folder, which says nothing to the user.
AnsiString StartFolder(const AnsiString& InitialDir, const AnsiString& FileName) {
    // Tried in order, each resolved first; empty entries are skipped, and the first existing
    // folder wins.
    for (const AnsiString& dir : {InitialDir, SysUtils::ExtractFileDir(FileName), SysUtils::ProgramFolder()}) {
        if (dir.empty()) continue;
        AnsiString resolved = SysUtils::ResolvePath(dir);
        if (SysUtils::DirectoryExists(resolved)) return resolved;
    }
    return QDir::homePath().toStdString();
}

} // namespace

bool TOpenDialog::Execute() {
    // A program that is ending chooses nothing more.
    if (!Vcl::Detail::EnsureQtApp() || Application->Terminated()) return false;
    const AnsiString caption = !Title.empty() ? Title : Saving() ? AnsiString("Speichern unter") : AnsiString("Öffnen");
    const AnsiString folder = StartFolder(InitialDir, FileName);
    AnsiString chosen;
    if (Answerer()) {
        // The answerer sees the buttons "Speichern" or "Öffnen" plus "Abbrechen". Pressing nothing
        // counts as cancelling, and a name left untouched keeps the preset FileName.
        PlatformDialog dialog(caption, {Saving() ? "Speichern" : "Öffnen", "Abbrechen"});
        dialog.fileName = FileName;
        dialog.directory = folder;
        Answerer()(dialog);
        if (dialog.pressed.empty() || dialog.pressed == "Abbrechen") return false;
        chosen = dialog.fileName;
    } else {
        // Opened from a dialog, it stands above that dialog.
        QFileDialog dialog(Vcl::Detail::DialogParentWidget(), QString::fromStdString(caption));
        dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving takes any name. Opening takes several existing files with ofAllowMultiSelect, one
        // existing file with ofFileMustExist, and any name otherwise.
        dialog.setFileMode(Saving()                               ? QFileDialog::AnyFile
                           : Options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                           : Options.Contains(ofFileMustExist)    ? QFileDialog::ExistingFile
                                                                  : QFileDialog::AnyFile);
        QStringList filters;
        for (const auto& f : Dialogs::QtNameFilters(Filter)) filters << QString::fromStdString(f);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // FilterIndex is 1-based; values out of range keep Qt's first filter.
            if (FilterIndex >= 1 && FilterIndex <= filters.size()) dialog.selectNameFilter(filters[FilterIndex - 1]);
        }
        if (!DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
        dialog.setDirectory(QString::fromStdString(folder));
        if (!FileName.empty()) dialog.selectFile(QString::fromStdString(SysUtils::ExtractFileName(FileName)));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        files_->Clear();
        for (const QString& f : dialog.selectedFiles()) files_->Add(f.toStdString());
        chosen = dialog.selectedFiles().first().toStdString();
        // indexOf gives -1 for a filter not in the list, which makes FilterIndex 0.
        FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    }
    if (chosen.empty()) return false;
    // "report" with DefaultExt ".txt" or "txt" becomes "report.txt". ext[0] is safe because
    // DefaultExt is not empty.
    if (!DefaultExt.empty() && SysUtils::ExtractFileExt(chosen).empty()) {
        AnsiString ext = DefaultExt;
        if (ext[0] == '.') ext.erase(0, 1);
        chosen += "." + ext;
    }
    // Checked after the extension is added, so the name tested is the one returned.
    if (Options.Contains(ofFileMustExist) && !SysUtils::FileExists(chosen)) return false;
    FileName = chosen;
    // A multi-selection is kept when its first entry is the chosen name. Otherwise, for the
    // answerer path or after an added extension, Files holds just the chosen name.
    if (files_->Count() == 0 || files_->Strings(0) != chosen) {
        files_->Clear();
        files_->Add(chosen);
    }
    return true;
}

namespace {

// Indices 0..15 give "ColorA" through "ColorP".
AnsiString CustomColorName(int i) { return AnsiString("Color") + char('A' + i); }

// The custom colour of a list line's value; -1 for a missing, empty or unreadable value.
TColor ParseCustomColor(const AnsiString& value) {
    // Up to eight hexadecimal digits in either case, keeping the low 24 bits, so "FF8000" gives
    // 0xFF8000. Any other character makes the value unset.
    if (value.empty() || value.size() > 8) return -1;
    TColor c = 0;
    for (char ch : value) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else return -1;
        c = (c << 4) | digit;
    }
    return c & 0x00FFFFFF;
}

AnsiString FormatCustomColor(TColor c) {
    char buf[16];
    // Always six lower-case digits, zero-padded: 0x80 gives "000080".
    std::snprintf(buf, sizeof buf, "%.6x", static_cast<unsigned>(c) & 0x00FFFFFFu);
    return buf;
}

} // namespace

TColorDialog::TColorDialog(TComponent* AOwner) : TComponent(AOwner), customColors_(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
    if (!Vcl::Detail::EnsureQtApp()) return false;
    TColor custom[16];
    // A missing line reads as an empty value here, and so as unset.
    for (int i = 0; i < 16; ++i) custom[i] = ParseCustomColor(customColors_->Values(CustomColorName(i)));
    // Only colours that were set (or newly chosen) go back into the list.
    auto writeBack = [&](const TColor* after) {
        for (int i = 0; i < 16; ++i)
            if (after[i] >= 0 && (after[i] != custom[i] || customColors_->IndexOfName(CustomColorName(i)) >= 0))
                customColors_->SetValue(CustomColorName(i), FormatCustomColor(after[i]));
    };
    if (Answerer()) {
        // Only "OK" accepts. The answerer starts from Color and the parsed custom colours, and
        // reads them back through Color and CustomColor.
        PlatformDialog dialog("Farbe", {"OK", "Abbrechen"});
        dialog.color = Color;
        for (int i = 0; i < 16; ++i) dialog.custom[i] = custom[i];
        Answerer()(dialog);
        if (dialog.pressed != "OK") return false;
        Color = dialog.color;
        writeBack(dialog.custom);
        return true;
    }
    // Qt keeps one set of custom colours for the process; unset ones show as white.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, custom[i] >= 0 ? GraphicsQt::ToQColor(custom[i]) : QColor(Qt::white));
    // Opened from a dialog, it stands above that dialog.
    const QColor c =
        QColorDialog::getColor(GraphicsQt::ToQColor(Color), Vcl::Detail::DialogParentWidget(), QStringLiteral("Farbe"));
    // An invalid colour means the dialog was cancelled; Color and the list stay unchanged.
    if (!c.isValid()) return false;
    Color = GraphicsQt::FromQColor(c);
    TColor after[16];
    for (int i = 0; i < 16; ++i) {
        const TColor shown = GraphicsQt::FromQColor(QColorDialog::customColor(i));
        // A slot that was unset and still shows white stays unset. One that was set to white
        // before stays white.
        after[i] = custom[i] < 0 && shown == TColor(0x00FFFFFF) ? -1 : shown;
    }
    writeBack(after);
    return true;
}
