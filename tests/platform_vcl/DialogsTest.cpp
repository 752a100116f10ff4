// Modal dialogs answered through the library's seam, as a person would answer them.
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "ControlsTestSupport.h"
#include "Dialogs.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TempDir.h"
#include "VclPrivate.h"

using namespace controlstest;

namespace {

// Clearing the answerer after each test keeps a lambda, which captures the test's locals by
// reference, from being called after those locals are gone.
class DialogsSeam : public WithApplication {
protected:
    void TearDown() override { Dialogs::SetDialogAnswerer(nullptr); }
};

} // namespace

TEST_F(DialogsSeam, MessageDlgShowsGermanButtonsAndAnswersThePressedOne) {
    std::string caption, text;
    std::vector<AnsiString> buttons;
    bool visible = false;
    // The answerer runs while the dialog is up, so it can read caption, text and buttons and check
    // that the form is visible before pressing "Nein".
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        caption = d.Caption();
        text = d.Text();
        buttons = d.Buttons();
        visible = d.Form() && d.Form()->Visible();
        d.Press("Nein");
    });
    const int result = Dialogs::MessageDlg("Datenbank löschen?", mtConfirmation, mbYesNoCancel);
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(caption, "Bestätigen");
    EXPECT_EQ(text, "Datenbank löschen?");
    // mbYesNoCancel yields its buttons in yes, no, cancel order, labelled in German.
    EXPECT_EQ(buttons, (std::vector<AnsiString>{"Ja", "Nein", "Abbrechen"}));
    EXPECT_TRUE(visible);
}

TEST_F(DialogsSeam, CaptionsOfTheMessageTypes) {
    std::vector<std::string> captions;
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        captions.push_back(d.Caption());
        d.Press("OK");
    });
    // Title is set before the loop because mtCustom and ShowMessage take their caption from it.
    // That explains the two trailing "Tarvolin" entries among the six captions.
    Application->Title = "Tarvolin";
    for (TMsgDlgType t : {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom})
        EXPECT_EQ(Dialogs::MessageDlg("x", t, {mbOK}), mrOk);
    Dialogs::ShowMessage("Die angegebene Datenbank existiert nicht!");
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Warnung", "Fehler", "Information", "Bestätigen", "Tarvolin", "Tarvolin"}));
}

TEST_F(DialogsSeam, MessageBoxAnswersWithThePlatformsIds) {
    std::vector<AnsiString> buttons;
    std::string caption;
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        buttons = d.Buttons();
        caption = d.Caption();
        d.Press("Ja");
    });
    // MessageBox answers with the platform's IDYES-style codes rather than modal results, and it
    // uses the given caption unchanged.
    EXPECT_EQ(MessageBox(nullptr, "Weiter?", "Frage", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(buttons, (std::vector<AnsiString>{"Ja", "Nein"}));
    EXPECT_EQ(caption, "Frage");
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        buttons = d.Buttons();
        caption = d.Caption();
        d.Press("Abbrechen");
    });
    EXPECT_EQ(Application->MessageBox("Speichern?", "Tarvolin", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(buttons, (std::vector<AnsiString>{"OK", "Abbrechen"}));
    // Without a caption the platform titles the box "Fehler".
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        caption = d.Caption();
        d.Press("OK");
    });
    EXPECT_EQ(MessageBox(nullptr, "Leider konnte keine Verbindung zur Datenbank hergestellt werden", nullptr, MB_OK),
              IDOK);
    EXPECT_EQ(caption, "Fehler");
}

TEST_F(DialogsSeam, UnansweredDialogIsCancelledAndUnknownButtonsAreRefused) {
    // An answerer that presses nothing leaves the dialog cancelled, here mrCancel.
    Dialogs::SetDialogAnswerer([](TModalDialog&) {});
    EXPECT_EQ(Dialogs::MessageDlg("?", mtWarning, mbYesNoCancel), mrCancel);
    // OK alone answers OK whichever way the box went.
    EXPECT_EQ(MessageBox(nullptr, "Hinweis", "Titel", MB_OK), IDOK);
    std::string error;
    // Pressing an unknown label throws EComponentError naming that label. The dialog stays open,
    // so the second Press still decides the answer as mrNo.
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        try {
            d.Press("Vielleicht");
        } catch (const EComponentError& e) {
            error = e.Message;
            d.Press("Nein");
        }
    });
    EXPECT_EQ(Dialogs::MessageDlg("?", mtConfirmation, mbYesNo), mrNo);
    EXPECT_NE(error.find("Vielleicht"), std::string::npos);
}

