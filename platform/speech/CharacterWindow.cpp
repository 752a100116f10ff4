/*
 * Draws the character and its balloon as windows over the desktop and keeps them stacked
 * correctly. Each DesktopWindow joins one process-wide StackingRule, which watches show and hide
 * events of all top-level windows. Once those events have run, the rule drops the character below
 * the program's visible modal dialogs and popup menus, or gives it stay-on-top back. All drawing
 * goes through the subclass's Render, both on screen and, when no compositor runs, into an image
 * whose alpha becomes the window mask. CharacterWindow paints a package picture with a scaled
 * mouth laid over it and can be dragged; BalloonWindow sizes, pages, places and draws the text
 * bubble.
 */
#include "CharacterWindow.h"

#include <QApplication>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <string>

#ifdef ZB_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace Agent::Detail {
namespace {

// Tool, together with WA_ShowWithoutActivating and WindowDoesNotAcceptFocus, keeps the character
// from taking focus away from the program's own windows.
constexpr Qt::WindowFlags kFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

// Balloon text wraps at this width in pixels. The balloon grows to at most kBalloonMaxLines lines;
// Pages splits longer text, and Render ends it in an ellipsis.
constexpr int kBalloonMaxTextWidth = 230;
constexpr int kBalloonMaxLines = 8;
// kPadding is the gap between the balloon's border and its text; kTail is the strip above or below
// the box that is kept free for the tail.
constexpr int kPadding = 8;
constexpr int kTail = 14;

// Qt's platform without a real display; several steps below skip work or give a different answer
// on it.
bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// Offscreen windows cannot be raised, and say so each time.
void RaiseWindow(QWidget* w) {
    if (!Offscreen()) w->raise();
}

// ---- compositor ----------------------------------------------------------------------------------------------
CompositorQuery& Query() {
    // One query for the whole process; it stays empty until SetCompositorQuery sets it, so
    // CompositorRuns asks the desktop by default.
    static CompositorQuery query;
    return query;
}

// X11 names the compositing manager of screen n as the owner of the selection _NET_WM_CM_Sn.
bool X11CompositorRuns() {
#ifdef ZB_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    int screen = 0;
    // DISPLAY "host:0.1" gives colon 4 and dot 6, so screen 1; ":0" has no dot and keeps screen 0.
    // The search starts at the colon so that a dot in the host name is not taken.
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string d = display;
        const auto colon = d.rfind(':');
        const auto dot = d.find('.', colon == std::string::npos ? 0 : colon);
        if (dot != std::string::npos) screen = std::atoi(d.c_str() + dot + 1);
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // only_if_exists = 1: when no client has made the atom, the reply says XCB_NONE instead of
    // creating it, and no compositor can own it.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    bool runs = false;
    if (atom->atom != XCB_NONE) {
        if (xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr)) {
            // An owner of the selection means a compositing manager has claimed this screen. xcb
            // replies are malloc'd, hence std::free.
            runs = owner->owner != XCB_NONE;
            std::free(owner);
        }
    }
    std::free(atom);
    return runs;
#else
    // Without XCB support, X11 counts as uncomposited, so windows get shapes.
    return false;
#endif
}

// ---- stacking --------------------------------------------------------------------------------------------------
// Watches the program's top-level windows come and go. While one of its modal dialogs or menus shows,
// the character's windows give up staying on top and the dialogs and menus are raised over them.
class StackingRule : public QObject {
public:
    // Never destroyed: a character window may still go after the program's static objects have.
    static StackingRule& Get() {
        static StackingRule* rule = new StackingRule;
        return *rule;
    }
    void Add(DesktopWindow* w) {
        // The application-wide filter is there only while at least one character window exists and
        // a QCoreApplication does; Remove takes it away with the last window.
        if (windows_.empty() && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
        windows_.push_back(w);
        // A window made while stepped down starts without stay-on-top, like the others.
        SetOnTop(w, !down_);
        Schedule();
    }
    void Remove(DesktopWindow* w) {
        windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
        if (windows_.empty() && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }
    bool SteppedDown() const { return down_; }
    void Raise(DesktopWindow* w) {
        // While stepped down, raising the character would cover the dialog, so the covering
        // windows are raised over it instead.
        if (down_) RaiseCovering();
        else RaiseWindow(w);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Any top-level widget of the program being shown or hidden triggers a new evaluation.
        // Returning false leaves the event for its receiver.
        if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && o->isWidgetType() &&
            static_cast<QWidget*>(o)->isWindow())
            Schedule();
        return false;
    }

private:
    bool Mine(const QWidget* w) const { return std::find(windows_.begin(), windows_.end(), w) != windows_.end(); }

    // The program's modal dialogs first, then its open menus, which lie above them.
    std::vector<QWidget*> Covering() const {
        std::vector<QWidget*> dialogs, menus;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Hidden windows and the character's own windows never count as covering.
            if (!w->isVisible() || Mine(w)) continue;
            // A popup counts whether or not it is modal; other windows count only when modal.
            if (w->windowType() == Qt::Popup) menus.push_back(w);
            else if (w->isModal()) dialogs.push_back(w);
        }
        // Menus go last so that RaiseCovering, which raises in order, leaves them above the
        // dialogs.
        dialogs.insert(dialogs.end(), menus.begin(), menus.end());
        return dialogs;
    }

