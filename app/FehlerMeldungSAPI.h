#pragma once
// The dialog that says the speech library is missing; its link leads to the speech package.
#include "FehlerMeldung.h"

class TFehlerMeldungSAPI : public TFehlerMeldung {
public:
    explicit TFehlerMeldungSAPI(TComponent* AOwner);
    void HTMLabel1AnchorClick(TObject* Sender, const AnsiString& Anchor) override;
};