TEST_F(DialogsSeam, ReturnPressesTheFirstButtonAndEscapeTheCancelButton) {
    Dialogs::SetDialogAnswerer([](TModalDialog& d) {
        TCustomForm* f = d.Form();
        ASSERT_NE(f->ActiveControl(), nullptr);
        // Keys go to the form's active control, as they would from a keyboard. Escape reaches the
        // cancel button and yields mrCancel.
        Key(f->ActiveControl(), Qt::Key_Escape, "\x1b");
    });
    EXPECT_EQ(Dialogs::MessageDlg("?", mtConfirmation, mbYesNoCancel), mrCancel);
    Dialogs::SetDialogAnswerer([](TModalDialog& d) { Key(d.Form()->ActiveControl(), Qt::Key_Return, "\r"); });
    EXPECT_EQ(Dialogs::MessageDlg("?", mtConfirmation, mbYesNoCancel), mrYes);
    // Retry is the default among Abort, Retry and Ignore; Escape there is no answer the box offers.
    EXPECT_EQ(Dialogs::MessageDlg("?", mtError, mbAbortRetryIgnore), mrRetry);
}

TEST_F(DialogsSeam, ModalFormsOfTheProgramAreAnsweredTheSameWay) {
    TForm form(nullptr);
    form.SetCaption("Einstellungen");
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    // Buttons and Press use the caption without its accelerator ampersand, and the button's
    // ModalResult becomes ShowModal's result.
    ok->SetCaption("&Übernehmen");
    ok->ModalResult = mrOk;
    std::vector<AnsiString> buttons;
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        buttons = d.Buttons();
        EXPECT_EQ(d.Form(), &form);
        d.Press("Übernehmen");
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(buttons, (std::vector<AnsiString>{"Übernehmen"}));
}

TEST_F(DialogsSeam, LongMessagesWrapAndTheDialogGrowsToHoldThem) {
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "Wort ";
    int shortHeight = 0, longHeight = 0, longWidth = 0;
    // The answerer tells the two calls apart by text length (4 versus 1000 characters) and records
    // the client height of each and the outer width of the long one.
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        (d.Text().size() < 10 ? shortHeight : longHeight) = d.Form()->ClientHeight();
        if (d.Text().size() > 10) longWidth = d.Form()->Width();
        d.Press("OK");
    });
    Dialogs::MessageDlg("kurz", mtInformation, {mbOK});
    Dialogs::MessageDlg(longText, mtInformation, {mbOK});
    EXPECT_GT(longHeight, shortHeight);
    // The dialog grows in height but must not grow past the screen's width.
    EXPECT_LE(longWidth, Screen->Width());
}

TEST_F(DialogsSeam, OpenDialogTakesTheAnsweredFileAndItsDefaultExtension) {
    testsupport::TempDir dir;
    dir.write("zorbelin.mde", "x");
    TOpenDialog dialog(nullptr);
    dialog.Title = "Datenbank wählen";
    dialog.Filter = "Zorbelin DB|*.mde";
    dialog.DefaultExt = "mde";
    // Adds ofFileMustExist to the options the dialog already has rather than replacing them.
    dialog.Options = dialog.Options + TOpenOptions{ofFileMustExist};
    std::string caption;
    std::vector<AnsiString> buttons;
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        caption = d.Caption();
        buttons = d.Buttons();
        // The answered name has no extension. DefaultExt turns "zorbelin" into "zorbelin.mde",
        // which exists, so ofFileMustExist is satisfied.
        d.SetFileName(dir.file("zorbelin"));
        d.Press("Öffnen");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, dir.file("zorbelin.mde"));
    EXPECT_EQ(dialog.Files()->Count(), 1);
    EXPECT_EQ(caption, "Datenbank wählen");
    EXPECT_EQ(buttons, (std::vector<AnsiString>{"Öffnen", "Abbrechen"}));
    // A file that must exist and does not is no answer; neither is "Abbrechen".
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        d.SetFileName(dir.file("fehlt.mde"));
        d.Press("Öffnen");
    });
    // A missing file fails Execute, and so does cancelling. FileName keeps the last accepted value
    // through both.
    EXPECT_FALSE(dialog.Execute());
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) { d.Press("Abbrechen"); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, dir.file("zorbelin.mde"));
}

