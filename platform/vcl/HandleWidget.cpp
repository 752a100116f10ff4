// The Qt side of the controls: each control's window is a THandleWidget, and Qt's events become the
// class library's messages here and nowhere else; everything after that is the control's WndProc.
#include "HandleWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>

#include "Controls.h"
#include "VclPrivate.h"

namespace {

// The control the pointer is over. SetMouseControl changes it and sends CM_MOUSELEAVE and
// CM_MOUSEENTER; ForgetMouseControl clears it without either.
TControl* mouseControl = nullptr;
// Modifiers and buttons of the latest mouse, wheel or key event translated here, stored by
// SetInputState for CurrentModifiers and CurrentButtons.
Qt::KeyboardModifiers inputModifiers;
Qt::MouseButtons inputButtons;

// Several of the library's cursors share one Qt shape, such as crHourGlass and crSQLWait both
// waiting. Every cursor not listed becomes the arrow, crDefault included.
Qt::CursorShape QtCursor(TCursor cursor) {
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// The character of a key press as the platform delivers it with WM_CHAR: Ctrl+letter and Ctrl+[ \ ]
// are control codes, otherwise the typed text.
std::u32string TypedCharacters(const QKeyEvent* e) {
    const auto mods = e->modifiers();
    const int key = e->key();
    // Ctrl without Alt gives control codes: Ctrl+A is 1, Ctrl+C is 3, Ctrl+Z is 26, and any other
    // Ctrl chord types nothing. Ctrl and Alt held together, as AltGr gives, fall through to the
    // typed text.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::u32string(1, char32_t(key - Qt::Key_A + 1));
        if (key == Qt::Key_BracketLeft) return U"\x1b";
        if (key == Qt::Key_Backslash) return U"\x1c";
        if (key == Qt::Key_BracketRight) return U"\x1d";
        return {};
    }
    // Alt alone types no character; TranslateKey still sends its key-down as WM_SYSKEYDOWN.
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) return {};
    // These keys give their control character whatever text Qt reports, so Backspace is 8 and both
    // Enter keys are 13.
    switch (key) {
    case Qt::Key_Backspace: return U"\b";
    case Qt::Key_Return:
    case Qt::Key_Enter: return U"\r";
    case Qt::Key_Escape: return U"\x1b";
    case Qt::Key_Tab: return U"\t";
    default: break;
    }
    std::u32string out;
    // The rest of the text loses control characters and DEL, so a key with no printable text sends
    // no WM_CHAR.
    for (char32_t c : e->text().toUcs4()) {
        if (c >= 0x20 && c != 0x7F) out += c;
    }
    return out;
}

// Qt's key to the platform's virtual key (0 when there is none).
Word VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Letters map to upper-case codes whatever the shift state, so 'a' and 'A' are both 'A'.
    // Keypad digits map to the numpad keys (keypad 7 is VK_NUMPAD0 + 7), other digits to '0' to
    // '9', and F5 is VK_F1 + 4.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<Word>(keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Punctuation depends on KeypadModifier: the keypad's operators get their own virtual keys,
    // and the main keyboard's get the codes below.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0xBB;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0xBB;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0xBF;
    case Qt::Key_Comma: return keypad ? VK_DECIMAL : 0xBC;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : 0xBE;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    // The German layout's own keys.
    case Qt::Key_Udiaeresis: return 0xBA;
    case Qt::Key_Odiaeresis: return 0xC0;
    case Qt::Key_Adiaeresis: return 0xDE;
    case Qt::Key_ssharp: return 0xDB;
    case Qt::Key_NumberSign: return 0xBF;
    case Qt::Key_Less:
    case Qt::Key_Greater: return 0xE2;
    default: return 0;
    }
}

