#pragma once
// The dialog that says no character is installed; its link leads to the page about character packages.
#include "FehlerMeldung.h"

class TFehlerMeldungAGENTS : public TFehlerMeldung {
public:
    explicit TFehlerMeldungAGENTS(TComponent* AOwner);
    void HTMLabel1AnchorClick(TObject* Sender, const AnsiString& Anchor) override;
};
