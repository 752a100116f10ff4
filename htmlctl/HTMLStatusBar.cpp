/*
 * Runs the HTML status bar that the header declares. Any change to a panel or its progress
 * settings reaches the bar, which marks the panel and repaints. The bar keeps two lists: parts_
 * holds the right edge of each panel and sent_ holds each panel's text with its alignment tabs,
 * and UpdatePanels rebuilds both. WM_PAINT sends the marked texts before Paint reads them back
 * through PanelText. The timer runs UpdateStatusBar and steps blinkCount_ through 0..10. Mouse
 * moves, clicks and hints find an anchor by running HTMLDraw again at the mouse point.
 */
#include "HTMLStatusBar.h"

#include <algorithm>
#include <cmath>

#include "ExtCtrls.h"
#include "LockKeys.h"
#include "WinApi.h"

namespace {
// The class library rounds halves to even.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// Casting to unsigned char keeps bytes above 127 out of toupper's undefined negative range.
AnsiString Upper(AnsiString s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}
} // namespace

// ---- TProgressStyle -----------------------------------------------------------------------------------------
void TProgressStyle::Assign(TPersistent* Source) {
    // A source of another type goes to the base class. Every field is copied before a single
    // Changed call, because each setter would repaint on its own. owner_ is not copied.
    auto* s = dynamic_cast<TProgressStyle*>(Source);
    if (!s) return TPersistent::Assign(Source);
    min_ = s->min_;
    max_ = s->max_;
    position_ = s->position_;
    color_ = s->color_;
    background_ = s->background_;
    textColor_ = s->textColor_;
    indication_ = s->indication_;
    Changed();
}

// A style with no owner changes silently.
void TProgressStyle::Changed() {
    if (owner_) owner_->ProgressChanged();
}

AnsiString TProgressStyle::Text() const {
    switch (indication_) {
    case piPercentage:
        // Measured from Min, so a range that does not start at 0 still reads 0 % at its start.
        if (max_ - min_ < 1) return "0%";
        // Example: Min 20, Max 70, Position 45 gives 25 * 100 / 50 = 50, so "50%". Position is not
        // clamped, so 90 reads "140%".
        return SysUtils::IntToStr(Round((position_ - min_) * 100.0 / (max_ - min_))) + "%";
    case piAbsolute: return SysUtils::IntToStr(position_);
    case piNone: break;
    }
    return "";
}

// Example: Width 100, Min 0, Max 200, Position 50 gives 25. Halves go to even, so Width 5 at half
// of the range gives 2.
int TProgressStyle::FillWidth(int Width) const {
    int w;
    // An empty range is empty up to Min and full beyond it, instead of dividing by nothing.
    if (max_ - min_ < 1) w = position_ > min_ ? Width : 0;
    else w = Round(static_cast<double>(Width) * (position_ - min_) / (max_ - min_));
    // std::clamp needs lo <= hi, so a negative Width is first raised to 0.
    return std::clamp(w, 0, std::max(Width, 0));
}

// ---- THTMLStatusPanel ---------------------------------------------------------------------------------------
THTMLStatusPanel::THTMLStatusPanel(TCollection* Collection)
    : TCollectionItem(Collection), progress_(std::make_unique<TProgressStyle>(this)) {}

THTMLStatusPanel::~THTMLStatusPanel() = default;

// The progress settings go through their own Assign, so the copy also repaints this panel through
// ProgressChanged.
void THTMLStatusPanel::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<THTMLStatusPanel*>(Source);
    if (!s) return TCollectionItem::Assign(Source);
    text_ = s->text_;
    width_ = s->width_;
    alignment_ = s->alignment_;
    bevel_ = s->bevel_;
    style_ = s->style_;
    dateFormat_ = s->dateFormat_;
    timeFormat_ = s->timeFormat_;
    progress_->Assign(s->progress_.get());
    hint_ = s->hint_;
    Changed(true);
}

AnsiString THTMLStatusPanel::DisplayName() const { return text_.empty() ? TCollectionItem::DisplayName() : text_; }

