#pragma once
// The dialog that says the character server is missing; its link leads to the speech package.
#include "FehlerMeldung.h"

class TFehlerMeldungAGENT : public TFehlerMeldung {
public:
    explicit TFehlerMeldungAGENT(TComponent* AOwner);
    void HTMLabel1AnchorClick(TObject* Sender, const AnsiString& Anchor) override;
};