// Sends CM_MOUSELEAVE to the old control before CM_MOUSEENTER to the new one; nothing happens when
// the control is already current.
void SetMouseControl(TControl* control) {
    if (control == mouseControl) return;
    TControl* old = mouseControl;
    mouseControl = control;
    if (old) old->Perform(CM_MOUSELEAVE);
    // The leave handler may itself change mouseControl, so the new control is entered only if it
    // is still current, and listeners hear whatever is current afterwards.
    if (control && control == mouseControl) control->Perform(CM_MOUSEENTER);
    Vcl::Detail::MouseControlChanged(mouseControl);
}

} // namespace

namespace Vcl::Detail {

// Null for a null control; otherwise the widget that ControlAccess keeps for it.
QWidget* HandleWidget(const TControl* control) {
    return control ? static_cast<QWidget*>(ControlAccess::Widget(control)) : nullptr;
}

Qt::CursorShape CursorShape(TCursor cursor) { return QtCursor(cursor); }

// Walks from the widget up through its parents to the nearest THandleWidget that still has a
// control, so a Qt child inside a control, such as a scroll bar, finds that control. Returns null
// when there is none.
TControl* ControlOfWidget(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        if (auto* h = dynamic_cast<const THandleWidget*>(widget)) {
            if (h->Control()) return h->Control();
        }
    }
    return nullptr;
}

void SetInputState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    inputModifiers = modifiers;
    inputButtons = buttons;
}
Qt::KeyboardModifiers CurrentModifiers() { return inputModifiers; }
Qt::MouseButtons CurrentButtons() { return inputButtons; }

THandleWidget::THandleWidget(TControl* control, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), control_(control) {
    // Mouse tracking makes Qt deliver moves with no button held, which the hover hit test and
    // cursor in TranslateMouse need. NoFocus keeps Qt's own click and tab handling from giving
    // this widget the focus.
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

THandleWidget::~THandleWidget() = default;

// Passes a message to the control's Perform inside Guarded. The result stays 0 when there is no
// control or when the lambda does not run, and control_ is read once so the lambda uses the
// pointer that was checked.
LRESULT THandleWidget::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    TControl* control = control_;
    if (!control) return 0;
    Guarded(control, [&] { result = control->Perform(msg, wParam, lParam); });
    return result;
}

