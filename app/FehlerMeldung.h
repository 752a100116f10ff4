#pragma once
// The dialogs that explain a missing speech piece (TSpeechComponentCheck tells which), their common
// look, and where their links lead.
#include "Classes.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "HTMLabel.h"
#include "StdCtrls.h"

// Where the speech of the desktop is installed from.
extern const char* const SpeechPackagePage;
// The page beside the program about character packages, and its path.
extern const char* const CharacterPageName;
AnsiString CharacterPage();

// The common look of the four dialogs: the explanation with its link, a picture and an "Ok" button.
class TFehlerMeldung : public TForm {
public:
    THTMLabel* HTMLabel1;
    TImage* Image1;
    TButton* Button1;

    void Button1Click(TObject* Sender);
    virtual void HTMLabel1AnchorClick(TObject* Sender, const AnsiString& Anchor) = 0;

protected:
    struct Layout {
        const char* Caption;
        int Width, Height;
        bool ClientSize;
        TRect Label; // left, top, width, height
        int ButtonLeft, ButtonTop;
        const char* Text;
    };
    TFehlerMeldung(TComponent* AOwner, const Layout& L);
    void OpenLink(const AnsiString& Url);
};

namespace FehlerMeldung {
// Adds the names of the entries of Folder matching Mask ("*" and "?", case ignored), that folder
// only, to List; without extension when StripExtensions. Failures of the search are swallowed.
void GetFileList(const AnsiString& Folder, const AnsiString& Mask, TStrings* List, bool StripExtensions);
} // namespace FehlerMeldung
