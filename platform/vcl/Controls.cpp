// The controls: TControl and TWinControl with their messages, alignment, focus and painting. Their
// windows and the translation of Qt's events into messages are the Qt side's (HandleWidget.cpp).
#include "Controls.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

#include "Forms.h" // a control asks its form: focus, key preview, default and cancel buttons
#include "GraphicsQt.h"
#include "HandleWidget.h" // the control's window, which hands Qt's events to the control's WndProc
#include "Menus.h"        // a right click shows the control's PopupMenu
#include "TextEncoding.h"
#include "VclPrivate.h"

using Vcl::Detail::THandleWidget;

namespace {

// Every control's handleWidget_ is the THandleWidget created in TControl's constructor.
THandleWidget* W(void* handle) { return static_cast<THandleWidget*>(handle); }

} // namespace

void* ControlAccess::Widget(const TControl* c) { return c->handleWidget_; }

// ---- TControl ------------------------------------------------------------------------------------------
TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>()) {
    // Qt widgets need the application object to exist before the first window is created.
    Vcl::Detail::EnsureQtApp();
    ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // WindowProc starts out as the control's own WndProc. Replacing it intercepts every message
    // that Perform sends.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    // The window starts without a parent and hidden; UpdateWindowVisibility shows it only once the
    // control has a parent.
    auto* widget = new THandleWidget(this, nullptr);
    widget->hide();
    handleWidget_ = widget;
    // A font change made by the program, rather than by ParentFontChanged, turns ParentFont off.
    font_->OnChange = [this](TObject*) {
        if (!fontFromParent_) parentFont_ = false;
        Perform(CM_FONTCHANGED);
    };
}

TControl::~TControl() {
    // The control is forgotten by the shared mouse, sizing and drag state, and its window is
    // detached before anything else is torn down.
    Vcl::Detail::ForgetMouseControl(this);
    Vcl::Detail::ControlDestroyed(this);
    Vcl::Detail::ForgetSizeMove(this);
    Vcl::Detail::ForgetDrag(this);
    W(handleWidget_)->Detach();
    if (parent_) {
        // A form whose active control is going loses it before the control leaves its parent.
        if (TCustomForm* form = GetParentForm(this); form && form->ActiveControl() == this)
            form->SetActiveControl(nullptr);
        parent_->RemoveControl(this);
    }
    font_->OnChange = nullptr;
    delete W(handleWidget_);
    handleWidget_ = nullptr;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Negative sizes become 0: SetBounds(10,10,-5,20) gives a width of 0.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    const bool moved = ALeft != left_ || ATop != top_;
    const bool sized = AWidth != width_ || AHeight != height_;
    if (!moved && !sized) return;
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    UpdateWindowBounds();
    // WM_SIZE carries the client size and WM_MOVE the position, each packed into LPARAM.
    if (sized) Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(ClientWidth(), ClientHeight()));
    if (moved) Perform(WM_MOVE, 0, MAKELPARAM(left_, top_));
    // An aligned control makes its parent realign; Realign's aligning_ flag stops the recursion
    // when the parent's alignment calls SetBounds in turn.
    RequestAlign();
}

void TControl::UpdateWindowBounds() { W(handleWidget_)->setGeometry(left_, top_, width_, height_); }

TRect TControl::ClientRect() const { return {0, 0, width_, height_}; }

// The difference between the outer and client sizes carries over to the new width.
void TControl::SetClientWidth(int Value) { SetWidth(Value + (width_ - ClientWidth())); }
void TControl::SetClientHeight(int Value) { SetHeight(Value + (height_ - ClientHeight())); }

TPoint TControl::ClientOrigin() const {
    // A top-level control asks Qt for its position on screen.
    if (!parent_) {
        const QPoint p = W(handleWidget_)->mapToGlobal(QPoint(0, 0));
        return {p.x(), p.y()};
    }
    const TPoint o = parent_->ClientOrigin();
    // A child adds its position to its parent's origin: a form at (100,200) with a child at
    // (10,20) gives (110,220).
    return {o.X + left_, o.Y + top_};
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
    const TPoint o = ClientOrigin();
    return {Point.X + o.X, Point.Y + o.Y};
}

