/*
 * Tracks the anchor under the mouse of a control that shows mini-HTML and turns moves, presses and
 * hint requests into cursor changes and anchor events. AnchorMove compares what the control found
 * with lastAnchor_ and the caller's hover to tell entering, staying over and leaving apart.
 * AnchorClick routes anchors that IsShellAnchor accepts to the opener and hands the rest to
 * OnAnchorClick. AnchorHintShow fills the hint.
 */
#include "AnchorMouse.h"

#include "Forms.h"
#include "HTMLMarkup.h"
#include "ShellApi.h"

TAnchorMouse::TAnchorMove TAnchorMouse::AnchorMove(const AnsiString& Anchor, int Link, const TRect& Rect,
                                                   TAnchorHover& Hover) {
    // With no anchor found, a leave is reported only while the hand shows; otherwise the mouse was
    // already off every anchor.
    if (Anchor.empty()) {
        if (control_->Cursor() != crHandPoint) return amNone;
        control_->SetCursor(rules_.RestoreCursor ? cursorBefore_ : crDefault);
        if (OnAnchorExit) OnAnchorExit(control_, rules_.RestoreCursor ? lastAnchor_ : AnsiString());
        lastAnchor_.clear();
        return amLeft;
    }
    const bool again = rules_.ReenterOffHand ? control_->Cursor() != crHandPoint : Rect != Hover.Rect;
    const bool entered = again || Anchor != lastAnchor_ || Link != Hover.Link;
    if (entered) {
        if (anchorHint_ && Application) Application->CancelHint();
        // Only a cursor other than the hand is kept, so going straight from one anchor to another
        // keeps the cursor from before both.
        if (rules_.RestoreCursor && control_->Cursor() != crHandPoint) cursorBefore_ = control_->Cursor();
        control_->SetCursor(crHandPoint);
        if (OnAnchorEnter) OnAnchorEnter(control_, Anchor);
    }
    // Stored on every move over an anchor, so the next move compares against this one.
    lastAnchor_ = Anchor;
    Hover.Link = Link;
    Hover.Rect = Rect;
    return entered ? amEntered : amOver;
}

void TAnchorMouse::AnchorClick(const AnsiString& Anchor) {
    if (Anchor.empty()) return;
    if (IsShellAnchor(Anchor)) {
        if (!MayOpenInShell(Anchor)) return;
        if (shellOpen_) shellOpen_(Anchor);
        else ShellExecute(nullptr, "open", Anchor.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    if (OnAnchorClick) OnAnchorClick(control_, Anchor);
}

void TAnchorMouse::AnchorHintShow(THintInfo& HintInfo, AnsiString Anchor) {
    if (Anchor.empty()) return;
    if (OnAnchorHint) OnAnchorHint(control_, Anchor);
    HintInfo.HintStr = Anchor;
    const TPoint sp = control_->ClientToScreen(HintInfo.CursorPos);
    // The hint sits 10 pixels right of and above the mouse, in screen coordinates.
    HintInfo.HintPos = TPoint(sp.X + 10, sp.Y - 10);
}
