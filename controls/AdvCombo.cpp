/*
 * Paints the flat look itself and hands everything else to the standard combo box. Each setter
 * stores its value and repaints the whole control. Paint fills the client, draws the arrow, lets
 * the field paint, and then DrawBorders draws the frame and button on top. The mouse, focus,
 * drop-down and enabled events only repaint, with Hot() choosing between the 3-D and resting
 * frames. A flat control takes its parent's colour while disabled and gets its own colour back
 * when enabled again.
 */
#include "AdvCombo.h"

#include <algorithm>

#include "Buttons.h"
#include "Forms.h"

// The default is the system's vertical scroll bar width plus 2. It is set directly, without the
// 14-to-32 check that SetButtonWidth applies.
TAdvCustomCombo::TAdvCustomCombo(TComponent* AOwner)
    : TCustomComboBox(AOwner), buttonWidth_(GetSystemMetrics(SM_CXVSCROLL) + 2) {}

void TAdvCustomCombo::LookChanged() { Invalidate(); }

void TAdvCustomCombo::SetAutoFocus(bool Value) {
    autoFocus_ = Value;
    LookChanged();
}

void TAdvCustomCombo::SetButtonWidth(int Value) {
    // For example, 40 is dropped and the previous width stays, with no repaint.
    if (Value < 14 || Value > 32) return;
    buttonWidth_ = Value;
    LookChanged();
}

void TAdvCustomCombo::SetFlat(bool Value) {
    flat_ = Value;
    // The flat look replaces the sunken 3-D frame.
    ctl3D_ = !Value;
    LookChanged();
}

void TAdvCustomCombo::SetEtched(bool Value) {
    etched_ = Value;
    LookChanged();
}

void TAdvCustomCombo::SetFocusBorder(bool Value) {
    focusBorder_ = Value;
    LookChanged();
}

void TAdvCustomCombo::SetDropWidth(int Value) {
    // A negative width counts as 0. Only a positive width is passed to the list as its dropped
    // width.
    dropWidth_ = Value < 0 ? 0 : Value;
    if (dropWidth_ > 0) Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(dropWidth_));
    LookChanged();
}

TRect TAdvCustomCombo::ButtonRect() const {
    // Without the flat look the standard rectangle is used.
    if (!flat_) return TCustomComboBox::ButtonRect();
    const TRect c = ClientRect();
    // For a client 100 wide with buttonWidth_ 18, Left is max(2, 84) = 84 and Right is 98. The max
    // keeps Left inside the frame when the control is narrower than the button.
    return {std::max(c.Left + 2, c.Right - buttonWidth_ + 2), c.Top + 2, c.Right - 2, c.Bottom - 2};
}

bool TAdvCustomCombo::Hot() const { return mouseInControl_ || Focused(); }

void TAdvCustomCombo::DrawBorders() {
    if (!flat_) return;
    TCanvas* c = Canvas();
    const TColor inner = Color();
    // The 3-D frame needs FocusBorder and Hot together; otherwise the outer rings take the
    // parent's colour and blend into it.
    const bool frame3D = focusBorder_ && Hot();
    const TColor outer = frame3D ? clBtnFace : (Parent() ? Parent()->Color() : clBtnFace);
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    // With BF_ADJUST the edge moves r inward, just as the InflateRect does in the other branch.
    // Either way the next two rings are drawn inside the first.
    if (frame3D) {
        Buttons::DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    } else {
        c->Brush()->SetColor(outer);
        c->FrameRect(r);
        InflateRect(r, -1, -1);
    }
    c->Brush()->SetColor(outer);
    c->FrameRect(r);
    InflateRect(r, -1, -1);
    c->Brush()->SetColor(inner);
    c->FrameRect(r);

    // A simple combo box has no button to draw.
    if (Style() == csSimple) return;
    TRect b = ButtonRect();
    if (Hot()) {
        if (DroppedDown()) Buttons::DrawEdge(c, b, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
        else Buttons::DrawEdge(c, b, etched_ ? EDGE_ETCHED : EDGE_RAISED, BF_RECT);
    } else {
        // At rest the button melts into the face around the arrow.
        c->Brush()->SetColor(clBtnFace);
        // Two rings in the button face, the first one pixel shorter at the right and bottom, erase
        // any raised or sunken edge drawn while the control was hot.
        c->FrameRect({b.Left, b.Top + 1, b.Right - 1, b.Bottom - 1});
        c->FrameRect(b);
    }
}

void TAdvCustomCombo::Paint() {
    if (!flat_) {
        TCustomComboBox::Paint();
        return;
    }
    TCanvas* c = Canvas();
    const TRect client = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    // The whole client is cleared first because the field paints only inside its inset rectangle.
    c->FillRect(client);
    const TRect button = ButtonRect();
    if (Style() != csSimple) {
        TRect arrow = button;
        InflateRect(arrow, -1, -1);
        unsigned state = DFCS_SCROLLCOMBOBOX | DFCS_FLAT;
        if (!Enabled()) state |= DFCS_INACTIVE;
        Buttons::DrawFrameControl(c, arrow, DFC_SCROLL, state);
    }
    // The field paints inside the frame, never over the button.
    const int right = Style() == csSimple ? client.Right - 3 : button.Left;
    // The 3-pixel inset leaves room for the rings DrawBorders draws afterwards.
    PaintField({client.Left + 3, client.Top + 3, right, client.Bottom - 3});
    DrawBorders();
}

void TAdvCustomCombo::MouseEnter() {
    if (Enabled()) {
        mouseInControl_ = true;
        Invalidate();
        // With AutoFocus on, hovering alone moves the focus to the control.
        if (autoFocus_ && CanFocus() && !Focused()) SetFocus();
    }
    TCustomComboBox::MouseEnter();
}

void TAdvCustomCombo::MouseLeave() {
    mouseInControl_ = false;
    Invalidate();
    TCustomComboBox::MouseLeave();
}

void TAdvCustomCombo::DoEnter() {
    // Gaining or losing the focus changes Hot(), so the frame has to be repainted.
    Invalidate();
    TCustomComboBox::DoEnter();
}

void TAdvCustomCombo::DoExit() {
    Invalidate();
    TCustomComboBox::DoExit();
}

void TAdvCustomCombo::EnabledChanged() {
    if (flat_) {
        // colorSaved_ keeps a second disable from overwriting the colours saved by the first.
        // Clearing mouseInControl_ stops a disabled control from drawing as hot.
        if (!Enabled() && !colorSaved_) {
            savedColor_ = Color();
            savedParentColor_ = ParentColor();
            colorSaved_ = true;
            SetParentColor(true);
            mouseInControl_ = false;
        } else if (Enabled() && colorSaved_) {
            // The parent-colour setting wins over the saved colour when both were stored.
            colorSaved_ = false;
            if (savedParentColor_) SetParentColor(true);
            else SetColor(savedColor_);
        }
    }
    TCustomComboBox::EnabledChanged();
}

// The button shows pressed while the list is down.
void TAdvCustomCombo::DropDown() {
    Invalidate();
    TCustomComboBox::DropDown();
}

void TAdvCustomCombo::CloseUp() {
    Invalidate();
    TCustomComboBox::CloseUp();
}
