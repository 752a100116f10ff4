#pragma once
// The popup that counts the due alarms waiting behind those shown, and lists them.
#include <cstddef>
#include <functional>
#include <vector>

#include "Classes.h"
#include "EditBoxes.h"
#include "Forms.h"
#include "Graphics.h"
#include "HTMLabel.h"

// The popup beside the alarm popups when more alarms are due than are shown at once: it says how
// many wait, and its link lists them. Each waiting alarm comes as a popup once one shown is closed.
class TAlarmSummary {
public:
    // Waiting gives the waiting alarms' lines for the list (start and subject), oldest first.
    explicit TAlarmSummary(std::function<std::vector<AnsiString>()> Waiting);
    ~TAlarmSummary();
    TAlarmSummary(const TAlarmSummary&) = delete;
    TAlarmSummary& operator=(const TAlarmSummary&) = delete;

    TForm* Popup = nullptr;
    THTMLabel* PopupLabel = nullptr;
    TPlainMemo* ListMemo = nullptr;
    TBitmap* BackgroundBitmap = nullptr;

    // Shows the popup at the lowest place Taken leaves free, or where it is, saying that Count wait.
    void Show(std::size_t Count, const std::vector<TRect>& Taken);
    void AnchorClick(TObject* Sender, const AnsiString& Anchor);
    std::size_t Count() const { return count_; }
    // What the popup says of the count: "7 weitere Termine sind fällig."
    static AnsiString CountText(std::size_t Count);
    // The list shows at most this many lines, the last saying how many more there are.
    static constexpr std::size_t ListedAtMost = 1000;

private:
    void ShowText();
    std::function<std::vector<AnsiString>()> waiting_;
    std::size_t count_ = 0;
};
