// The class library's drag of one control onto another. It lives inside the program and follows the
// mouse that Qt grabs for the pressed widget: the control under the pointer is asked with CM_DRAG
// (enter, move, leave) whether it accepts, the cursor shows the answer, and the release drops.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPoint>

#include <cstdlib>

#include "Controls.h"
#include "Forms.h"
#include "VclPrivate.h"

// Lets the drag reach the steps a control keeps to itself and its kind.
struct ControlDragAccess {
    static void DragOver(TControl* c, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        c->DragOver(Source, X, Y, State, Accept);
    }
    static void DragDrop(TControl* c, TObject* Source, int X, int Y) { c->DragDrop(Source, X, Y); }
    static void DoEndDrag(TControl* c, TObject* Target, int X, int Y) { c->DoEndDrag(Target, X, Y); }
};

namespace {

// The state of the one drag the program can run at a time; a non-null source is what makes a drag
// active, and every other field is meaningful only while it is set.
struct DragState {
    TControl* source = nullptr;
    TDragObject* object = nullptr;
    bool ownObject = false;
    bool started = false; // the mouse has moved far enough
    // Pixels the pointer must move from start along either axis before the drag really starts.
    int threshold = 0;
    QPoint start;
    TControl* target = nullptr;
    // The answer the current target gave to the last dmDragMove; it picks the cursor and gates the
    // drop.
    bool accepted = false;
    TPoint targetPos; // the pointer in the target's client coordinates
    // Whether an override cursor has been pushed for this drag, so that it is restored exactly
    // once.
    bool cursorSet = false;
};

// A function-local static, so the drag functions and the TControl methods below all work on one
// shared instance.
DragState& State() {
    static DragState state;
    return state;
}

// The last global pointer position given to NoteMousePos; BeginDrag takes it as the drag's
// starting point.
QPoint& MousePos() {
    static QPoint pos;
    return pos;
}

// The Source the events see: the control itself for its own drag.
TObject* SourceOf(TDragObject* object) {
    if (auto* c = dynamic_cast<TDragControlObject*>(object)) return c->Control();
    return object;
}

// The record lives on the stack and its address rides in LPARAM, so it is valid only during
// Perform; the value returned is the message Result, which DragMessage sets to 1 or 0.
LRESULT Send(TControl* target, TDragMessage msg, const TPoint& pos, TDragObject* object) {
    TDragRec rec;
    rec.Pos = pos;
    rec.Source = object;
    rec.Target = target;
    return target->Perform(CM_DRAG, static_cast<WPARAM>(msg), reinterpret_cast<LPARAM>(&rec));
}

// The first call of a drag pushes an override cursor and later calls replace it, so each drag adds
// one entry to Qt's cursor stack for DragDone or ForgetDrag to pop.
void ShowCursor(TCursor cursor) {
    auto& s = State();
    const QCursor c(Vcl::Detail::CursorShape(cursor));
    if (s.cursorSet) {
        QApplication::changeOverrideCursor(c);
    } else {
        QApplication::setOverrideCursor(c);
        s.cursorSet = true;
    }
}

// The enabled control under a screen point, or none.
TControl* FindDragTarget(const QPoint& global) {
    TControl* c = FindControlAtPos({global.x(), global.y()});
    // A disabled control yields null, so it gets no drag messages and the cursor shows crNoDrop
    // over it.
    return c && c->Enabled() ? c : nullptr;
}

// When the control under the pointer changes, the old one gets dmDragLeave and then the new one
// gets dmDragEnter; whichever control is current then gets dmDragMove, whose answer is kept in
// accepted.
void DragTo(const QPoint& global) {
    auto& s = State();
    TControl* target = FindDragTarget(global);
    const auto clientPos = [&](TControl* c) { return c->ScreenToClient({global.x(), global.y()}); };
    if (target != s.target) {
        if (TControl* old = s.target) {
            // The state stops naming the old control before its leave handler runs.
            s.target = nullptr;
            Send(old, dmDragLeave, clientPos(old), s.object);
        }
        s.target = target;
        if (target) Send(target, dmDragEnter, clientPos(target), s.object);
    }
    // With no target there is no one to accept, which gives crNoDrop.
    s.accepted = false;
    if (s.target) {
        s.targetPos = clientPos(s.target);
        s.accepted = Send(s.target, dmDragMove, s.targetPos, s.object) != 0;
    }
    // A handler may have ended the drag, so the source is checked again and no cursor is pushed
    // for a drag that is already over.
    if (State().source) ShowCursor(s.accepted ? s.source->DragCursor() : crNoDrop);
}

void DragDone(bool drop) {
    // The state is copied by value and then reset, so the copy carries the object, target and
    // position through the notifications.
    DragState s = State();
    if (!s.source) return;
    State() = DragState();
    if (s.cursorSet) QApplication::restoreOverrideCursor();
    // The drag is over before anyone hears of it, so the handlers may start the next one.
    TControl* target = s.target;
    bool accepted = false;
    if (target) {
        // The target says a last time whether it takes the drop.
        const bool takes = Send(target, dmDragLeave, s.targetPos, s.object) != 0;
        // A drop needs a release rather than Escape, an accepting last move and an accepting final
        // leave; Escape gives DoEndDrag a null target at 0,0.
        accepted = drop && s.accepted && takes;
        if (accepted) Send(target, dmDragDrop, s.targetPos, s.object);
    }
    // The drag object is freed only if the drag created it, and only after DoEndDrag, even if that
    // call throws; an object supplied by OnStartDrag is not deleted here.
    ScopeExit free([&s] {
        if (s.ownObject) delete s.object;
    });
    ControlDragAccess::DoEndDrag(s.source, accepted ? target : nullptr, accepted ? s.targetPos.X : 0,
                                 accepted ? s.targetPos.Y : 0);
}

} // namespace

