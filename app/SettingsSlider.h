#pragma once
// The settings dialog's sliders.
#include "Controls.h"

// A horizontal slider: Position within Min..Max, OnChange whenever the position changes.
class TSettingsSlider : public TCustomControl {
public:
    explicit TSettingsSlider(TComponent* AOwner);
    int Min = 0, Max = 10, Frequency = 1;
    int Position() const { return position_; }
    void SetPosition(int Value);
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    static constexpr int Margin = 6;
    int position_ = 0;
};
