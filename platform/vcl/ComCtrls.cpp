/*
 * Turns a Qt tab bar into a tab control of the class library. TTabStrings holds the tab names and,
 * through its owner pointer, keeps the control's tabIndex_ in step before calling TabsChanged,
 * which rebuilds the bar to match. TTabControlPrivate's event filter takes the bar's mouse presses
 * and replays them to the control as WM_LBUTTONDOWN and WM_LBUTTONUP. WndProc then finds the tab
 * with IndexOfTabAt and asks OnChanging before it changes the selection. TPageControl keeps a
 * vector of sheets whose order matches the tab list, and sheets join and leave it through
 * SetPageControl. ShowActivePage shows only the sheet at the tab index.
 */
#include "ComCtrls.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>

#include <algorithm>

#include "Graphics.h"
#include "VclPrivate.h"

namespace {
// Reads the text as UTF-8 using the explicit byte count, so the conversion does not depend on a
// terminating zero.
QString Q(const AnsiString& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
} // namespace

// The tab bar's presses go to the control as the class library's messages.
struct TTabControlPrivate : QObject {
    // The control that the replayed messages are performed on.
    TTabControl* host;
    // A child of the control's window, so Qt deletes it with that window. It is null until the
    // control's constructor creates it.
    QTabBar* bar = nullptr;
    // True while the control itself changes the bar's tabs or current index.
    bool syncing = false;

    explicit TTabControlPrivate(TTabControl* h) : host(h) {}

    // Accepts only events for the bar. Every left press and release is eaten and replayed to the
    // control, so the bar never changes its current tab on its own; only ShowSelection moves it.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != bar) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Presses of other buttons are swallowed too, so a right or middle click cannot switch
            // the bar's tab.
            if (me->button() != Qt::LeftButton) return true;
            // The point is mapped into the control's window so it matches TabRect, which adds the
            // bar's offset. For example, a bar at (2,0) with a press at (10,5) gives (12,5).
            const QPoint p = bar->mapTo(Vcl::Detail::HandleWidget(host), me->position().toPoint());
            QPointer<QTabBar> alive(bar);
            Vcl::Detail::Guarded(host, [&] {
                // The point is packed with x in the low 16 bits and y in the high 16 bits, so
                // (12,5) becomes 0x0005000C.
                host->Perform(WM_LBUTTONDOWN, MK_LBUTTON,
                              static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
            });
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint p = bar->mapTo(Vcl::Detail::HandleWidget(host), me->position().toPoint());
            Vcl::Detail::Guarded(host, [&] {
                host->Perform(WM_LBUTTONUP, 0, static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
            });
            return true;
        }
        case QEvent::Wheel:
        // Wheel and key events are dropped so the bar cannot move its selection without the
        // control knowing.
        case QEvent::KeyPress: return true;
        default: return false;
        }
    }
};

// ---- TTabStrings ------------------------------------------------------------------------------------------------
void TTabStrings::Insert(int Index, const AnsiString& S) {
    // The string goes in first, so Count() already includes it when the owner's selection is
    // adjusted.
    TStringList::Insert(Index, S);
    if (!owner_) return;
    // The first tab added to an empty control becomes selected. Otherwise a selection at or after
    // Index moves up by one and stays on the same tab: with 2 selected, an insert at 1 gives 3.
    if (owner_->tabIndex_ < 0 && Count() == 1) owner_->tabIndex_ = 0;
    else if (owner_->tabIndex_ >= Index) ++owner_->tabIndex_;
    owner_->TabsChanged();
}

// Goes through Insert so the selection is adjusted. The old count is the new tab's index.
int TTabStrings::Add(const AnsiString& S) {
    const int i = Count();
    Insert(i, S);
    return i;
}

void TTabStrings::Delete(int Index) {
    TStringList::Delete(Index);
    if (!owner_) return;
    // Deleting the selected tab leaves none selected, and a selection after Index moves down by
    // one: with 3 selected, deleting 1 gives 2.
    if (owner_->tabIndex_ == Index) owner_->tabIndex_ = -1;
    else if (owner_->tabIndex_ > Index) --owner_->tabIndex_;
    owner_->TabsChanged();
}

void TTabStrings::Clear() {
    TStringList::Clear();
    if (!owner_) return;
    owner_->tabIndex_ = -1;
    owner_->TabsChanged();
}

void TTabStrings::Put(int Index, const AnsiString& S) {
    // Renaming keeps the selection; only the bar's text is refreshed.
    TStringList::Put(Index, S);
    if (owner_) owner_->TabsChanged();
}