// Equal text is ignored, which is why UpdateStatusBar clears a blinking text before setting it
// again.
void THTMLStatusPanel::SetText(const AnsiString& Value) {
    if (text_ == Value) return;
    text_ = Value;
    Changed(false);
}
void THTMLStatusPanel::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    Changed(false);
}
void THTMLStatusPanel::SetBevel(THTMLStatusPanelBevel Value) {
    if (bevel_ == Value) return;
    bevel_ = Value;
    Changed(false);
}
void THTMLStatusPanel::SetStyle(THTMLStatusPanelStyle Value) {
    if (style_ == Value) return;
    style_ = Value;
    Changed(false);
}
void THTMLStatusPanel::SetWidth(int Value) {
    width_ = Value;
    Changed(true);
}
void THTMLStatusPanel::SetTimeFormat(const AnsiString& Value) {
    timeFormat_ = Value;
    Changed(true);
}
void THTMLStatusPanel::SetDateFormat(const AnsiString& Value) {
    dateFormat_ = Value;
    Changed(true);
}
void THTMLStatusPanel::SetHint(const AnsiString& Value) {
    hint_ = Value;
    Changed(true);
}
// Only the values are copied; the panel keeps its own style object and does not take Value.
void THTMLStatusPanel::SetProgress(TProgressStyle* Value) { progress_->Assign(Value); }

// This only marks the panel and invalidates. A panel whose collection has no bar does nothing.
void THTMLStatusPanel::ProgressChanged() {
    auto* panels = dynamic_cast<THTMLStatusPanels*>(Collection());
    if (panels && panels->Bar()) panels->Bar()->UpdatePanel(Index(), false);
}

// ---- THTMLStatusPanels --------------------------------------------------------------------------------------
THTMLStatusPanels::THTMLStatusPanels(THTMLStatusBar* AOwner)
    : TCollection([](TCollection* c) { return new THTMLStatusPanel(c); }), bar_(AOwner) {}

TPersistent* THTMLStatusPanels::GetOwner() const { return bar_; }

// With an item only that panel is marked. Without one the parts are rebuilt from the widths.
void THTMLStatusPanels::Update(TCollectionItem* Item) {
    if (!bar_) return;
    if (Item) bar_->UpdatePanel(Item->Index(), false);
    else bar_->UpdatePanels(true, false);
}

// ---- THTMLStatusBar -----------------------------------------------------------------------------------------
THTMLStatusBar::THTMLStatusBar(TComponent* AOwner)
    : TCustomControl(AOwner),
      TAnchorMouse(this, {.ReenterOffHand = true, .RestoreCursor = false}),
      panels_(std::make_unique<THTMLStatusPanels>(this)) {
    SetColor(clBtnFace);
    SetParentColor(false);
    SetParentFont(false);
    SetUseSystemFont(true);
    // Only the height is set; the bar then docks to the bottom.
    SetBounds(Left(), Top(), Width(), 19);
    SetAlign(alBottom);
    DoubleBuffered = true;
    // With no panels yet this leaves one part, -1, spanning the whole bar.
    UpdatePanels(true, false);
    // With no callback the timer arrives as WM_TIMER in WndProc. timerRunning_ lets the destructor
    // kill only a timer that really started.
    timerRunning_ = SetTimer(Handle(), TimerID, 100, nullptr) != 0;
}

THTMLStatusBar::~THTMLStatusBar() {
    if (timerRunning_) KillTimer(Handle(), TimerID);
    // The panels go first: their changes must no longer reach the bar.
    panels_.reset();
}

void THTMLStatusBar::Loaded() {
    TCustomControl::Loaded();
    // Fills the time, date and lock panels at once instead of after the first tick.
    UpdateStatusBar();
}

void THTMLStatusBar::SetImages(TCustomImageList* Value) {
    images_ = Value;
    Invalidate();
}

void THTMLStatusBar::SetSimplePanel(bool Value) {
    if (simplePanel_ == Value) return;
    simplePanel_ = Value;
    Invalidate();
}

