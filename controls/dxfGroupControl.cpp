/*
 * Mutual exclusion for grouped buttons: a control that goes down broadcasts CM_BUTTONPRESSED
 * through its parent with its group index and itself, and each sibling of the same group that is
 * down releases. Group index 0 means no group, and such a button never stays down.
 */
#include "dxfGroupControl.h"

void TdxfGroupControl::NotifyGroup() {
    if (!Parent()) return;
    TMessage m;
    m.Msg = CM_BUTTONPRESSED;
    m.WParam = static_cast<WPARAM>(groupIndex_);
    m.LParam = reinterpret_cast<LPARAM>(this);
    Parent()->Broadcast(m);
}

void TdxfGroupControl::WndProc(TMessage& Message) {
    if (Message.Msg != CM_BUTTONPRESSED) {
        TCustomControl::WndProc(Message);
        return;
    }
    auto* sender = reinterpret_cast<TControl*>(Message.LParam);
    // The message ends here; the sender is skipped so it does not release itself.
    if (static_cast<int>(Message.WParam) == groupIndex_ && sender != this && GroupDown()) GroupRelease();
}

void TdxfGroupButton::SetDown(bool Value) {
    if (groupIndex_ == 0) Value = false;
    if (Value == down_) return;
    pressed_ = down_ = Value;
    Invalidate();
    if (Value) NotifyGroup();
}

void TdxfGroupButton::PressStarts() {
    if (!Enabled() || down_) return;
    pressed_ = mouseDown_ = true;
    Invalidate();
}

void TdxfGroupButton::PressEnds(bool Inside) {
    // A release outside and a second press on a button that may be up both raise it.
    if (groupIndex_ == 0 || !Inside) { // NOLINT(bugprone-branch-clone)
        Release(false);
    } else if (Enabled() && !down_) {
        down_ = pressed_ = mouseDown_ = true;
        NotifyGroup();
    } else if (Enabled() && down_ && allowAllUp_) {
        Release(false);
    }
}

void TdxfGroupButton::Release(bool Repaint) {
    // With Repaint false the state changes without invalidating.
    down_ = pressed_ = mouseDown_ = false;
    if (Repaint) Invalidate();
}