TPoint TControl::ScreenToClient(const TPoint& Point) const {
    const TPoint o = ClientOrigin();
    return {Point.X - o.X, Point.Y - o.Y};
}

void TControl::SetAlign(TAlign Value) {
    if (align_ == Value) return;
    align_ = Value;
    RequestAlign();
}

void TControl::RequestAlign() {
    // alNone and alCustom controls are not placed by AlignControls, so they cause no realign.
    if (parent_ && align_ != alNone && align_ != alCustom) parent_->Realign();
}

void TControl::SetVisible(bool Value) {
    if (visible_ == Value) return;
    visible_ = Value;
    UpdateWindowVisibility();
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    // Hidden controls are skipped by AlignControls, so a change of visibility redoes the layout.
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::UpdateWindowVisibility() {
    // Only a parented control's window follows visible_ here.
    if (parent_) W(handleWidget_)->setVisible(visible_);
}

void TControl::Show() { SetVisible(true); }
void TControl::Hide() { SetVisible(false); }

bool TControl::Showing() const {
    // True only if this control and every ancestor are visible; the top level asks Qt.
    if (!visible_) return false;
    if (parent_) return parent_->Showing();
    return W(handleWidget_)->isVisible();
}

void TControl::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    enabled_ = Value;
    W(handleWidget_)->setEnabled(Value);
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value) {
    // Setting the same color still goes ahead while ParentColor is on, so that ParentColor gets
    // switched off.
    if (color_ == Value && !parentColor_) return;
    color_ = Value;
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
    if (parentColor_ == Value) return;
    parentColor_ = Value;
    // Turning ParentColor on takes the parent's color at once.
    if (Value && parent_) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    if (color_ != parent_->Color()) {
        color_ = parent_->Color();
        Perform(CM_COLORCHANGED);
    }
}

void TControl::SetParentFont(bool Value) {
    if (parentFont_ == Value) return;
    parentFont_ = Value;
    if (Value && parent_) Perform(CM_PARENTFONTCHANGED);
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    // The flag keeps the font's OnChange from switching ParentFont off during the copy, and it is
    // cleared even if Assign throws.
    fontFromParent_ = true;
    try {
        font_->Assign(parent_->Font());
    } catch (...) {
        fontFromParent_ = false;
        throw;
    }
    fontFromParent_ = false;
}

void TControl::SetText(const AnsiString& Value) {
    if (text_ == Value) return;
    text_ = Value;
    Perform(CM_TEXTCHANGED);
}

bool TControl::ShowHint() const {
    // Follows the parent chain while ParentShowHint is set.
    if (parentShowHint_ && parent_) return parent_->ShowHint();
    return showHint_;
}

void TControl::SetShowHint(bool Value) {
    showHint_ = Value;
    parentShowHint_ = false;
}

void TControl::SetCursor(TCursor Value) {
    cursor_ = Value;
    if (Value == crDefault) W(handleWidget_)->unsetCursor();
    else W(handleWidget_)->setCursor(Vcl::Detail::CursorShape(Value));
}

void TControl::SetPopupMenu(TPopupMenu* Value) { popupMenu_ = Value; }

void TControl::SetParent(TWinControl* AParent) {
    if (parent_ == AParent) return;
    if (AParent == this) throw EComponentError("Ein Steuerelement kann nicht sein eigener Vorfahr sein");
    // The control leaves its old parent's child list before the window moves.
    if (parent_) parent_->RemoveControl(this);
    parent_ = AParent;
    auto* widget = W(handleWidget_);
    widget->setParent(AParent ? W(AParent->handleWidget_) : nullptr);
    if (!AParent) widget->hide();
    if (AParent) {
        // Appended to the child list, so it comes last in painting order. The parent's color and
        // font are taken only when ParentColor or ParentFont is set, since those handlers return
        // otherwise.
        AParent->InsertControl(this);
        UpdateWindowBounds();
        UpdateWindowVisibility();
        Perform(CM_PARENTCOLORCHANGED);
        Perform(CM_PARENTFONTCHANGED);
        if (align_ != alNone) AParent->Realign();
    }
}