void THTMLStatusBar::SetSimpleText(const AnsiString& Value) {
    if (simpleText_ == Value) return;
    simpleText_ = Value;
    Invalidate();
}

void THTMLStatusBar::SetSizeGrip(bool Value) {
    if (sizeGrip_ == Value) return;
    sizeGrip_ = Value;
    Invalidate();
}

// Turning this off keeps the current font; only turning it on copies the desktop's status font.
void THTMLStatusBar::SetUseSystemFont(bool Value) {
    useSystemFont_ = Value;
    SyncToSystemFont();
}

void THTMLStatusBar::SyncToSystemFont() {
    if (useSystemFont_) Forms::GetStatusFont(Font());
}

// The grip shows only on a form whose border can be resized.
bool THTMLStatusBar::GripShown() const {
    if (!sizeGrip_) return false;
    auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this));
    return form && (form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin);
}

void THTMLStatusBar::MarkAll() {
    if (!panels_) return;
    for (int i = 0; i < panels_->Count(); ++i) panels_->Items(i)->ChangedFlag = true;
}

// Example: widths 50, 80, 60 give parts 50, 130, -1. The last width is unused because that part
// runs to the right edge. Panels past MaxParts get no part and no text. Clearing sent_ and marking
// every panel makes all texts go out again.
void THTMLStatusBar::UpdatePanels(bool Parts, bool Texts) {
    if (!panels_) return;
    if (Parts) {
        parts_.clear();
        const int n = std::min(panels_->Count(), MaxParts);
        int sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += panels_->Items(i)->Width();
            parts_.push_back(i == n - 1 ? -1 : sum);
        }
        if (n == 0) parts_.push_back(-1);
        sent_.assign(parts_.size(), AnsiString());
        MarkAll();
        Invalidate();
    }
    const int n = std::min(panels_->Count(), MaxParts);
    for (int i = 0; i < n; ++i) UpdatePanel(i, Texts);
}

// With Send false the panel is only marked and the bar repaints. With Send true a marked panel's
// text is stored in sent_. A panel without a slot there stays marked.
void THTMLStatusBar::UpdatePanel(int Index, bool Send) {
    if (!panels_ || Index < 0 || Index >= panels_->Count()) return;
    THTMLStatusPanel* p = panels_->Items(Index);
    if (!Send) {
        p->ChangedFlag = true;
        Invalidate();
        return;
    }
    if (!p->ChangedFlag || Index >= static_cast<int>(sent_.size())) return;
    p->ChangedFlag = false;
    AnsiString text = p->Text();
    // Two tabs put the text in the right piece of DrawPartText and one tab in the centre piece.
    if (p->Alignment() == taRightJustify) text = "\t\t" + text;
    else if (p->Alignment() == taCenter) text = "\t" + text;
    sent_[static_cast<std::size_t>(Index)] = text;
}

AnsiString THTMLStatusBar::PanelText(int Index) const {
    return Index >= 0 && Index < static_cast<int>(sent_.size()) ? sent_[static_cast<std::size_t>(Index)] : AnsiString();
}

// Example: parts 50, 130, -1 and a client width of 300 give panel 1 the span 50..128 and panel 2
// the span 130..298. std::max stops a part narrower than 2 pixels from turning inside out.
TRect THTMLStatusBar::PanelRect(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(parts_.size()) || !panels_ || Index >= panels_->Count()) return {};
    const int left = Index == 0 ? 0 : parts_[static_cast<std::size_t>(Index) - 1];
    int right = parts_[static_cast<std::size_t>(Index)];
    if (right < 0) right = ClientWidth();
    // Parts are two pixels apart and sit two pixels below the top edge.
    return TRect(left, 2, std::max(left, right - 2), ClientHeight());
}

// Both edges count. The 2-pixel gaps belong to no panel: with parts 50, 130 an X of 49 gives -1.
int THTMLStatusBar::GetPanel(int X) const {
    const int n = panels_ ? std::min(panels_->Count(), static_cast<int>(parts_.size())) : 0;
    for (int i = 0; i < n; ++i) {
        const TRect r = PanelRect(i);
        if (r.Left <= X && X <= r.Right) return i;
    }
    return -1;
}