    void RaiseCovering() {
        for (QWidget* w : Covering()) RaiseWindow(w);
    }

    static void SetOnTop(QWidget* w, bool onTop) {
        const Qt::WindowFlags flags = w->windowFlags();
        const Qt::WindowFlags wanted = onTop ? flags | Qt::WindowStaysOnTopHint : flags & ~Qt::WindowStaysOnTopHint;
        // Nothing is sent to the window system when the flag already matches, which is the usual
        // case on each evaluation.
        if (wanted == flags) return;
        // Told to the window system directly: setting the widget's flags would hide the window.
        w->overrideWindowFlags(wanted);
        // Before the first show there is no QWindow, and only the widget's flags change.
        if (QWindow* window = w->windowHandle()) window->setFlags(wanted);
    }

    // After the events of a window being shown or hidden have run, so that Qt knows its open menus.
    void Schedule() {
        // pending_ folds a burst of show and hide events into one queued Evaluate. It is cleared
        // before Evaluate runs, so any later event schedules again.
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                Evaluate();
            },
            Qt::QueuedConnection);
    }

    // The stay-on-top flags change only when the covered state flips; the raising below runs on
    // every evaluation.
    void Evaluate() {
        const bool covered = !Covering().empty();
        if (covered != down_) {
            down_ = covered;
            for (DesktopWindow* w : windows_) SetOnTop(w, !covered);
        }
        // Stepped down or not, the character stays above the calendar and the desktop's other
        // windows, which may have been raised meanwhile; the dialogs and menus then go over it.
        for (DesktopWindow* w : windows_)
            if (w->isVisible()) RaiseWindow(w);
        if (covered) RaiseCovering();
    }

    // Not owned: each DesktopWindow adds itself on construction and removes itself on destruction.
    std::vector<DesktopWindow*> windows_;
    bool down_ = false;
    bool pending_ = false;
};

} // namespace

// An empty function makes Query() test false, so CompositorRuns falls back to the platform.
void SetCompositorQuery(CompositorQuery query) { Query() = std::move(query); }

bool CompositorRuns() {
    if (Query()) return Query()();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return X11CompositorRuns();
    // Offscreen nothing composes; the other desktops (Wayland) always do.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// ---- the windows -------------------------------------------------------------------------------------------------
DesktopWindow::DesktopWindow() : QWidget(nullptr, kFlags) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    // Registered before the window is ever shown, so the stacking rule governs it from its first
    // appearance.
    StackingRule::Get().Add(this);
}

DesktopWindow::~DesktopWindow() { StackingRule::Get().Remove(this); }

void DesktopWindow::Raise() { StackingRule::Get().Raise(this); }

bool DesktopWindow::SteppedDown() { return StackingRule::Get().SteppedDown(); }

void DesktopWindow::UpdateShape() {
    // Asked once per show; later resizes and picture changes reuse the answer.
    if (!composited_) composited_ = CompositorRuns();
    if (*composited_) {
        // Translucency does the cutting here, and a mask left from an earlier uncomposited show is
        // removed.
        if (!mask().isEmpty()) clearMask();
        return;
    }
    // Render draws the same content as on screen into a premultiplied image; its alpha becomes a
    // one-bit region for the window.
    QImage content(size(), QImage::Format_ARGB32_Premultiplied);
    content.fill(Qt::transparent);
    {
        QPainter p(&content);
        Render(p);
    }
    QRegion shape(QBitmap::fromImage(content.createAlphaMask()));
    // Nothing opaque: nothing of the window shows (an empty mask would show all of it).
    if (shape.isEmpty()) shape = QRegion(-2, -2, 1, 1);
    // Set only on change, because every SetPicture, SetMouth and resize recomputes the shape.
    if (shape != mask()) setMask(shape);
}

void DesktopWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode replaces the old pixels with full transparency instead of blending over them.
    // Render then draws with normal SourceOver blending.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Render(p);
}

// The mask depends on the window's size, so it is cut again.
void DesktopWindow::resizeEvent(QResizeEvent*) { UpdateShape(); }

void DesktopWindow::showEvent(QShowEvent*) {
    // Cleared so that a compositor started or stopped while the window was hidden is noticed.
    composited_.reset();
    UpdateShape();
}

CharacterWindow::CharacterWindow(const CharacterPackage& package) : package_(package), picture_(package.RestPicture()) {
    setWindowTitle(QString::fromStdString(package.Name()));
    // At the package's own size the mouth scale in Render is 1:1.
    resize(package.Width(), package.Height());
    QAction* hide = menu_.addAction(QStringLiteral("Ausblenden"));
    // The action only reports to OnHideByUser; the window does not hide itself.
    QObject::connect(hide, &QAction::triggered, this, [this] {
        if (OnHideByUser) OnHideByUser();
    });
}

void CharacterWindow::SetPicture(const std::string& picture) {
    // Same name: no repaint and no new mask. Without a compositor, a new mask means rendering the
    // whole picture.
    if (picture == picture_) return;
    picture_ = picture;
    UpdateShape();
    update();
}

void CharacterWindow::SetMouth(const std::string& mouth) {
    if (mouth == mouth_) return;
    mouth_ = mouth;
    UpdateShape();
    update();
}

void CharacterWindow::Render(QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage* img = package_.Picture(picture_);
    // An unknown picture draws nothing, so the window is fully transparent and, without a
    // compositor, shaped to nothing.
    if (!img) return;
    p.drawImage(rect(), *img);
    if (!package_.DrawsMouth(picture_)) return;
    // An empty mouth_ means the package's closed mouth.
    const QImage* mouth = package_.Picture(mouth_.empty() ? package_.MouthPicture() : mouth_);
    if (!mouth) return;
    // The mouth follows the window's scale. A 100×120 package shown at 200×240 gives sx = sy = 2,
    // so a 20×10 mouth at (30,50) is drawn at (60,100) in 40×20.
    const double sx = double(width()) / package_.Width();
    const double sy = double(height()) / package_.Height();
    const QPoint at = package_.MouthPosition();
    p.drawImage(QRectF(at.x() * sx, at.y() * sy, mouth->width() * sx, mouth->height() * sy), *mouth);
}

void CharacterWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = true;
    // The offset keeps the grab point under the pointer: window at (500,300), press at (520,340)
    // gives (20,40); the pointer at (600,400) then moves the window to (580,360).
    dragOffset_ = e->globalPosition().toPoint() - pos();
}

void CharacterWindow::mouseMoveEvent(QMouseEvent* e) {
    // Moves only while the left button is still held.
    if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset_);
}

void CharacterWindow::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void CharacterWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click ends any drag its first press began.
    dragging_ = false;
    if (OnDoubleClick) OnDoubleClick(e->globalPosition().toPoint());
}

// popup does not block, so the event loop keeps running while the menu is open.
void CharacterWindow::contextMenuEvent(QContextMenuEvent* e) { menu_.popup(e->globalPos()); }

void CharacterWindow::moveEvent(QMoveEvent*) {
    // Fires on every position change, dragging included.
    if (OnMoved) OnMoved();
}

BalloonWindow::BalloonWindow() {
    QFont f = font();
    // SetText, Pages and Render all measure with this font, so their sizes agree.
    f.setPointSize(10);
    setFont(f);
}

void BalloonWindow::SetText(const QString& text, bool thought) {
    text_ = text;
    thought_ = thought;
    const QFontMetrics fm(font());
    QRect r = fm.boundingRect(QRect(0, 0, kBalloonMaxTextWidth, 10000), Qt::TextWordWrap, text_);
    // Capped at kBalloonMaxLines lines and at least 40 px wide. A text measuring 200×48 gives a
    // balloon of 218×80: padding on both sides, the tail strip, and 1 px for the border on each
    // side.
    r.setHeight(std::min(r.height(), fm.lineSpacing() * kBalloonMaxLines));
    r.setWidth(std::max(r.width(), 40));
    resize(r.width() + 2 * kPadding + 2, r.height() + 2 * kPadding + kTail + 2);
    UpdateShape();
    update();
}

