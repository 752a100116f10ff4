/*
 * Keeps the one summary popup beside the alarm popups. Show makes it on the first call and later
 * only updates the count. ShowText writes the count with a link, or, once AnchorClick has made the
 * memo, the count above the list that Waiting supplies.
 */
#include "AlarmSummary.h"

#include <memory>

#include "Alarms.h"

TAlarmSummary::TAlarmSummary(std::function<std::vector<AnsiString>()> Waiting) : waiting_(std::move(Waiting)) {}

// PopupLabel and ListMemo are made with Popup as owner and are not deleted here.
TAlarmSummary::~TAlarmSummary() {
    delete Popup;
    delete BackgroundBitmap;
}

// Only 1 takes the singular; 0 gives "0 weitere Termine sind fällig."
AnsiString TAlarmSummary::CountText(std::size_t Count) {
    return Count == 1 ? AnsiString("1 weiterer Termin ist fällig.")
                      : std::to_string(Count) + " weitere Termine sind fällig.";
}

// On later calls Taken is unused and the popup stays where it is.
void TAlarmSummary::Show(std::size_t Count, const std::vector<TRect>& Taken) {
    count_ = Count;
    if (!Popup) {
        BackgroundBitmap = new TBitmap;
        Popup = Alarms::MakePopup(BackgroundBitmap, Taken);
        // It goes when nothing waits any more, not before: nothing has a button to close it.
        Popup->OnClose = [](TObject*, TCloseAction& Action) { Action = caNone; };
        PopupLabel = new THTMLabel(Popup);
        PopupLabel->SetBounds(10, 10, Popup->Width() - 10 - 5, Popup->Height() - 10 - 20);
        PopupLabel->SetParent(Popup);
        PopupLabel->SetTransparent(true);
        PopupLabel->OnAnchorClick = [this](TObject* Sender, const AnsiString& Anchor) { AnchorClick(Sender, Anchor); };
        Popup->SetFormStyle(fsStayOnTop);
        Popup->OnPaint = [this](TObject*) { Popup->Canvas()->Draw(0, 0, BackgroundBitmap); };
        ShowText();
        Popup->Show();
        Popup->Repaint();
        return;
    }
    ShowText();
}

void TAlarmSummary::ShowText() {
    auto html = std::make_unique<TStringList>();
    if (ListMemo) {
        // Above the list only the count.
        html->Add(std::string(Alarms::PopupHtmlHead) + "<SHAD>" + CountText(count_) + "</SHAD></FONT></P>");
        std::vector<AnsiString> lines = waiting_ ? waiting_() : std::vector<AnsiString>{};
        AnsiString text;
        for (std::size_t i = 0; i < lines.size() && i < ListedAtMost; ++i) text += lines[i] + "\r\n";
        if (lines.size() > ListedAtMost)
            text += "… und " + std::to_string(lines.size() - ListedAtMost) + " weitere\r\n";
        ListMemo->SetText(text);
    } else {
        html->Add(std::string(Alarms::PopupHtmlHead) + "<SHAD>Weitere Termine:</SHAD><br><P align=\"center\">");
        html->Add("<A href=\"liste\">...Liste...</A><br></P><P align=\"center\"><B>");
        html->Add(CountText(count_) + "</B><br>Ist einer geschlossen, kommt der nächste.");
        html->Add("</FONT></P>");
    }
    PopupLabel->SetHTMLText(html.get());
}

void TAlarmSummary::AnchorClick(TObject*, const AnsiString& Anchor) {
    // Only the link "liste" acts, and only while no memo exists, so a second click makes no second
    // memo.
    if (Anchor != "liste" || ListMemo) return;
    ListMemo = Alarms::MakeMemo(Popup, "");
    ShowText();
}