// Anchors exist only in HTML panels and never in simple mode. The font is set first because the
// layout, and so the hit, depends on it. The 1-pixel inset matches Paint's for a panel without a
// bevel.
AnsiString THTMLStatusBar::IsAnchor(int X, int Y) {
    const int i = GetPanel(X);
    if (i < 0 || simplePanel_) return "";
    THTMLStatusPanel* p = panels_->Items(i);
    if (p->Style() != psHTML) return "";
    TRect r = PanelRect(i);
    InflateRect(r, -1, -1);
    Canvas()->SetFont(Font());
    THTMLDrawResult res;
    if (HTMLDraw(Canvas(), p->Text(), r, images_, X, Y, true, false, 1.0, urlColor_, res)) return res.AnchorVal;
    return "";
}

void THTMLStatusBar::UpdateStatusBar() {
    if (!panels_) return;
    for (int i = 0; i < panels_->Count(); ++i) {
        THTMLStatusPanel* p = panels_->Items(i);
        switch (p->Style()) {
        case psHTML:
            // At counts 5 and 10 the text is cleared and restored so that the panel is marked and
            // repaints. It is then drawn at counts 6 and 0, on both sides of DrawPanel's
            // blinkCount_ >= 6 switch.
            if ((blinkCount_ == 5 || blinkCount_ == 10) && Upper(p->Text()).find("<BLINK") != AnsiString::npos) {
                const AnsiString t = p->Text();
                p->SetText("");
                p->SetText(t);
            }
            break;
        // SetText ignores an unchanged string, so the panel repaints only when the formatted time
        // changes.
        case psTime: p->SetText(SysUtils::FormatDateTime(p->TimeFormat(), SysUtils::Now())); break;
        case psDate: p->SetText(SysUtils::FormatDateTime(p->DateFormat(), SysUtils::Now())); break;
        case psNumLock: p->SetText(LockKeys::KeyToggled(VK_NUMLOCK) ? "NUM" : ""); break;
        case psCapsLock: p->SetText(LockKeys::KeyToggled(VK_CAPITAL) ? "CAP" : ""); break;
        case psScrollLock: p->SetText(LockKeys::KeyToggled(VK_SCROLL) ? "SCRL" : ""); break;
        default: break;
        }
    }
}

bool THTMLStatusBar::DoHint() {
    if (!OnHint) return false;
    OnHint(this);
    return true;
}

bool THTMLStatusBar::ExecuteAction(TObject* Action) {
    if (auto* hint = dynamic_cast<THintAction*>(Action)) return ShowApplicationHint(hint->Hint);
    return TCustomControl::ExecuteAction(Action);
}

// Returns false when AutoHint is off or OnHint took the hint. Otherwise the hint replaces the
// simple text, or panel 0's text when there are no panels.
bool THTMLStatusBar::ShowApplicationHint(const AnsiString& Hint) {
    if (!autoHint_ || DoHint()) return false;
    if (simplePanel_ || panels_->Count() == 0) SetSimpleText(Hint);
    else panels_->Items(0)->SetText(Hint);
    return true;
}

// Example: widths 50, 80, 60 on a 300-pixel bar become 60, 80, 50 in reverse order, and the new
// first panel then takes 300 - 130 = 170. UpdateGuard groups the changes into one update.
void THTMLStatusBar::FlipChildren(bool) {
    const int n = panels_->Count();
    if (n < 2) return;
    const int firstWidth = panels_->Items(0)->Width();
    std::vector<int> order;
    for (int i = n - 1; i >= 0; --i) order.push_back(i);
    UpdateGuard update(*panels_);
    panels_->Reorder(order);
    panels_->Items(n - 1)->SetWidth(firstWidth);
    int others = 0;
    for (int i = 1; i < n; ++i) others += panels_->Items(i)->Width();
    panels_->Items(0)->SetWidth(ClientWidth() - others);
}