// Invalidate only schedules a paint; Repaint paints at once, and only while the control is
// showing.
void TControl::Invalidate() { W(handleWidget_)->update(); }

void TControl::Repaint() {
    if (Showing()) W(handleWidget_)->repaint();
}

void TControl::Update() { Repaint(); }

void TControl::BringToFront() {
    // Without a window manager a window has no stacking order to change.
    if (parent_ || QGuiApplication::platformName() != QLatin1String("offscreen")) W(handleWidget_)->raise();
    // Moves the control to the end of the child list, the top of painting order; SendToBack moves
    // it to the start.
    if (parent_) {
        // The class library keeps the child list in painting order.
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
    }
}

void TControl::SendToBack() {
    if (parent_ || QGuiApplication::platformName() != QLatin1String("offscreen")) W(handleWidget_)->lower();
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.insert(list.begin(), this);
    }
}

bool TControl::MouseCapture() const { return QWidget::mouseGrabber() == W(handleWidget_); }

void TControl::SetMouseCapture(bool Value) {
    auto* widget = W(handleWidget_);
    // Qt already keeps the mouse with the pressed window; the explicit grab is for captures that
    // outlive a press, which the offscreen platform cannot do.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    if (Value && widget->isVisible()) widget->grabMouse();
    else if (!Value && QWidget::mouseGrabber() == widget) widget->releaseMouse();
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Synchronous: the message starts with Result 0, and the handler's Result is returned.
    TMessage m{Msg, WParam, LParam, 0};
    if (WindowProc) WindowProc(m);
    else WndProc(m);
    return m.Result;
}

TShiftState TControl::MouseShiftState(WPARAM keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s << ssShift;
    if (keys & MK_CONTROL) s << ssCtrl;
    if (keys & MK_LBUTTON) s << ssLeft;
    if (keys & MK_RBUTTON) s << ssRight;
    if (keys & MK_MBUTTON) s << ssMiddle;
    // WPARAM carries no Alt flag, so Alt is read from the key state, where a negative value means
    // the key is down.
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    return s;
}

TShiftState TControl::KeyShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    return s;
}

void TControl::HandleMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
    const int x = Message.XPos(), y = Message.YPos();
    TShiftState shift = MouseShiftState(Message.WParam);
    if (Down) {
        // A press with csCaptureMouse keeps the mouse on the control until the release.
        if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
        if (Double) {
            if (Button == mbLeft && ControlStyle.Contains(csClickEvents)) DblClick();
            shift << ssDouble;
        } else if (Button == mbLeft && ControlStyle.Contains(csClickEvents)) {
            // Only a single left press marks csClicked; a double click raises DblClick and adds
            // ssDouble instead.
            ControlState << csClicked;
        }
        MouseDown(Button, shift, x, y);
        return;
    }
    if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (Button == mbLeft && ControlState.Contains(csClicked)) {
        ControlState >> csClicked;
        // Click needs a marked press and a release inside the client area, so dragging off cancels
        // it: on a control 50 pixels wide, a release at x 60 raises no Click.
        if (ClientRect().Contains({x, y})) Click();
    }
    MouseUp(Button, shift, x, y);
}

void TControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        // A left press can start an automatic drag, in which case the normal press handling is
        // skipped.
        if (!BeginAutoDrag()) HandleMouseButton(Message, mbLeft, true, false);
        break;
    case WM_LBUTTONDBLCLK:
        if (!BeginAutoDrag()) HandleMouseButton(Message, mbLeft, true, true);
        break;
    case WM_LBUTTONUP: HandleMouseButton(Message, mbLeft, false, false); break;
    case WM_RBUTTONDOWN: HandleMouseButton(Message, mbRight, true, false); break;
    case WM_RBUTTONDBLCLK: HandleMouseButton(Message, mbRight, true, true); break;
    case WM_RBUTTONUP: HandleMouseButton(Message, mbRight, false, false); break;
    case WM_MBUTTONDOWN: HandleMouseButton(Message, mbMiddle, true, false); break;
    case WM_MBUTTONDBLCLK: HandleMouseButton(Message, mbMiddle, true, true); break;
    case WM_MBUTTONUP: HandleMouseButton(Message, mbMiddle, false, false); break;
    case WM_MOUSEMOVE: MouseMove(MouseShiftState(Message.WParam), Message.XPos(), Message.YPos()); break;
    case WM_MOUSEWHEEL: {
        // The wheel delta is the signed high word of WPARAM. A wheel the control does not handle
        // goes to its parent.
        const int delta = static_cast<std::int16_t>(HIWORD(Message.WParam));
        const TPoint pos{Message.XPos(), Message.YPos()};
        if (DoMouseWheel(MouseShiftState(LOWORD(Message.WParam)), delta, pos)) Message.Result = 1;
        else if (parent_) Message.Result = parent_->Perform(Message.Msg, Message.WParam, Message.LParam);
        break;
    }
    case WM_CONTEXTMENU:
        if (popupMenu_ && popupMenu_->AutoPopup) {
            int x = Message.XPos(), y = Message.YPos();
            // Position (-1,-1) carries no mouse point, so the menu opens at the control's top-left
            // corner on screen.
            if (x == -1 && y == -1) {
                const TPoint p = ClientToScreen({0, 0});
                x = p.X;
                y = p.Y;
            }
            popupMenu_->SetPopupComponent(this);
            popupMenu_->Popup(x, y);
            Message.Result = 1;
        } else if (parent_) {
            Message.Result = parent_->Perform(Message.Msg, Message.WParam, Message.LParam);
        }
        break;
    case CM_MOUSEENTER: MouseEnter(); break;
    case CM_MOUSELEAVE: MouseLeave(); break;
    case CM_TEXTCHANGED: TextChanged(); break;
    case CM_FONTCHANGED: FontChanged(); break;
    case CM_COLORCHANGED: ColorChanged(); break;
    case CM_ENABLEDCHANGED: EnabledChanged(); break;
    case CM_VISIBLECHANGED: VisibleChanged(); break;
    case CM_PARENTCOLORCHANGED: ParentColorChanged(); break;
    case CM_PARENTFONTCHANGED: ParentFontChanged(); break;
    case CM_HINTSHOW:
        // LParam points to the THintInfo; a zero LParam gives a Result of 0.
        Message.Result = Message.LParam ? HintShow(*reinterpret_cast<THintInfo*>(Message.LParam)) : 0;
        break;
    case CM_DRAG: Vcl::Detail::DragMessage(this, Message); break;
    case CM_ACTIONEXECUTE: Message.Result = ExecuteAction(reinterpret_cast<TObject*>(Message.LParam)) ? 1 : 0; break;
    case WM_ERASEBKGND: EraseBackground(Message); break;
    case WM_PAINT: PaintMessage(Message); break;
    case WM_SIZE: Resize(); break;
    default: DefaultHandler(Message); break;
    }
}

void TControl::DefaultHandler(TMessage&) {}

bool TControl::ExecuteAction(TObject*) { return false; }

void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    return handled;
}
void TControl::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::Resize() {
    if (OnResize) OnResize(this);
}
void TControl::TextChanged() { Invalidate(); }
void TControl::FontChanged() {
    W(handleWidget_)->setFont(GraphicsQt::ToQFont(*font_));
    Invalidate();
}
void TControl::ColorChanged() { Invalidate(); }
void TControl::EnabledChanged() { Invalidate(); }
void TControl::VisibleChanged() {}