namespace Vcl::Detail {

void NoteMousePos(const QPoint& global) { MousePos() = global; }

bool DragActive() { return State().source != nullptr; }

// While a drag runs, every mouse event is swallowed and true is returned; with no drag, false lets
// normal handling go on.
bool DragMouse(QEvent::Type type, Qt::MouseButton button, const QPoint& global) {
    auto& s = State();
    if (!s.source) return false;
    switch (type) {
    case QEvent::MouseMove:
        // With threshold 4 and start (100,100), a move to (103,102) is swallowed without starting
        // the drag, while a move to (104,100) starts it.
        if (!s.started && std::abs(global.x() - s.start.x()) < s.threshold &&
            std::abs(global.y() - s.start.y()) < s.threshold)
            return true;
        s.started = true;
        DragTo(global);
        return true;
    case QEvent::MouseButtonRelease:
        // Releasing any other button ends nothing.
        if (button != Qt::LeftButton) return true;
        // A drag that never passed the threshold has no target, so DragDone reports no drop.
        if (s.started) DragTo(global);
        DragDone(true);
        return true;
    default: return true;
    }
}

bool DragKey(int qtKey) {
    // Escape is the only key that cancels; any other key returns false and goes on as usual.
    if (!DragActive() || qtKey != Qt::Key_Escape) return false;
    DragDone(false);
    return true;
}

// The default handling of CM_DRAG turns the record back into calls to DragOver and DragDrop,
// passing the control itself as Source for its own drag.
void DragMessage(TControl* control, TMessage& message) {
    auto* rec = reinterpret_cast<TDragRec*>(message.LParam);
    switch (static_cast<TDragMessage>(message.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        if (!rec) return;
        bool accept = true;
        const auto state = message.WParam == dmDragEnter   ? dsDragEnter
                           : message.WParam == dmDragLeave ? dsDragLeave
                                                           : dsDragMove;
        ControlDragAccess::DragOver(control, SourceOf(rec->Source), rec->Pos.X, rec->Pos.Y, state, accept);
        // This Result is what Send returns to DragTo and DragDone.
        message.Result = accept ? 1 : 0;
        break;
    }
    case dmDragDrop:
        if (rec) ControlDragAccess::DragDrop(control, SourceOf(rec->Source), rec->Pos.X, rec->Pos.Y);
        break;
    default: break;
    }
}

// A source resets the whole drag without any leave or DoEndDrag; a target is only dropped, so no
// leave is sent to it later.
void ForgetDrag(const TControl* control) {
    auto& s = State();
    if (s.source == control) {
        if (s.cursorSet) QApplication::restoreOverrideCursor();
        if (s.ownObject) delete s.object;
        s = DragState();
    } else if (s.target == control) {
        s.target = nullptr;
        s.accepted = false;
    }
}

} // namespace Vcl::Detail

// ---- the control's side -----------------------------------------------------------------------------------
void TControl::BeginDrag(bool Immediate, int Threshold) {
    auto& s = State();
    // A second drag cannot start while any drag is running.
    if (s.source) return;
    TDragObject* object = nullptr;
    DoStartDrag(object);
    s = DragState();
    s.source = this;
    // Without an object from OnStartDrag, the drag makes its own TDragControlObject and takes
    // ownership of it.
    s.ownObject = object == nullptr;
    s.object = object ? object : new TDragControlObject(this);
    // A negative Threshold means Qt's start-drag distance.
    s.threshold = Threshold >= 0 ? Threshold : QApplication::startDragDistance();
    s.start = MousePos();
    // An immediate drag skips the threshold and finds its target at once.
    if (Immediate) {
        s.started = true;
        DragTo(MousePos());
    }
}

void TControl::EndDrag(bool Drop) {
    if (State().source == this) DragDone(Drop);
}

bool TControl::Dragging() const { return State().source == this; }

bool TControl::BeginAutoDrag() {
    // An automatic drag starts only in dmAutomatic and dkDrag modes and only when this control is
    // not already dragging.
    if (dragMode_ != dmAutomatic || dragKind_ != dkDrag || Dragging()) return false;
    BeginDrag(true);
    return true;
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
    if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // A control without OnDragOver refuses every drag; with one, the handler starts from true and
    // may clear it.
    Accept = false;
    if (!OnDragOver) return;
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}