void THTMLStatusBar::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_TIMER:
        // Only this bar's timer is handled here and kept from the base class; other timer IDs pass
        // on. Counts run from 0 to 10, so one blink cycle is 11 ticks.
        if (Message.WParam == TimerID) {
            UpdateStatusBar();
            if (++blinkCount_ == 11) blinkCount_ = 0;
            Message.Result = 0;
            return;
        }
        break;
    // The marked texts go into sent_ before the base class paints, so Paint reads current text.
    case WM_PAINT: UpdatePanels(false, true); break;
    // Answers with the length of the simple text, without passing the message on.
    case WM_GETTEXTLENGTH: Message.Result = static_cast<LRESULT>(simpleText_.size()); return;
    case CM_SYSFONTCHANGED: SyncToSystemFont(); break;
    case CM_PARENTFONTCHANGED:
        // The parent's font wins over the desktop's.
        if (ParentFont()) useSystemFont_ = false;
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void THTMLStatusBar::Resize() {
    // The repaint still happens while loading, because the last part stretches with the width.
    if (!HasState(csLoading)) TCustomControl::Resize();
    Invalidate();
}

// Example: "a\tb\tc\td" gives "a", "b" and "c\td", because tabs after the second one stay in the
// right piece.
void THTMLStatusBar::DrawPartText(const AnsiString& Text, TRect R) {
    // Tabs split the text into a left, a centred and a right-aligned piece, as the system bar reads them.
    AnsiString pieces[3];
    int k = 0;
    for (char ch : Text) {
        if (ch == '\t' && k < 2) ++k;
        else pieces[k] += ch;
    }
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsClear);
    InflateRect(R, -2, 0);
    const unsigned base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (!pieces[0].empty()) c->DrawText(pieces[0], R, base | DT_LEFT);
    if (!pieces[1].empty()) c->DrawText(pieces[1], R, base | DT_CENTER);
    if (!pieces[2].empty()) c->DrawText(pieces[2], R, base | DT_RIGHT);
}

void THTMLStatusBar::Paint() {
    TCanvas* c = Canvas();
    const TRect client = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(client);
    c->SetFont(Font());
    if (simplePanel_) {
        DrawPartText(simpleText_, TRect(client.Left, 2, client.Right, client.Bottom));
    } else {
        // Panels without a part are not drawn.
        const int n = std::min(panels_->Count(), static_cast<int>(parts_.size()));
        for (int i = 0; i < n; ++i) {
            THTMLStatusPanel* p = panels_->Items(i);
            TRect r = PanelRect(i);
            if (p->Bevel() == pbLowered) ExtCtrls::Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
            else if (p->Bevel() == pbRaised) ExtCtrls::Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
            else InflateRect(r, -1, -1);
            switch (p->Style()) {
            case psHTML:
            case psOwnerDraw:
            case psProgress:
                // Owner-drawn: the bar's font on a solid button-face brush, clipped to the part.
                c->SetFont(Font());
                c->Brush()->SetStyle(bsSolid);
                c->Brush()->SetColor(clBtnFace);
                // The clip keeps the HTML, the progress bar or the owner's drawing inside its
                // part. It is reset before the next panel.
                c->IntersectClipRect(r);
                DrawPanel(p, r);
                c->ResetClip();
                break;
            default:
                c->SetFont(Font());
                DrawPartText(PanelText(i), r);
                break;
            }
        }
    }
    if (GripShown()) {
        // Three diagonal ridges in the corner.
        const int R = client.Right - 1, B = client.Bottom - 1;
        for (int k = 0; k < 3; ++k) {
            // d is 3, 7 and 11. Each ridge is a highlight line with a shadow line one pixel to its
            // right.
            const int d = 4 * k + 3;
            c->Pen()->SetColor(clBtnHighlight);
            c->MoveTo(R - d - 1, B);
            c->LineTo(R + 1, B - d - 2);
            c->Pen()->SetColor(clBtnShadow);
            c->MoveTo(R - d, B);
            c->LineTo(R + 1, B - d - 1);
        }
    }
}

