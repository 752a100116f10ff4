/*
 * Draws a horizontal slider, with a track, tick marks and a thumb, and moves it to where the left
 * button is pressed. The position is set only through SetPosition, which clamps it and raises
 * OnChange only when the value actually changes.
 */
#include "SettingsSlider.h"

#include <algorithm>

TSettingsSlider::TSettingsSlider(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 150, 24); }

void TSettingsSlider::SetPosition(int Value) {
    // std::max keeps the range valid when Max < Min; the position then becomes Min.
    Value = std::clamp(Value, Min, std::max(Min, Max));
    if (Value == position_) return;
    position_ = Value;
    Invalidate();
    if (OnChange) OnChange(this);
}

void TSettingsSlider::Paint() {
    TCanvas* c = Canvas();
    const int w = Width(), h = Height(), mid = h / 2;
    c->Brush()->SetColor(Color());
    c->FillRect(TRect(0, 0, w, h));
    c->Pen()->SetColor(clGray);
    c->MoveTo(Margin, mid);
    c->LineTo(w - Margin, mid);
    // A span of at least 1 keeps the divisions below from dividing by zero when Max equals Min.
    const int span = std::max(1, Max - Min);
    if (Frequency > 0)
        for (int p = Min; p <= Max; p += Frequency) {
            // For width 150, Min 0 and Max 10: x = 6 + 138 * p / 10, so tick 5 lands at 75.
            const int x = Margin + (w - 2 * Margin) * (p - Min) / span;
            c->MoveTo(x, h - 4);
            c->LineTo(x, h - 1);
        }
    // The thumb stays whole at either end.
    const int x = Margin + (w - 2 * Margin) * (position_ - Min) / span;
    c->Brush()->SetColor(Enabled() ? clBtnFace : clSilver);
    c->Rectangle(x - 4, mid - 8, x + 5, mid + 6);
}

void TSettingsSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    const int w = std::max(1, Width() - 2 * Margin);
    // Adding w/2 rounds to the nearest step: width 150 gives w 138, and X = 75 gives (690 + 69) /
    // 138 = 5.
    SetPosition(Min + ((X - Margin) * (Max - Min) + w / 2) / w);
}