namespace {

std::string Canonical(const std::string& path) {
    // Paths are compared in canonical form so that spellings differing only by links or relative
    // parts compare equal. For a path that does not exist the result is empty.
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
}

// The folder Qt's file dialog shows when the dialog opens; the dialog is then cancelled.
std::string OpensIn(TOpenDialog& dialog) {
    // Stays empty if no file dialog turns up.
    std::string seen;
    // With no answerer installed, Execute runs a real modal QFileDialog. The timer fires inside
    // that modal loop, every 20 ms, until it finds the dialog, records its folder and rejects it,
    // so Execute returns false.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen = Canonical(files->directory().absolutePath().toStdString());
            look.stop();
            files->reject();
        }
    });
    look.start();
    EXPECT_FALSE(dialog.Execute());
    return seen;
}

} // namespace

TEST_F(DialogsSeam, FileDialogsOpenInTheFolderOfTheValueElseTheProgramsElseHome) {
    testsupport::TempDir dir;
    dir.write("Klänge/alarm.wav", "RIFF");
    dir.write("Programm/tarvolin", "x");
    SysUtils::SetProgramFolder(dir.str() + "Programm/");
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Sounddateien|*.wav";
    dialog.FileName = dir.file("Klänge/alarm.wav");
    // The folder of an existing FileName comes first when InitialDir is empty.
    EXPECT_EQ(OpensIn(dialog), Canonical(dir.file("Klänge")));
    // A value without a folder, or in a folder that is gone, and a missing initial folder.
    dialog.FileName = "*.wav";
    // "*.wav" has no folder, so the program folder set above is used.
    EXPECT_EQ(OpensIn(dialog), Canonical(dir.file("Programm")));
    dialog.FileName = "C:\\WINDOWS\\HELP\\TOUR\\AUDIO\\WAV\\WMPAUD4.WAV";
    dialog.InitialDir = dir.file("fehlt");
    EXPECT_EQ(OpensIn(dialog), Canonical(dir.file("Programm")));
    // An initial folder that exists comes first.
    dialog.InitialDir = dir.file("Klänge");
    dialog.FileName = "";
    EXPECT_EQ(OpensIn(dialog), Canonical(dir.file("Klänge")));
    // The same folder is what a test's answerer sees.
    AnsiString answered;
    // The answerer presses nothing, so Execute fails, but Directory() shows the folder that was
    // chosen.
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) { answered = d.Directory(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(Canonical(answered), Canonical(dir.file("Klänge")));
    // OpensIn below needs the real dialog again, so the answerer is removed.
    Dialogs::SetDialogAnswerer(nullptr);
    // Without a program folder on the disk: home.
    dialog.InitialDir = "";
    SysUtils::SetProgramFolder(dir.str() + "fehlt/");
    EXPECT_EQ(OpensIn(dialog), Canonical(QDir::homePath().toStdString()));
    // The program folder is global state, so it is reset for later tests.
    SysUtils::SetProgramFolder("");
}

TEST_F(DialogsSeam, ColorDialogTakesTheAnsweredColour) {
    TColorDialog dialog(nullptr);
    dialog.Color = clRed;
    TColor offered = clNone;
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        d.SetColor(RGB(1, 2, 3));
        d.Press("OK");
    });
    // OK takes the answered colour into Color.
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color, RGB(1, 2, 3));
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        offered = clBlack;
        d.SetColor(clWhite);
        d.Press("Abbrechen");
    });
    // Cancelling leaves Color at its previous value even though the answerer set white. offered
    // only proves that the answerer ran.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color, RGB(1, 2, 3));
    EXPECT_EQ(offered, clBlack);
}

// The texts checked are Qt's own widget labels, so they depend on translations loaded for the
// application.
TEST_F(DialogsSeam, QtsOwnDialogsSpeakGerman) {
    QColorDialog colours;
    auto* box = colours.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().toStdString(), "Abbrechen");
    bool basic = false;
    for (QLabel* label : colours.findChildren<QLabel*>()) basic = basic || label->text() == "Grundfar&ben";
    EXPECT_TRUE(basic);

    QFileDialog files;
    // The non-native dialog is required: only it is built from Qt widgets, with QLabel children to
    // search.
    files.setOption(QFileDialog::DontUseNativeDialog);
    bool lookIn = false;
    for (QLabel* label : files.findChildren<QLabel*>()) lookIn = lookIn || label->text() == "Suchen in:";
    EXPECT_TRUE(lookIn);
}