// ---- TTabControl ------------------------------------------------------------------------------------------------
TTabControl::TTabControl(TComponent* AOwner)
    : TCustomControl(AOwner),
      tabs_(std::make_unique<TTabStrings>(this)),
      d_(std::make_unique<TTabControlPrivate>(this)) {
    QWidget* window = Vcl::Detail::HandleWidget(this);
    d_->bar = new QTabBar(window);
    // The bar never takes the keyboard focus, so keys stay with the control.
    d_->bar->setFocusPolicy(Qt::NoFocus);
    d_->bar->setDrawBase(false);
    d_->bar->setExpanding(false);
    d_->bar->setUsesScrollButtons(true);
    // From here on the bar's mouse, wheel and key events go through
    // TTabControlPrivate::eventFilter.
    d_->bar->installEventFilter(d_.get());
    d_->bar->show();
    // A tab is chosen on the press, which may open a question: the mouse must not stay captured here.
    ControlStyle = ControlStyle - TControlStyle{csCaptureMouse};
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

TTabControl::~TTabControl() {
    // The filter object d_ is destroyed with the members, before the base class deletes the window
    // and the bar with it. Removing the filter first keeps Qt from calling a destroyed filter.
    if (d_->bar) d_->bar->removeEventFilter(d_.get());
}

TStrings* TTabControl::Tabs() const { return tabs_.get(); }
void TTabControl::SetTabs(TStrings* Value) { tabs_->Assign(Value); }

// Out-of-range values become -1. The selection changes without OnChanging or OnChange.
void TTabControl::SetTabIndex(int Value) {
    if (Value < -1 || Value >= tabs_->Count()) Value = -1;
    if (Value == tabIndex_) return;
    tabIndex_ = Value;
    ShowSelection();
}

// Surplus tabs are removed from the end, existing tabs are renamed and missing ones are appended,
// so the bar's count always ends equal to tabs_->Count(). The bounds are refreshed because the
// bar's preferred height may change.
void TTabControl::TabsChanged() {
    QTabBar* bar = d_->bar;
    d_->syncing = true;
    while (bar->count() > tabs_->Count()) bar->removeTab(bar->count() - 1);
    for (int i = 0; i < tabs_->Count(); ++i) {
        if (i < bar->count()) bar->setTabText(i, Q(tabs_->Get(i)));
        else bar->addTab(Q(tabs_->Get(i)));
    }
    d_->syncing = false;
    UpdateWindowBounds();
    ShowSelection();
}

void TTabControl::ShowSelection() {
    QTabBar* bar = d_->bar;
    d_->syncing = true;
    // With no tab selected the bar still marks one; the page area shows the control's state.
    if (tabIndex_ >= 0 && tabIndex_ < bar->count()) bar->setCurrentIndex(tabIndex_);
    d_->syncing = false;
    Invalidate();
}

// The tab's rectangle in the bar is shifted by the bar's position. Qt's right and bottom are
// inclusive, hence the +1: a tab spanning x 0..49 in a bar at x 2 gives Left 2, Right 52.
TRect TTabControl::TabRect(int Index) const {
    if (Index < 0 || Index >= d_->bar->count()) return TRect(0, 0, 0, 0);
    const QRect r = d_->bar->tabRect(Index).translated(d_->bar->pos());
    return TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

// Returns the first tab whose half-open rectangle holds the point, found by a linear scan.
int TTabControl::IndexOfTabAt(int X, int Y) const {
    for (int i = 0; i < d_->bar->count(); ++i) {
        const TRect r = TabRect(i);
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return i;
    }
    return -1;
}

TRect TTabControl::DisplayRect() const {
    // top is capped at Height so a short control's page area cannot start below it. With Width
    // 289, Height 193 and a bar height of 24, the result is (4,28,285,189); the max calls keep
    // Right and Bottom from falling below Left and Top.
    const int top = std::min(Height(), d_->bar->sizeHint().height());
    return TRect(4, top + 4, std::max(4, Width() - 4), std::max(top + 4, Height() - 4));
}

void TTabControl::UpdateWindowBounds() {
    TCustomControl::UpdateWindowBounds();
    // The bar spans the width less 2 pixels on each side, at its preferred height, and is placed
    // after the base class has moved the window.
    if (d_ && d_->bar) d_->bar->setGeometry(2, 0, std::max(0, Width() - 4), d_->bar->sizeHint().height());
}

bool TTabControl::CanChange() {
    // allow starts true, and an OnChanging handler sets it to false to keep the old tab.
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TTabControl::Change() {
    if (OnChange) OnChange(this);
}

// The base class handles the message first. After that, only a left press on an enabled control is
// hit-tested. Pressing the selected tab or empty space changes nothing. The order is veto,
// recheck, select, show, then OnChange.
void TTabControl::WndProc(TMessage& Message) {
    TCustomControl::WndProc(Message);
    if (Message.Msg != WM_LBUTTONDOWN || !Enabled()) return;
    const int index = IndexOfTabAt(Message.XPos(), Message.YPos());
    if (index < 0 || index == tabIndex_) return;
    if (!CanChange()) return;
    // OnChanging may have changed the tabs meanwhile.
    if (index >= tabs_->Count()) return;
    tabIndex_ = index;
    ShowSelection();
    Change();
}

// Fills the whole control with Color, then draws the page frame: highlight on the left and top,
// shadow on the right and bottom. The top edge lies 1 pixel inside the bar's height; with a bar
// height of 24, page.Top is 28 and the line is at y 25.
void TTabControl::Paint() {
    TCanvas* c = Canvas();
    const TRect page = DisplayRect();
    c->Brush()->SetColor(Color());
    c->FillRect(TRect(0, 0, Width(), Height()));
    // The page's raised frame below the tabs.
    const int top = page.Top - 3;
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(0, Height() - 1);
    c->LineTo(0, top);
    c->LineTo(Width() - 1, top);
    c->Pen()->SetColor(clBtnShadow);
    c->LineTo(Width() - 1, Height() - 1);
    c->LineTo(0, Height() - 1);
}

// ---- TTabSheet ------------------------------------------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) { SetVisible(false); }

// Leaving the page control here keeps its pages_ from holding a pointer to a destroyed sheet.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* Value) {
    if (Value == pageControl_) return;
    // RemovePage finds the sheet through PageIndex, which reads pageControl_, so the old value
    // must still be set when it is called.
    if (pageControl_) pageControl_->RemovePage(this);
    pageControl_ = Value;
    if (!Value) return;
    SetParent(Value);
    // alClient lets the parent's alignment fill the page area that TPageControl::AdjustClientRect
    // supplies.
    SetAlign(alClient);
    Value->InsertPage(this);
}

// A linear search of the owner's pages, -1 if the sheet is not listed.
int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::TextChanged() {
    TCustomControl::TextChanged();
    // The page index is used as the tab index because InsertPage and RemovePage change pages_ and
    // the tabs together.
    if (pageControl_) pageControl_->Tabs()->Put(PageIndex(), Caption());
}

// ---- TPageControl ---------------------------------------------------------------------------------------------
TPageControl::TPageControl(TComponent* AOwner) : TTabControl(AOwner) {}

TPageControl::~TPageControl() {
    // The sheets go with their parent after this: they must not find their way back here.
    for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
    pages_.clear();
}

// The sheet is appended and its tab is added at the same index. The first page added becomes
// selected through TTabStrings::Insert. Realign sizes the new sheet.
void TPageControl::InsertPage(TTabSheet* Page) {
    pages_.push_back(Page);
    Tabs()->Add(Page->Caption());
    Realign();
    ShowActivePage();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    const int index = Page->PageIndex();
    if (index < 0) return;
    // Deleting the tab afterwards moves the selection the same way the page list shifted.
    pages_.erase(pages_.begin() + index);
    Tabs()->Delete(index);
    // When the selected page is removed, the page now at its place, or the last one, is selected
    // without events. For example, removing selected page 2 of 3 selects min(2,1) = 1.
    if (TabIndex() < 0 && !pages_.empty()) SetTabIndex(std::min(index, PageCount() - 1));
    ShowActivePage();
}

TTabSheet* TPageControl::ActivePage() const {
    const int i = TabIndex();
    // Null when no tab is selected.
    return i >= 0 && i < PageCount() ? Pages(i) : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    // Sheets of other page controls are ignored.
    if (!Page || Page->pageControl_ != this) return;
    SetActivePageIndex(Page->PageIndex());
}

void TPageControl::SetActivePageIndex(int Index) {
    SetTabIndex(Index);
    ShowActivePage();
}

void TPageControl::ShowActivePage() {
    TTabSheet* active = ActivePage();
    // The new page is shown before the old one goes, so the area never flashes empty.
    if (active) active->SetVisible(true);
    for (TTabSheet* page : pages_)
        if (page != active) page->SetVisible(false);
}

// The page is shown before OnChange, so the handler already sees the new page visible.
void TPageControl::Change() {
    ShowActivePage();
    TTabControl::Change();
}

// Children are aligned within the page area below the tabs rather than the whole client area.
void TPageControl::AdjustClientRect(TRect& Rect) { Rect = DisplayRect(); }