LRESULT TControl::HintShow(THintInfo&) { return 0; }

void TControl::PaintMessage(TMessage& Message) {
    // Without a painter the platform paints the window now, which comes back with one.
    if (!Message.WParam) Repaint();
}

void TControl::EraseBackground(TMessage&) {}

void ControlAccess::WindowGeometryChanged(TControl* c) {
    // A top-level window the window manager moved or sized: the form reads its new bounds.
    if (auto* form = dynamic_cast<TCustomForm*>(c)) form->WindowGeometryChanged();
}

// ---- TWinControl ---------------------------------------------------------------------------------------------
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    // Messages sent to the registered handle go through WindowProc, just as they do with Perform.
    handle_ = Vcl::Detail::RegisterWindow([this](TMessage& m) {
        if (WindowProc) WindowProc(m);
        else WndProc(m);
    });
}

TWinControl::~TWinControl() {
    // The handle is unregistered first, so nothing can send to it during teardown.
    Vcl::Detail::UnregisterWindow(handle_);
    handle_ = nullptr;
    // While the children go, Qt moves the focus and the mouse among windows that are about to go
    // too: none of that may reach a control any more.
    std::function<void(TWinControl*)> detach = [&](TWinControl* parent) {
        W(parent->handleWidget_)->Detach();
        for (TControl* c : parent->controls_) {
            if (auto* w = dynamic_cast<TWinControl*>(c)) detach(w);
            else W(c->handleWidget_)->Detach();
        }
    };
    detach(this);
    // Children go with their parent, last first.
    while (!controls_.empty()) delete controls_.back();
}

void TWinControl::InsertControl(TControl* AControl) { controls_.push_back(AControl); }

void TWinControl::RemoveControl(TControl* AControl) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), AControl), controls_.end());
    // An aligned child leaving redoes the layout, unless the parent is being destroyed.
    if (AControl->align_ != alNone && !HasState(csDestroying)) Realign();
}

bool TWinControl::ContainsControl(const TControl* Control) const {
    // Walks up the parent chain; the control itself counts as contained.
    for (; Control; Control = Control->Parent()) {
        if (Control == this) return true;
    }
    return false;
}

void TWinControl::Broadcast(TMessage& Message) {
    // The list is copied because handlers may add or remove children. Each child gets its own copy
    // of the message, and the first nonzero Result ends the broadcast.
    const std::vector<TControl*> list = controls_;
    for (TControl* c : list) {
        TMessage m = Message;
        if (c->WindowProc) c->WindowProc(m);
        else c->WndProc(m);
        if (m.Result != 0) {
            Message.Result = m.Result;
            return;
        }
    }
}

void TWinControl::SetTabStop(bool Value) {
    tabStop_ = Value;
    auto* widget = W(handleWidget_);
    // Qt hands a window's policy on to the editor that takes its focus (its focus proxy): only the Tab
    // part changes, so a click still focuses that editor.
    const QWidget* taker = widget;
    while (taker->focusProxy()) taker = taker->focusProxy();
    const Qt::FocusPolicy policy = taker->focusPolicy();
    // For example, StrongFocus (Tab and Click) with Value false becomes ClickFocus.
    widget->setFocusPolicy(Qt::FocusPolicy(Value ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
}

// The position among windowed siblings in controls_, where graphic controls do not count. In
// [label, edit1, label, edit2], edit2 has order 1.
int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    int order = 0;
    for (TControl* c : Parent()->controls_) {
        if (c == this) return order;
        if (dynamic_cast<TWinControl*>(c)) ++order;
    }
    return -1;
}

void TWinControl::SetTabOrder(int Value) {
    TWinControl* parent = Parent();
    if (!parent) return;
    std::vector<TWinControl*> wins;
    for (TControl* c : parent->controls_) {
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w != this) wins.push_back(w);
    }
    // Value is clamped to the number of windowed siblings. With siblings [a, b], Value 0 gives
    // [this, a, b] and Value 99 gives [a, b, this].
    Value = std::clamp(Value, 0, static_cast<int>(wins.size()));
    wins.insert(wins.begin() + Value, this);
    // Qt's tab chain is set pairwise, each window followed by the next.
    for (std::size_t i = 1; i < wins.size(); ++i)
        QWidget::setTabOrder(W(wins[i - 1]->handleWidget_), W(wins[i]->handleWidget_));
    // Keep the child list in the same order for TabOrder's answer; graphic controls keep their places.
    std::vector<TControl*> reordered;
    std::size_t next = 0;
    for (TControl* c : parent->controls_) {
        // Windowed slots are refilled in the new order while graphic controls keep their places.
        if (dynamic_cast<TWinControl*>(c)) reordered.push_back(wins[next++]);
        else reordered.push_back(c);
    }
    parent->controls_ = reordered;
}