bool THandleWidget::TranslateMouse(QEvent* e) {
    // WM_MOUSEWHEEL carries the key state in wParam's low word and the vertical angle in its high
    // word (120 for a usual notch). Its lParam holds the screen position, not the widget-local one
    // that the button messages use.
    if (e->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(e);
        SetInputState(we->modifiers(), we->buttons());
        const QPoint global = we->globalPosition().toPoint();
        WPARAM keys = 0;
        if (we->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
        if (we->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
        if (we->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
        if (we->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
        const int delta = we->angleDelta().y();
        Send(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(keys), delta), MAKELPARAM(global.x(), global.y()));
        return true;
    }
    auto* me = static_cast<QMouseEvent*>(e);
    Qt::MouseButtons buttons = me->buttons();
    SetInputState(me->modifiers(), buttons);
    const QPoint global = me->globalPosition().toPoint();
    // A handler run by the messages below may destroy this widget; each later check of self stops
    // work on a freed widget.
    QPointer<THandleWidget> self(this);
    NoteMousePos(global);
    // While a control is dragged the mouse belongs to the drag.
    if (DragActive() && DragMouse(e->type(), me->button(), global)) return true;
    // While the control is moved or sized the mouse belongs to that, not to the control.
    if (SizeMoveActive(control_)) {
        if (e->type() == QEvent::MouseMove) SizeMoveTo(control_, global);
        else if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton)
            EndSizeMove(control_, global);
        return true;
    }
    // The control's hit test decides whether a press or a move is its client's or its frame's.
    LRESULT hit = HTCLIENT;
    const bool hover = e->type() == QEvent::MouseMove && buttons == Qt::NoButton;
    const bool press = e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton;
    // Only moves with no button held and left presses are hit-tested; all other events keep hit at
    // HTCLIENT and go to the client. A hover sets the cursor for the part under the pointer, and a
    // left press on a size or move part starts sizing or moving instead of reaching the control as
    // WM_LBUTTONDOWN.
    if (control_ && (hover || press)) {
        hit = Send(WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y()));
        if (!self) return true;
        if (hover) {
            SetHitCursor(hit);
            if (!self) return true;
        } else if (IsSizeMoveHit(hit)) {
            Vcl::Detail::MouseButtonActivity();
            BeginSizeMove(control_, hit, global);
            return true;
        }
    }
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (me->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (me->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    const QPoint p = me->position().toPoint();
    const LPARAM pos = MAKELPARAM(p.x(), p.y());
    UINT msg = 0;
    const auto button = me->button();
    switch (e->type()) {
    case QEvent::MouseMove:
        // The control becomes the mouse control only when the point is inside the widget and no
        // widget grabs the mouse, so dragging out of a pressed control does not move enter and
        // leave.
        if (control_ && control_ != mouseControl && rect().contains(p) && !QWidget::mouseGrabber())
            SetMouseControl(control_);
        if (control_) Vcl::Detail::MouseMovedOver(control_, p.x(), p.y());
        // A move over the caption or the border is no move over the client.
        if (!IsSizeMoveHit(hit)) msg = WM_MOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
        msg = button == Qt::LeftButton     ? WM_LBUTTONDOWN
              : button == Qt::RightButton  ? WM_RBUTTONDOWN
              : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                           : 0;
        break;
    case QEvent::MouseButtonDblClick:
        msg = button == Qt::LeftButton     ? WM_LBUTTONDBLCLK
              : button == Qt::RightButton  ? WM_RBUTTONDBLCLK
              : button == Qt::MiddleButton ? WM_MBUTTONDBLCLK
                                           : 0;
        break;
    case QEvent::MouseButtonRelease:
        msg = button == Qt::LeftButton     ? WM_LBUTTONUP
              : button == Qt::RightButton  ? WM_RBUTTONUP
              : button == Qt::MiddleButton ? WM_MBUTTONUP
                                           : 0;
        break;
    default: break;
    }
    if (msg) {
        // Presses, double clicks and releases count as button activity, and moves do not. A button
        // other than left, right or middle leaves msg at 0, so nothing is sent.
        if (e->type() != QEvent::MouseMove) Vcl::Detail::MouseButtonActivity();
        Send(msg, keys, pos);
    }
    // Every mouse event is consumed here, whether or not a message went out.
    return true;
}

void THandleWidget::SetHitCursor(LRESULT hit) {
    // WM_SETCURSOR gets the control's handle when it is a TWinControl (null otherwise), and lParam
    // holds the hit code in its low word and WM_MOUSEMOVE in its high word. A non-zero answer
    // means the control set the cursor itself.
    const HWND wnd = dynamic_cast<TWinControl*>(control_) ? static_cast<TWinControl*>(control_)->Handle() : nullptr;
    if (Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(static_cast<int>(hit), WM_MOUSEMOVE)) || !control_)
        return;
    // Border hits pick a resize shape: top-left and bottom-right share one diagonal, top-right and
    // bottom-left the other, left and right are horizontal, and the rest are vertical. The caption
    // keeps the control's own cursor.
    if (IsSizeMoveHit(hit) && hit != HTCAPTION) {
        const bool nwse = hit == HTTOPLEFT || hit == HTBOTTOMRIGHT, nesw = hit == HTTOPRIGHT || hit == HTBOTTOMLEFT;
        setCursor(nwse                                ? Qt::SizeFDiagCursor
                  : nesw                              ? Qt::SizeBDiagCursor
                  : (hit == HTLEFT || hit == HTRIGHT) ? Qt::SizeHorCursor
                                                      : Qt::SizeVerCursor);
        // hitCursor_ records that the widget shows a border shape, so the first hover back over
        // the client restores the control's cursor once. crDefault unsets it so the parent's
        // cursor shows.
        hitCursor_ = true;
    } else if (hitCursor_) {
        hitCursor_ = false;
        if (control_->Cursor() == crDefault) unsetCursor();
        else setCursor(QtCursor(control_->Cursor()));
    }
}

bool THandleWidget::TranslateKey(QKeyEvent* ke, bool TabsToControl) {
    const auto mods = ke->modifiers();
    // Key events carry no buttons, so the buttons come from the application's current state.
    SetInputState(mods, QApplication::mouseButtons());
    // Tab moves the focus through the form; the control sees no key unless it takes tabs.
    if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !TabsToControl)
        return false;
    // During a drag, DragKey may take a pressed key, which then reaches nothing else.
    if (ke->type() == QEvent::KeyPress && DragKey(ke->key())) return true;
    const Word vk = VirtualKeyFromQt(ke->key(), mods);
    // Alt without Ctrl sends the system key messages; Ctrl+Alt, as AltGr gives, sends the ordinary
    // ones.
    const bool alt = (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
    // Key data: repeat count, scan code (the keypad's decimal key has bit 6 of it), previous state.
    std::uint32_t data = 1;
    // The keypad's decimal key puts its scan code in bit 16 and up; other keys leave those bits 0.
    if ((mods & Qt::KeypadModifier) && vk == VK_DECIMAL) data |= 0x53u << 16;
    if (ke->type() == QEvent::KeyPress) {
        // Bit 30 marks a key that was already down, so an auto-repeated press has it and the first
        // press does not.
        if (ke->isAutoRepeat()) data |= 1u << 30;
        QPointer<THandleWidget> self(this);
        // A key with no virtual key (0) sends no key-down but can still type characters.
        if (vk) Send(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, static_cast<LPARAM>(data));
        // The character follows even when a key-down handler swallowed the key, as on the platform.
        for (char32_t c : TypedCharacters(ke)) {
            // A WM_CHAR handler may destroy the widget, so each character checks self first. Text
            // of several characters sends one WM_CHAR for each.
            if (!self) break;
            Send(WM_CHAR, c, static_cast<LPARAM>(data));
        }
    } else {
        // Qt pairs each auto-repeated press with a release. Dropping those releases gives a single
        // key-up, when the key is really let go.
        if (ke->isAutoRepeat()) return true;
        // A key-up sets bit 30 (the key was down) and bit 31 (it is being released).
        data |= (1u << 30) | (1u << 31);
        if (vk) Send(alt ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(data));
    }
    return true;
}

bool THandleWidget::event(QEvent* e) {
    // A widget with no control behaves as a plain QWidget.
    if (!control_) return QWidget::event(e);
    QPointer<THandleWidget> self(this);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // A disabled widget swallows mouse input rather than passing it to its parent.
        if (!isEnabled()) return true;
        return TranslateMouse(e);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Only a Tab that the control does not take returns false here; it goes on to
        // QWidget::event, which moves the focus.
        if (TranslateKey(static_cast<QKeyEvent*>(e))) return true;
        break;
    case QEvent::ShortcutOverride:
        // Keys reach the control first; menus' shortcuts come later.
        e->accept();
        return true;
    case QEvent::Enter: {
        // Where the pointer came in is where a hint for the control shows, also when an editor inside
        // the control takes the moves that follow.
        if (const auto* enter = dynamic_cast<const QEnterEvent*>(e)) {
            const QPoint at = enter->position().toPoint();
            Vcl::Detail::MouseMovedOver(control_, at.x(), at.y());
        }
        // MouseMovedOver may destroy the widget, so the control becomes the mouse control only if
        // the widget still exists.
        if (self) SetMouseControl(control_);
        return true;
    }
    case QEvent::Leave:
        // A late Leave from a widget whose control is no longer current clears nothing.
        if (mouseControl == control_) SetMouseControl(nullptr);
        return true;
    case QEvent::FocusIn: {
        // OnEnter/OnExit follow the focus between the controls of a form: a window that is activated
        // again gives the focus back to the control that had it, which enters no second time.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // The window's vclEntered property holds the control that last got CM_ENTER in that
        // window. again is true when focus returns to that same control through window activation.
        QWidget* window = this->window();
        const bool again = reason == Qt::ActiveWindowFocusReason &&
                           window->property("vclEntered").value<void*>() == static_cast<void*>(control_);
        // WM_SETFOCUS goes out on every focus-in. CM_ENTER goes out only on a real move of focus,
        // not on reactivation and not when the reason is a popup.
        Send(WM_SETFOCUS);
        if (self && !again && reason != Qt::PopupFocusReason) {
            window->setProperty("vclEntered", QVariant::fromValue(static_cast<void*>(control_)));
            Send(CM_ENTER);
        }
        if (self) update();
        return true;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Focus lost to window deactivation or to a popup sends no CM_EXIT and keeps vclEntered,
        // so coming back enters no second time. Any other loss clears vclEntered if it names this
        // control and sends CM_EXIT before WM_KILLFOCUS.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QWidget* window = this->window();
            if (window->property("vclEntered").value<void*>() == static_cast<void*>(control_))
                window->setProperty("vclEntered", QVariant());
            Send(CM_EXIT);
        }
        if (self) Send(WM_KILLFOCUS);
        if (self) update();
        return true;
    }
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        const LRESULT handled = Send(WM_CONTEXTMENU, 0, MAKELPARAM(ce->globalPos().x(), ce->globalPos().y()));
        // A zero result means the control handled no menu; ignoring the event lets Qt offer it to
        // the parent widget.
        if (!handled) ce->ignore();
        return true;
    }
    case QEvent::Close:
        // The window manager's close box asks the form; the form hides or frees itself.
        e->ignore();
        // The event stays ignored, so Qt does not close the window; WM_CLOSE's handler decides.
        Send(WM_CLOSE);
        return true;
    case QEvent::WindowActivate: Send(WM_ACTIVATE, WA_ACTIVE); return true;
    case QEvent::WindowDeactivate: Send(WM_ACTIVATE, WA_INACTIVE); return true;
    case QEvent::Resize:
    case QEvent::Move:
        // Our own geometry changes send WM_SIZE/WM_MOVE themselves. The window manager's are news,
        // and so is a size a shown window was given past its form (by Qt, or where no window manager
        // runs): the form takes it, and its aligned controls follow.
        if (isWindow() && (e->spontaneous() || (e->type() == QEvent::Resize && isVisible() && control_ &&
                                                static_cast<QResizeEvent*>(e)->size() !=
                                                    QSize(control_->ClientWidth(), control_->ClientHeight())))) {
            // control_ is copied before the call, and afterwards the event still goes on to
            // QWidget::event.
            TControl* control = control_;
            Guarded(control, [&] { ControlAccess::WindowGeometryChanged(control); });
        }
        break;
    case QEvent::ThemeChange:
        // The desktop's fonts may have changed.
        Send(CM_SYSFONTCHANGED);
        break;
    case QEvent::ToolTip:
        // Hints are the application's (THintInfo, CM_HINTSHOW), not Qt's tool tips.
        return true;
    default: break;
    }
    return QWidget::event(e);
}

void THandleWidget::paintEvent(QPaintEvent*) {
    if (!control_) return;
    QPainter painter(this);
    // The painter is handed to the control as the device context in wParam and lives until both
    // messages are done. The background is erased first, then painted over unless the erase
    // destroyed the widget.
    const WPARAM dc = reinterpret_cast<WPARAM>(&painter);
    QPointer<THandleWidget> self(this);
    Send(WM_ERASEBKGND, dc);
    if (self) Send(WM_PAINT, dc);
}

// Clears the mouse control only when it is this control, sending no CM_MOUSELEAVE, and tells
// listeners that there is none.
void ForgetMouseControl(const TControl* control) {
    if (mouseControl != control) return;
    mouseControl = nullptr;
    MouseControlChanged(nullptr);
}

} // namespace Vcl::Detail

// The current mouse control, null when the pointer is over none.
TControl* MouseControl() { return mouseControl; }