TEST(DialogFilters, ClassLibraryFiltersBecomeQtNameFilters) {
    EXPECT_EQ(Dialogs::QtNameFilters("Zorbelin DB|*.mde"), (std::vector<std::string>{"Zorbelin DB (*.mde)"}));
    // Each "name|pattern" pair becomes "name (patterns)" with ';' turned into spaces, and a
    // parenthesised list already in the name is replaced rather than doubled. An empty filter
    // gives no entries.
    EXPECT_EQ(Dialogs::QtNameFilters("Bilder (*.bmp;*.gif)|*.bmp;*.gif|Alle|*.*"),
              (std::vector<std::string>{"Bilder (*.bmp *.gif)", "Alle (*.*)"}));
    EXPECT_TRUE(Dialogs::QtNameFilters("").empty());
}

TEST_F(DialogsSeam, ExceptionShownWithoutOnExceptionIsAMessageBox) {
    std::string text;
    Dialogs::SetDialogAnswerer([&](TModalDialog& d) {
        text = d.Text();
        d.Press("OK");
    });
    try {
        throw SysUtils::Exception("Datei fehlt");
    } catch (...) {
        // HandleException with no OnException shows the current exception's message with a full
        // stop appended: "Datei fehlt" becomes "Datei fehlt.".
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(text, "Datei fehlt.");
}

// A dialog opened from a dialog belongs to it, so the window manager keeps it above that dialog:
// a form shown modally from the modal form, and Qt's colour and file dialogs.
TEST_F(DialogsSeam, ADialogOpenedFromADialogBelongsToIt) {
    // No answerer: real windows are needed so that their transient parents can be read.
    Dialogs::SetDialogAnswerer(nullptr);
    TForm outer(nullptr), inner(nullptr);
    outer.SetBorderStyle(bsDialog);
    inner.SetBorderStyle(bsDialog);
    QWidget* outerWidget = Vcl::Detail::HandleWidget(&outer);
    QWidget* innerWidget = Vcl::Detail::HandleWidget(&inner);
    // The window each dialog belonged to while it showed, found from inside its own loop.
    QWindow *innerOwner = nullptr, *colourOwner = nullptr, *fileOwner = nullptr;
    // Queues a zero-delay timer that fires inside the next modal loop, records the active modal
    // window's transient parent (null if it has no native window) and rejects it if it is a
    // QDialog, so the Execute that started the loop returns.
    auto ownerOfModal = [](QWindow*& owner) {
        QTimer::singleShot(0, [&owner] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            owner = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
    };
    // This runs inside outer's modal loop. The nested timer runs inside inner's loop, where it
    // reads inner's owner and ends it with mrOk. The colour dialog and the file dialog then open
    // in turn, and finally outer is closed.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            innerOwner = innerWidget->windowHandle()->transientParent();
            inner.SetModalResult(mrOk);
        });
        inner.ShowModal();
        ownerOfModal(colourOwner);
        TColorDialog colours(nullptr);
        EXPECT_FALSE(colours.Execute());
        ownerOfModal(fileOwner);
        TOpenDialog files(nullptr);
        EXPECT_FALSE(files.Execute());
        outer.SetModalResult(mrOk);
    });
    EXPECT_EQ(outer.ShowModal(), mrOk);
    ASSERT_NE(outerWidget->windowHandle(), nullptr);
    EXPECT_EQ(innerOwner, outerWidget->windowHandle());
    EXPECT_EQ(colourOwner, outerWidget->windowHandle());
    EXPECT_EQ(fileOwner, outerWidget->windowHandle());
    // Closed, the inner form is a window of its own again, and alone it belongs to no other.
    EXPECT_EQ(innerWidget->parentWidget(), nullptr);
    // After the nested run, inner has no parent widget and no PopupParent, so a dialog opened with
    // no modal form showing has no owner window.
    EXPECT_EQ(inner.PopupParent(), nullptr);
    ownerOfModal(colourOwner);
    TColorDialog alone(nullptr);
    EXPECT_FALSE(alone.Execute());
    EXPECT_EQ(colourOwner, nullptr);
}