void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this)) {
        // The form records the new active control before Qt moves the focus.
        if (form != this) form->SetActiveControl(this);
    }
    W(handleWidget_)->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return W(handleWidget_)->hasFocus(); }

bool TWinControl::CanFocus() const {
    // Every ancestor must be visible and enabled, and the control must sit on a visible form.
    for (const TControl* c = this; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled()) return false;
    }
    const TCustomForm* form = GetParentForm(this);
    return form && form->Visible();
}

void TWinControl::Realign() {
    // While alignDisabled_ is above zero the request is only remembered. aligning_ blocks nested
    // calls made by the children's SetBounds, and it is reset even when AlignControls throws.
    if (alignDisabled_ > 0) {
        alignPending_ = true;
        return;
    }
    if (aligning_) return;
    aligning_ = true;
    try {
        TRect r = ClientRect();
        AlignControls(nullptr, r);
    } catch (...) {
        aligning_ = false;
        throw;
    }
    aligning_ = false;
}

void TWinControl::EnableAlign() {
    // Only the call that brings the count back to zero runs the remembered realign.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) {
        alignPending_ = false;
        Realign();
    }
}

// By default the whole client area is available; TPageControl narrows it to its page area.
void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
    AdjustClientRect(Rect);
    // Each side takes a strip of Rect in turn. For a client area of (0,0,200,100): a top control
    // 20 high gets (0,0,200,20), a left control 50 wide then gets (0,20,50,100), and alClient gets
    // (50,20,200,100). Every alClient control gets the same remaining rectangle.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : controls_) {
            if (c->Align() == align && c->Visible()) list.push_back(c);
        }
        // Within one side, controls keep the order of their current positions.
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            switch (align) {
            case alTop: return a->Top() < b->Top();
            // Bottom and right controls sort by their far edge, descending, so the outermost stays
            // outermost.
            case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft: return a->Left() < b->Left();
            case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
            default: return false;
            }
        });
        for (TControl* c : list) {
            const int w = c->Width(), h = c->Height();
            switch (align) {
            case alTop:
                c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), h);
                Rect.Top += h;
                break;
            case alBottom:
                c->SetBounds(Rect.Left, Rect.Bottom - h, Rect.Width(), h);
                Rect.Bottom -= h;
                break;
            case alLeft:
                c->SetBounds(Rect.Left, Rect.Top, w, Rect.Height());
                Rect.Left += w;
                break;
            case alRight:
                c->SetBounds(Rect.Right - w, Rect.Top, w, Rect.Height());
                Rect.Right -= w;
                break;
            case alClient: c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()); break;
            default: break;
            }
        }
    }
}

void TWinControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (DoKeyDown(Message)) return;
        if (Message.CharCode() == VK_RETURN || Message.CharCode() == VK_ESCAPE) {
            // Return and Escape the control leaves alone go to the form's default and cancel buttons.
            if (TCustomForm* form = GetParentForm(this); form && form != this)
                form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam);
        }
        // Keys are never passed to the base class.
        return;
    case WM_CHAR: DoKeyPress(Message); return;
    case WM_KEYUP:
    case WM_SYSKEYUP: DoKeyUp(Message); return;
    case WM_SETFOCUS:
        // The form remembers which of its controls has the focus.
        if (TCustomForm* form = GetParentForm(this); form && form != this) form->activeControl_ = this;
        TControl::WndProc(Message);
        return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case WM_SIZE:
        // Children are placed before Resize, so OnResize sees them in position.
        Realign();
        TControl::WndProc(Message);
        return;
    case CM_ACTIONEXECUTE:
        // The first control of the window that carries the action out ends the search.
        TControl::WndProc(Message);
        for (std::size_t i = 0; !Message.Result && i < controls_.size(); ++i)
            Message.Result = controls_[i]->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
    default: TControl::WndProc(Message); return;
    }
}

bool TWinControl::DoKeyDown(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    // With KeyPreview set, the form sees the key first and can take it.
    if (form && form != this && form->KeyPreview() && form->DoKeyDown(Message)) return true;
    Word key = Message.CharCode();
    KeyDown(key, KeyShiftState());
    // The possibly changed key is written back so later handlers see it. A key set to 0 counts as
    // handled.
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message)) return true;
    if (Message.WParam == 0) return true;
    AnsiString key;
    // The code point is encoded as UTF-8 for KeyPress, then the first code point is decoded back.
    // A handler that empties Key makes WParam 0, and the press counts as handled.
    TextEncoding::AppendUtf8(key, static_cast<char32_t>(Message.WParam));
    KeyPress(key);
    std::size_t first = 0;
    Message.WParam = key.empty() ? 0 : TextEncoding::NextCodePoint(key, first);
    return Message.WParam == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message)) return true;
    Word key = Message.CharCode();
    KeyUp(key, KeyShiftState());
    Message.WParam = key;
    return key == 0;
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyPress(AnsiString& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::EraseBackground(TMessage& Message) {
    auto* painter = reinterpret_cast<QPainter*>(Message.WParam);
    // Erasing needs a painter, and is skipped for csOpaque controls and clNone. A Result of 1
    // marks the background as erased.
    if (!painter || ControlStyle.Contains(csOpaque) || Color() == clNone) return;
    painter->fillRect(W(handleWidget_)->rect(), GraphicsQt::ToQColor(Color()));
    Message.Result = 1;
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // Children with ParentFont set take the new font; ColorChanged does the same for color.
    TMessage m{CM_PARENTFONTCHANGED, 0, 0, 0};
    Broadcast(m);
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    TMessage m{CM_PARENTCOLORCHANGED, 0, 0, 0};
    Broadcast(m);
}

// ---- TCustomControl / TGraphicControl --------------------------------------------------------------------------
TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintMessage(TMessage& Message) {
    auto* painter = reinterpret_cast<QPainter*>(Message.WParam);
    // Without a painter, the base class repaints, and the paint comes back with a painter.
    if (!painter) {
        TWinControl::PaintMessage(Message);
        return;
    }
    // Paint draws on canvas_, which the scope sets up with this paint's painter.
    GraphicsQt::CanvasPaintScope scope(canvas_.get(), painter);
    Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintMessage(TMessage& Message) {
    auto* painter = reinterpret_cast<QPainter*>(Message.WParam);
    if (!painter) {
        TControl::PaintMessage(Message);
        return;
    }
    GraphicsQt::CanvasPaintScope scope(canvas_.get(), painter);
    Paint();
}

// ---- free functions -----------------------------------------------------------------------------------------------
TCustomForm* GetParentForm(const TControl* Control) {
    // The top of the parent chain, which is the form itself for a form. Null when the top is not a
    // form.
    const TControl* c = Control;
    while (c && c->Parent()) c = c->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

TControl* FindControlAtPos(const TPoint& ScreenPos) {
    // The widget under the screen point is mapped back to its control.
    QWidget* w = QApplication::widgetAt(ScreenPos.X, ScreenPos.Y);
    return Vcl::Detail::ControlOfWidget(w);
}