std::vector<QString> BalloonWindow::Pages(const QString& text) const {
    const QFontMetrics fm(font());
    const int maxHeight = fm.lineSpacing() * kBalloonMaxLines;
    auto fits = [&](const QString& t) {
        return fm.boundingRect(QRect(0, 0, kBalloonMaxTextWidth, 100000), Qt::TextWordWrap, t).height() <= maxHeight;
    };
    std::vector<QString> pages;
    // Text that fits at once stays one page, spacing untouched.
    if (fits(text)) {
        pages.push_back(text);
        return pages;
    }
    QString page;
    // Greedy packing of whole words. Splitting on single spaces with SkipEmptyParts joins pages
    // again with single spaces. A word that alone is too tall still gets a page of its own,
    // because an empty page always takes the next word.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = page.isEmpty() ? word : page + QLatin1Char(' ') + word;
        if (!page.isEmpty() && !fits(longer)) {
            pages.push_back(page);
            page = word;
        } else {
            page = longer;
        }
    }
    // Ensures at least one page.
    if (!page.isEmpty() || pages.empty()) pages.push_back(page);
    return pages;
}

void BalloonWindow::PlaceAt(const QRect& character) {
    QScreen* screen = QGuiApplication::screenAt(character.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Screen under the character's centre, else the primary one, else a fixed 1024×768 area.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int x = character.center().x() - width() / 2;
    // Keeps the balloon inside the area; the max() pins a balloon wider than the area to its left
    // edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - width()));
    // The balloon's bottom overlaps the character's top by 6 px. If its top would leave the area,
    // it goes below the character and the tail points up.
    int y = character.top() - height() + 6;
    tailDown_ = y >= area.top();
    if (!tailDown_) y = character.bottom() - 6;
    // Tail position in balloon coordinates, aimed at the character's centre but at least 20 px
    // from either edge: centre x 10 with x clamped to 0 gives 20.
    tailX_ = std::clamp(character.center().x() - x, 20, std::max(20, width() - 20));
    move(x, y);
    UpdateShape();
    update();
}

QRect BalloonWindow::TextRect() const {
    const int top = tailDown_ ? 1 : kTail + 1;
    // The box without the tail strip, inset 1 px; the strip lies below it when tailDown_,
    // otherwise above.
    return QRect(1, top, width() - 2, height() - kTail - 2);
}

void BalloonWindow::Render(QPainter& p) {
    p.setFont(font());
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = TextRect();
    const QColor fill(0xff, 0xfd, 0xe8);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
    p.setBrush(fill);
    QPainterPath path;
    // Half-pixel inset, so the stroke falls on the pixel grid inside the box.
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (thought_) {
        p.drawPath(path);
        // Thought bubbles lead to the character.
        const double dir = tailDown_ ? 1 : -1;
        const double y0 = tailDown_ ? box.bottom() : box.top();
        p.drawEllipse(QPointF(tailX_, y0 + dir * 5), 4, 3);
        p.drawEllipse(QPointF(tailX_ + 3, y0 + dir * 11), 2.5, 2);
    } else {
        QPainterPath tail;
        if (tailDown_) {
            tail.moveTo(tailX_ - 8, box.bottom() - 1);
            tail.lineTo(tailX_ + 2, box.bottom() + kTail);
            tail.lineTo(tailX_ + 8, box.bottom() - 1);
        } else {
            tail.moveTo(tailX_ - 8, box.top() + 1);
            tail.lineTo(tailX_ + 2, box.top() - kTail);
            tail.lineTo(tailX_ + 8, box.top() + 1);
        }
        tail.closeSubpath();
        // Uniting the triangle with the box gives one outline, with no border line across the
        // tail's base.
        p.drawPath(path.united(tail));
    }
    p.setPen(Qt::black);
    const QRect textRect = box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFontMetrics fm(font());
    const QRect needed = fm.boundingRect(QRect(0, 0, textRect.width(), 10000), Qt::TextWordWrap, text_);
    // SetText caps the height at kBalloonMaxLines lines, so a longer text does not fit here.
    if (needed.height() <= textRect.height()) {
        p.drawText(textRect, Qt::TextWordWrap, text_);
    } else {
        // A long text shows its beginning and ends in an ellipsis.
        p.setClipRect(textRect.adjusted(0, 0, 0, -fm.lineSpacing()));
        p.drawText(textRect, Qt::TextWordWrap, text_);
        p.setClipping(false);
        p.drawText(QRect(textRect.left(), textRect.bottom() - fm.lineSpacing() + 1, textRect.width(), fm.lineSpacing()),
                   Qt::AlignLeft, QStringLiteral("…"));
    }
}

} // namespace Agent::Detail
