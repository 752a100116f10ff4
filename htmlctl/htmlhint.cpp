/*
 * Installs mini-HTML hints for the whole application. Building a THTMLHint on a form replaces the
 * application's hint window class and OnShowHint handler, and the destructor puts the previous
 * ones back. Each hint passes through GetHintInfo, which keeps the hint record. THTMLHintWindow
 * then finds the THTMLHint on the main form, measures the text with HTMLDrawEx, places itself
 * within the screen, and paints its frame and text with the component's colours, font, images and
 * picture cache. When the main form holds no THTMLHint, the window behaves as the plain hint
 * window.
 */
#include "htmlhint.h"

#include "WinRegion.h"

// ---- THTMLHint ----------------------------------------------------------------------------------------------
THTMLHint::THTMLHint(TComponent* AOwner) : TComponent(AOwner) {
    // The owner is checked before anything is installed, so a refused component leaves the
    // application's hint settings as they were.
    if (!dynamic_cast<TCustomForm*>(AOwner)) throw EHTMLHintError("Control parent must be a form!");
    int instances = 0;
    for (int i = 0; i < AOwner->ComponentCount(); ++i)
        instances += dynamic_cast<THTMLHint*>(AOwner->Components(i)) != nullptr;
    // More than one THTMLHint among the owner's components is refused.
    if (instances > 1) throw EHTMLHintError("Only one instance of THTMLHint allowed on form");
    // At design time, or with no application, nothing is replaced and installed_ stays false, so
    // the destructor restores nothing.
    if (!HasState(csDesigning) && Application) {
        prevWindowClass_ = Application->HintWindowClass;
        prevShowHint_ = Application->OnShowHint;
        Application->HintWindowClass = [](TComponent* Owner) -> THintWindow* { return new THTMLHintWindow(Owner); };
        // Off and on again: the next hint gets a window of the new class.
        Application->SetShowHint(false);
        Application->SetShowHint(true);
        // The handler captures this, which is why the destructor must put the previous handler
        // back before the component goes.
        Application->OnShowHint = [this](AnsiString& HintStr, bool& CanShow, THintInfo& Info) {
            GetHintInfo(HintStr, CanShow, Info);
        };
        installed_ = true;
    }
    cache_ = std::make_unique<THTMLPictureCache>();
    hintFont_ = std::make_unique<TFont>();
    hintFont_->SetColor(clInfoText);
    hintFont_->SetName("Tahoma");
}

THTMLHint::~THTMLHint() {
    if (installed_ && Application) {
        // Hints after the component has gone are plain ones again, not drawn from freed settings.
        Application->HintWindowClass = prevWindowClass_;
        Application->OnShowHint = prevShowHint_;
        const bool on = Application->ShowHint();
        // Switching hints off and back to their current state makes the next hint use the restored
        // window class, as the constructor does for the new one.
        Application->SetShowHint(!on);
        Application->SetShowHint(on);
    }
}

void THTMLHint::SetImages(TCustomImageList* Value) { images_ = Value; }

void THTMLHint::SetPictureContainer(TPictureContainer* Value) { container_ = Value; }

void THTMLHint::GetHintInfo(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo) {
    // The component's colour is set first, so a user OnShowHint can still change it; the final
    // record and text are then kept for ActivateHint, which reads HintMaxWidth and HintPos from
    // them.
    HintInfo.HintColor = hintColor_;
    if (OnShowHint) OnShowHint(HintStr, CanShow, HintInfo);
    hintInfo_ = HintInfo;
    hintInfo_.HintStr = HintStr;
}

// ---- THTMLHintWindow ----------------------------------------------------------------------------------------
THTMLHintWindow::THTMLHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

THTMLHintWindow::~THTMLHintWindow() { SetWindowRgn(this, nullptr, false); }

THTMLHint* THTMLHintWindow::FindHintControl() const {
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (!main) return nullptr;
    for (int i = 0; i < main->ComponentCount(); ++i)
        if (auto* h = dynamic_cast<THTMLHint*>(main->Components(i))) return h;
    return nullptr;
}

THTMLDrawParams THTMLHintWindow::Params(const THTMLHint* Hint) const {
    THTMLDrawParams p;
    p.Images = Hint->Images();
    p.PictureCache = Hint->PictureCache();
    p.PictureContainer = Hint->PictureContainer();
    p.URLColor = Hint->URLColor();
    p.ShadowColor = Hint->ShadowColor();
    p.ShadowOffset = Hint->ShadowOffset();
    // In a hint no link is hovered or focused: colours clNone and link index -1.
    p.HoverColor = clNone;
    p.HoverFontColor = clNone;
    p.FocusLink = -1;
    p.HoverLink = -1;
    p.ResFactor = 1.0;
    p.WordWrap = !Hint->Ellipsis();
    p.Blink = true;
    return p;
}

