#pragma once
// The dialog that says no voice is installed; its link leads to the speech package.
#include "FehlerMeldung.h"
#include "PictureContainer.h"

class TFehlerMeldungTTS : public TFehlerMeldung {
public:
    explicit TFehlerMeldungTTS(TComponent* AOwner);
    void HTMLabel1AnchorClick(TObject* Sender, const AnsiString& Anchor) override;
    // Holds the picture "speak" of the text.
    TPictureContainer* PictureContainer1;
};