void THTMLStatusBar::DrawPanel(THTMLStatusPanel* Panel, const TRect& Rect) {
    TCanvas* c = Canvas();
    switch (Panel->Style()) {
    case psHTML: {
        THTMLDrawResult res;
        // The last three flags differ from IsAnchor's call: no mouse point, and blinking text
        // hidden for counts 6..10.
        HTMLDraw(c, Panel->Text(), Rect, images_, -1, -1, false, blinkCount_ >= 6, 1.0, urlColor_, res);
        return;
    }
    case psProgress: {
        TProgressStyle* ps = Panel->Progress();
        const TColor saved = c->Brush()->Color();
        c->Brush()->SetColor(ps->Color());
        c->Pen()->SetColor(ps->Color());
        c->Font()->SetColor(ps->TextColor());
        TRect r = Rect;
        InflateRect(r, -2, -2);
        const AnsiString text = ps->Text();
        // fill is the x where the bar's colour ends. Example: an inner width of 100 at 50% gives
        // r.Left + 50.
        const int fill = r.Left + ps->FillWidth(r.Width());
        const int x = r.Left + (r.Width() - c->TextWidth(text)) / 2;
        const int y = r.Top + (r.Height() - c->TextHeight(text)) / 2;
        // Each TextRect clips the centred text to its own side of fill. The text thus changes
        // colour where the bar ends.
        c->TextRect(TRect(r.Left, r.Top, fill, r.Bottom), x, y, text);
        c->Brush()->SetColor(ps->BackGround());
        c->Pen()->SetColor(ps->BackGround());
        // Inverted from the colour itself: a system colour has no bits to invert.
        c->Font()->SetColor(Graphics::ColorToRGB(ps->BackGround()) ^ 0xFFFFFF);
        c->TextRect(TRect(fill, r.Top, r.Right, r.Bottom), x, y, text);
        c->Brush()->SetColor(saved);
        c->Pen()->SetColor(saved);
        // Two 1-pixel frames in the restored brush colour cover the 2-pixel border left around the
        // bar.
        InflateRect(r, 1, 1);
        c->FrameRect(r);
        InflateRect(r, 1, 1);
        c->FrameRect(r);
        return;
    }
    default:
        // Without a handler an owner-drawn panel is filled with the current brush.
        if (OnDrawPanel) OnDrawPanel(this, Panel, Rect);
        else c->FillRect(Rect);
        return;
    }
}

void THTMLStatusBar::MouseMove(TShiftState Shift, int X, int Y) {
    const AnsiString anchor = IsAnchor(X, Y);
    const int panel = GetPanel(X);
    // Cancelling the hint on a panel change lets each panel's own hint show.
    if (panel != lastPanel_) {
        if (Application) Application->CancelHint();
        lastPanel_ = panel;
    }
    // Anchors have no number here: the same anchor is entered again only once the hand has gone.
    AnchorMove(anchor, 0, TRect(), anchorHover_);
    TCustomControl::MouseMove(Shift, X, Y);
}

void THTMLStatusBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The base class goes first, then a click on an anchor is handled.
    AnchorClick(IsAnchor(X, Y));
}

LRESULT THTMLStatusBar::HintShow(THintInfo& HintInfo) {
    const int i = GetPanel(HintInfo.CursorPos.X);
    if (i >= 0 && !simplePanel_) {
        THTMLStatusPanel* p = panels_->Items(i);
        // A panel that is not HTML shows only its own hint. An HTML panel prefers the anchor's
        // hint when AnchorHint is on and falls back to the panel hint.
        if (p->Style() != psHTML) {
            if (!p->Hint().empty()) HintInfo.HintStr = p->Hint();
        } else {
            const AnsiString anchor =
                AnchorHint() ? IsAnchor(HintInfo.CursorPos.X, HintInfo.CursorPos.Y) : AnsiString();
            if (!anchor.empty()) {
                AnchorHintShow(HintInfo, anchor);
            } else if (!p->Hint().empty()) {
                HintInfo.HintStr = p->Hint();
            }
        }
    }
    return 0;
}