void THTMLHintWindow::ActivateHint(TRect Rect, const AnsiString& Hint) {
    // A hint that is still showing gives up its window handle before the new one is measured.
    if (Active()) ReleaseHandle();
    SetCaption(Hint);
    THTMLHint* hint = FindHintControl();
    if (!hint) {
        // No settings to draw with: a plain hint.
        SetWindowRgn(this, nullptr, false);
        Rect = CalcHintRect(Screen->Width(), Hint, nullptr);
        THintWindow::ActivateHint(Rect, Hint);
        return;
    }
    Canvas()->SetFont(hint->HintFont());
    SetColor(hint->HintColor());
    // The text is laid out against the width the application allows, less 16, and the result of
    // the draw call gives the size it needs.
    Rect.Right = Rect.Left + hint->HintInfo().HintMaxWidth - 16;

    THTMLDrawParams p = Params(hint);
    p.ShadowColor = 0x808080;
    p.ShadowOffset = 1;
    p.CheckHeight = true;
    THTMLDrawResult res;
    HTMLDrawEx(Canvas(), Hint, Rect, p, res);
    textWidth_ = res.XSize + 2 * hint->XMargin();
    textHeight_ = res.YSize + 2 * hint->YMargin();
    // The window is the measured text with its margins plus a fixed frame of 16 by 4 pixels.
    const int w = textWidth_ + 16, h = textHeight_ + 4;

    const TPoint pos = hint->HintInfo().HintPos;
    Rect = TRect(pos.X, pos.Y, pos.X + w, pos.Y + h);
    const int sw = Screen->Width(), sh = Screen->Height();
    // For example, with a screen 1024 wide, pos.X 1000 and w 100, Right is 1100; the shift of -78
    // moves the window to 922..1022.
    if (Rect.Right > sw) OffsetRect(Rect, sw - 2 - Rect.Right, 0);
    // Past the bottom, the window is moved up to end two pixels above the screen's edge, keeping
    // its height.
    if (Rect.Bottom > sh) {
        Rect.Bottom = sh - 2;
        Rect.Top = Rect.Bottom - h;
    }
    SetBoundsRect(Rect);
    // Rounded hints clip the window to a rounded rectangle of its own size; otherwise any earlier
    // region is removed.
    SetWindowRgn(this, hint->HintStyle() == hsRounded ? CreateRoundRectRgn(0, 0, w, h, 16, 16) : nullptr, true);
    THintWindow::ActivateHint(Rect, Hint);
}

void THTMLHintWindow::Paint() {
    THTMLHint* hint = FindHintControl();
    if (!hint) {
        THintWindow::Paint();
        return;
    }
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(hint->HintColor());
    c->FillRect(r);
    if (hint->HintStyle() == hsRounded) {
        c->Pen()->SetColor(0x808080);
        c->Brush()->SetStyle(bsClear);
        c->RoundRect(r.Left, r.Top, r.Right - 1, r.Bottom - 1, 16, 16);
    } else {
        // The rectangle style draws a raised edge: light on the left and top, dark on the bottom
        // and right.
        c->Pen()->SetColor(cl3DLight);
        c->MoveTo(r.Left, r.Bottom - 2);
        c->LineTo(r.Left, r.Top);
        c->LineTo(r.Right - 1, r.Top);
        c->Pen()->SetColor(cl3DDkShadow);
        c->MoveTo(r.Left, r.Bottom - 1);
        c->LineTo(r.Right - 1, r.Bottom - 1);
        c->LineTo(r.Right - 1, r.Top - 1);
    }
    TRect tr;
    tr.Left = r.Left + 4 + hint->XMargin();
    // The text is centred vertically: with a client height of 40 and textHeight_ 30, it starts 5
    // pixels down, plus YMargin.
    tr.Top = r.Top + (ClientHeight() - textHeight_) / 2 + hint->YMargin();
    tr.Bottom = tr.Top + textHeight_ + 8;
    tr.Right = r.Right - 4;
    c->Brush()->SetColor(hint->HintColor());
    c->SetFont(hint->HintFont());
    THTMLDrawResult res;
    HTMLDrawEx(c, Caption(), tr, Params(hint), res);
}
