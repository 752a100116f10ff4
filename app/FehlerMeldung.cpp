/*
 * Builds the four dialogs that explain a missing speech piece. The shared constructor creates the
 * caption, the size, an HTML text with one link, a painted picture and an "Ok" button from the
 * Layout each subclass passes. A click on the link goes to the subclass's handler, which opens
 * either the speech package page or the character page beside the program through the shell. The
 * TTS dialog also adds a picture container, so that the text's image "speak" shows a loudspeaker.
 * A helper at the end lists the files of a folder that match a mask.
 */
#include "FehlerMeldung.h"

#include "FehlerMeldungAGENT.h"
#include "FehlerMeldungAGENTS.h"
#include "FehlerMeldungSAPI.h"
#include "FehlerMeldungTTS.h"
#include "ShellApi.h"
#include "SysUtils.h"

// The speech library and its voices come with the distribution, not from the maker.
const char* const SpeechPackagePage = "https://packages.debian.org/stable/espeak-ng";
// The characters are the program's own packages: a page beside the program says what they are and
// where they go.
const char* const CharacterPageName = "Figuren.html";

// The path is built anew at each call from the program folder, so it does not depend on the
// working folder.
AnsiString CharacterPage() { return SysUtils::ProgramFolder() + CharacterPageName; }

namespace {

// A speech balloon over a blue disc: the picture beside every explanation.
void PaintPicture(TImage* image) {
    TBitmap* bmp = image->Picture()->Bitmap();
    // The size matches the 50×50 bounds the constructor gives Image1.
    bmp->SetSize(50, 50);
    TCanvas* c = bmp->Canvas();
    c->Brush()->SetColor(clBtnFace);
    // The button-face background makes the square around the drawing blend with the dialog.
    c->FillRect({0, 0, 50, 50});
    c->Pen()->SetColor(0x804000);
    c->Brush()->SetColor(0xD08040);
    c->Ellipse(4, 14, 40, 50);
    c->Brush()->SetColor(clWhite);
    // The white balloon overlaps the disc's upper right; the dark bar drawn next sits inside it.
    c->Ellipse(22, 2, 48, 22);
    c->Brush()->SetColor(0x804000);
    c->FillRect({30, 10, 41, 13});
}

// A small loudspeaker with sound waves, for the text about the voices.
void PaintSpeaker(THTMLPicture* picture) {
    // The bitmap and the stream are locals: only their bytes reach the picture item, so both may
    // end with the function.
    TBitmap bmp;
    bmp.SetSize(20, 16);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect({0, 0, 20, 16});
    c->Brush()->SetColor(0x404040);
    c->FillRect({1, 5, 5, 11});
    // Each column is one pixel taller at each end than the one before, making the cone. For x=5 it
    // fills rows 5–10; for x=9 it fills rows 1–14.
    for (int x = 5; x < 10; ++x) c->FillRect({x, 5 - (x - 5), x + 1, 11 + (x - 5)});
    c->Brush()->SetColor(0xD08040);
    c->FillRect({12, 6, 14, 10});
    c->FillRect({15, 4, 17, 12});
    TMemoryStream stream;
    bmp.SaveToStream(&stream);
    // SaveToStream leaves the position at the end, so LoadFromStream would read nothing without
    // this rewind.
    stream.Seek(0, soBeginning);
    picture->LoadFromStream(&stream);
}

} // namespace

// ---- the dialogs ------------------------------------------------------------------------------------------
TFehlerMeldung::TFehlerMeldung(TComponent* AOwner, const Layout& L) : TForm(AOwner) {
    SetCaption(L.Caption);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    SetPosition(poScreenCenter);
    // With ClientSize the border is set first, so the given size is the inner area. Otherwise the
    // window keeps its place and the size covers the whole frame.
    if (L.ClientSize) {
        SetBorderStyle(bsDialog);
        SetClientWidth(L.Width);
        SetClientHeight(L.Height);
    } else {
        SetBounds(Left(), Top(), L.Width, L.Height);
    }

    HTMLabel1 = new THTMLabel(this);
    HTMLabel1->SetParent(this);
    // The Label rect carries width and height in Right and Bottom. AGENT, for example, puts a
    // 353×57 text at (2, 24).
    HTMLabel1->SetBounds(L.Label.Left, L.Label.Top, L.Label.Right, L.Label.Bottom);
    HTMLabel1->SetAnchorHint(false);
    HTMLabel1->SetAutoSizing(false);
    HTMLabel1->SetShadowColor(clGray);
    HTMLabel1->SetShadowOffset(2);
    HTMLabel1->SetURLColor(clBlue);
    TStringList text;
    text.Add(L.Text);
    HTMLabel1->SetHTMLText(&text);
    // The lambda reaches the virtual handler only at click time, when the subclass exists.
    // Dispatch during the base constructor would hit the pure virtual.
    HTMLabel1->OnAnchorClick = [this](TObject* Sender, const AnsiString& Anchor) {
        HTMLabel1AnchorClick(Sender, Anchor);
    };

    Image1 = new TImage(this);
    Image1->SetParent(this);
    Image1->SetBounds(16, 80, 50, 50);
    Image1->SetTransparent(true);
    PaintPicture(Image1);

    Button1 = new TButton(this);
    Button1->SetParent(this);
    Button1->SetBounds(L.ButtonLeft, L.ButtonTop, 75, 25);
    Button1->SetCaption("Ok");
    Button1->Font()->SetName("Tahoma");
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
}

// Ends ShowModal with mrCancel, whichever button the caller checks for.
void TFehlerMeldung::Button1Click(TObject*) { SetModalResult(mrCancel); }

void TFehlerMeldung::OpenLink(const AnsiString& Url) {
    // The dialog's window owns whatever the shell opens; the result of the call is not checked.
    ShellExecute(Handle(), "open", Url.c_str(), nullptr, nullptr, SW_SHOW);
}

// The Layout fields come in order: caption, width, height, ClientSize, label rect, button left and
// top, text.
TFehlerMeldungAGENT::TFehlerMeldungAGENT(TComponent* AOwner)
    : TFehlerMeldung(AOwner, {"MS Agent nicht installiert!",
                              363,
                              177,
                              false,
                              {2, 24, 353, 57},
                              144,
                              104,
                              "<B><P align=\"center\"><FONT face=\"Tahoma\">Leider ist der Figuren-Server (die Agent "
                              "Technologie) bei Ihnen nicht installiert. Das Programm kann deshalb nicht ausgeführt "
                              "werden. Um den Figuren-Server auf ihrem System zu installieren folgen Sie bitte <A "
                              "href=\"SAPIINSTALL\">diesem Link.</A></FONT></P></B>"}) {}

// The character server is part of the program; the page says what it needs beside it.
void TFehlerMeldungAGENT::HTMLabel1AnchorClick(TObject*, const AnsiString&) { OpenLink(CharacterPage()); }

// This is the only dialog sized by its client area, with a dialog border.
TFehlerMeldungSAPI::TFehlerMeldungSAPI(TComponent* AOwner)
    : TFehlerMeldung(AOwner, {"SAPI nicht installiert!",
                              373,
                              144,
                              true,
                              {8, 32, 353, 57},
                              152,
                              104,
                              "<B><P align=\"center\"><FONT face=\"Tahoma\">Leider ist die Sprachausgabe espeak-ng "
                              "nicht installiert. Das Programm kann deshalb nicht ausgeführt werden. Um espeak-ng auf "
                              "ihrem System zu installieren, folgen Sie bitte <A href=\"SAPIINSTALL\">diesem "
                              "Link.</A></FONT></P></B>"}) {}

// The anchor's name is ignored; any link opens the package page.
void TFehlerMeldungSAPI::HTMLabel1AnchorClick(TObject*, const AnsiString&) { OpenLink(SpeechPackagePage); }

// The label is 81 pixels tall to leave room for the image. Its src "speak" must match the picture
// item's name set below.
TFehlerMeldungTTS::TFehlerMeldungTTS(TComponent* AOwner)
    : TFehlerMeldung(AOwner, {"TTS nicht installiert!",
                              359,
                              172,
                              false,
                              {-2, 24, 353, 81},
                              136,
                              104,
                              "<B><P align=\"center\"><IMG src=\"speak\"><FONT face=\"Tahoma\">Leider ist auf Ihrem "
                              "System keine TextToSpeech Engine installiert. Das Programm kann deshalb nicht "
                              "ausgeführt werden. Um mindestens eine TTS auf Ihrem System zu installieren, folgen Sie "
                              "bitte <A href=\"TTSGER\">diesem Link.</A></FONT></P></B>"}) {
    PictureContainer1 = new TPictureContainer(this);
    TPictureItem* item = PictureContainer1->Items()->Add();
    item->SetName("speak");
    PaintSpeaker(item->Picture());
    // The container is attached after the base constructor has set the text, so the image resolves
    // from here on.
    HTMLabel1->SetPictureContainer(PictureContainer1);
}

void TFehlerMeldungTTS::HTMLabel1AnchorClick(TObject*, const AnsiString& Anchor) {
    // Only the anchor "TTSGER" acts; any other anchor does nothing.
    if (Anchor == "TTSGER") OpenLink(SpeechPackagePage);
}

TFehlerMeldungAGENTS::TFehlerMeldungAGENTS(TComponent* AOwner)
    : TFehlerMeldung(AOwner, {"mindestens eine Figur muß installiert sein.",
                              379,
                              171,
                              false,
                              {8, 16, 353, 73},
                              152,
                              104,
                              "<B><P align=\"center\"><FONT face=\"Tahoma\">Leider sind auf Ihrem System keine "
                              "Agenten (Figuren) im Ordner \"Figuren\" des Programms installiert. Das Programm kann "
                              "deshalb nicht ausgeführt werden. Um Figuren auf Ihrem System zu installieren folgen Sie "
                              "bitte <A href=\"SAPIINSTALL\">diesem Link.</A></FONT></P></B> Der Link erklärt, "
                              "was ein Figuren-Paket ist und wohin es gehört."}) {}

// Shares the character page with TFehlerMeldungAGENT.
void TFehlerMeldungAGENTS::HTMLabel1AnchorClick(TObject*, const AnsiString&) { OpenLink(CharacterPage()); }

namespace FehlerMeldung {

void GetFileList(const AnsiString& Folder, const AnsiString& Mask, TStrings* List, bool StripExtensions) {
    // A null list or an empty folder or mask adds nothing.
    if (!List || Folder.empty() || Mask.empty()) return;
    try {
        SysUtils::TSearchRec found;
        // The added trailing delimiter lets a folder given without one join the mask. FindFirst
        // and FindNext return 0 for each match, so the loop ends at the first nonzero result.
        for (int result =
                 SysUtils::FindFirst(SysUtils::IncludeTrailingPathDelimiter(Folder) + Mask, SysUtils::faAnyFile, found);
             result == 0; result = SysUtils::FindNext(found))
            List->Add(StripExtensions ? SysUtils::ChangeFileExt(found.Name, "") : found.Name);
        SysUtils::FindClose(found);
    } catch (const std::exception&) {
        // Only read: a folder that cannot be read lists what was found in it so far.
    }
}

} // namespace FehlerMeldung
