/*
 * Implements a canvas drawing layer on top of Qt, together with the font, pen, brush and picture
 * objects it draws with. Fonts, pens and brushes only store settings; each change bumps a stamp
 * and fires OnChange, and the canvas rebuilds its cached QFont and metrics when the font stamp
 * moves. A canvas draws through the QPainter its private surface yields, either one lent by
 * BeginPaint or one it opens lazily on a bitmap's QImage. Every drawing call wraps that painter in
 * PainterState and brackets the work with Changing and Changed. Graphics keep their pixels in a
 * shared QImage and end any open canvas painter before replacing them, and TPicture owns one
 * graphic and relays its change events.
 */
#include "Graphics.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "GraphicsQt.h" // this unit's Qt side, declared over this unit's classes
#include "VclPrivate.h"

// ---- helpers ------------------------------------------------------------------------------------------
namespace Graphics {

// Computes Number*Numerator/Denominator with rounding half away from zero; for example (9, 72, 96)
// gives 648/96 = 6.75, and (648 + 48) / 96 truncates to 7.
int MulDiv(int Number, int Numerator, int Denominator) {
    // A zero denominator returns -1 instead of dividing.
    if (Denominator == 0) return -1;
    // The product is taken in 64 bits so two ints cannot overflow before the division.
    const long long p = static_cast<long long>(Number) * Numerator;
    const long long half = std::llabs(static_cast<long long>(Denominator)) / 2;
    // Half the divisor is pushed in the direction of the quotient's sign so that truncating
    // division rounds away from zero: p = -10 with Denominator 4 becomes (-10 - 2) / 4 = -3, and p
    // = 10 with Denominator -4 becomes (10 + 2) / -4 = -3.
    long long q = ((p < 0) != (Denominator < 0)) ? (p - (p < 0 ? half : -half)) / Denominator
                                                 : (p + (p < 0 ? -half : half)) / Denominator;
    return static_cast<int>(q);
}

} // namespace Graphics

namespace {

// Converts using the byte count rather than stopping at the first NUL, and treats the bytes as
// UTF-8.
QString Q(const AnsiString& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A picture file, as a stream would have read it; what is no regular file of picture size fails as
// a file that cannot be opened.
std::string ReadPictureFile(const AnsiString& FileName) {
    try {
        return SysUtils::ReadRegularFile(FileName, SysUtils::MaxPictureFileBytes);
    } catch (const SysUtils::EInOutError& e) {
        // Rewraps the I/O failure as the exception a failed file open raises, keeping the
        // underlying message.
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + e.Message);
    }
}

// Where a UTF-8 character that ends before `end` begins.
std::size_t PrevChar(const std::string& s, std::size_t end) {
    // At the start of the string there is no earlier character, so zero is returned.
    if (end == 0) return 0;
    // Steps back over continuation bytes (10xxxxxx) to a lead byte; for the bytes 61 C3 A9 with
    // end 3 this walks from 2 to 1 and returns 1.
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}
// Returns the offset just past the character that starts at i, skipping its continuation bytes; at
// or beyond the end it returns the size.
std::size_t NextChar(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Maps pen modes to Qt raster operations. pmCopy, pmBlack, pmWhite and pmNop fall to SourceOver,
// because PenColor supplies the black or white and callers check pmNop themselves.
QPainter::CompositionMode PenComposition(TPenMode mode) {
    switch (mode) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Modes without a case, cmSrcCopy among them, fall to SourceOver; CopyRect and TBitmap::Draw pick
// Source for cmSrcCopy before calling this.
QPainter::CompositionMode CopyComposition(TCopyMode mode) {
    switch (mode) {
    case cmSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case cmSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case cmSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case cmSrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case cmNotSrcCopy: return QPainter::RasterOp_NotSource;
    case cmNotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    case cmMergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// bsSolid, and any style without its own case, becomes a solid pattern.
Qt::BrushStyle QtBrushStyle(TBrushStyle style) {
    switch (style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

QBrush QtBrush(const TBrush& b) {
    if (b.Style() == bsClear) return QBrush(Qt::NoBrush);
    return QBrush(GraphicsQt::ToQColor(b.Color()), QtBrushStyle(b.Style()));
}

// The colour a pen mode draws with: black and white ignore the pen's own colour.
QColor PenColor(const TPen& p) {
    if (p.Mode() == pmBlack) return Qt::black;
    if (p.Mode() == pmWhite) return Qt::white;
    return GraphicsQt::ToQColor(p.Color());
}

// A pen draws nothing when it is psClear or pmNop, whatever its width or colour.
bool PenDraws(const TPen& p) { return p.Style() != psClear && p.Mode() != pmNop; }

// Restores what a drawing call changed on a painter that may belong to someone else.
class PainterState {
public:
    // Saves the painter and turns off antialiasing so shapes land on whole pixels. The destructor
    // restores the painter, so the pen, brush, composition, clip and transform set by one call
    // leak neither into the next call nor back to the painter's owner.
    explicit PainterState(QPainter* p) : p_(p) {
        p_->save();
        p_->setRenderHint(QPainter::Antialiasing, false);
    }
    ~PainterState() { p_->restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter* p_;
};

// Dash patterns of one-pixel pens, in pixels on and off, as the window system steps them.
const std::vector<int>& DashPattern(TPenStyle style) {
    // Each list alternates on-run and off-run lengths in pixels; an empty list means the line is
    // drawn solid.
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    // psSolid and any style without a pattern fall here.
    default: return none;
    }
}

// Matches without regard to case against fixed family names; TFont::IsTrueType is the negation of
// this test.
bool IsRasterFamily(const AnsiString& name) {
    static const char* const raster[] = {"MS Sans Serif", "MS Serif", "System", "Small Fonts", "Courier",
                                         "Terminal",      "Fixedsys", "Modern", "Roman",       "Script"};
    for (const char* r : raster)
        if (strcasecmp(r, name.c_str()) == 0) return true;
    return false;
}

} // namespace

// ---- Qt conversions -------------------------------------------------------------------------------------
namespace GraphicsQt {

// The colour is first resolved through ColorToRGB, then split into its red, green and blue bytes.
QColor ToQColor(TColor color) {
    const TColor c = Graphics::ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// Kerning is turned off so that a string's width is the sum of its character advances.
QFont ToQFont(const TFont& font) {
    QFont f(Q(font.Name()));
    f.setKerning(false);
    f.setBold(font.Style().Contains(fsBold));
    f.setItalic(font.Style().Contains(fsItalic));
    f.setUnderline(font.Style().Contains(fsUnderline));
    f.setStrikeOut(font.Style().Contains(fsStrikeOut));
    if (font.Pitch() == fpFixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    }
    int h = font.Height();
    if (h == 0) h = -11; // the window system's choice for "any size": 8 points
    // A negative height is the character height in pixels without internal leading, so it is used
    // directly as the pixel size.
    if (h < 0) {
        f.setPixelSize(-h);
    } else {
        // A positive height is the whole cell; scale the character height until the cell fits.
        f.setPixelSize(h);
        const int cell = QFontMetrics(f).height();
        // Rescales the pixel size by h/cell; for h = 20 and a measured cell of 23 it becomes
        // lround(400 / 23) = 17, and it never drops below 1.
        if (cell > 0 && cell != h) f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(h) * h / cell))));
    }
    return f;
}

// Ends any painter the canvas opened on its own image so that two painters never write the same
// pixels. Until EndPaint, Painter() returns the lent painter, which the canvas never ends.
void BeginPaint(TCanvas* Canvas, QPainter* Painter) {
    TCanvasPrivate* d = Canvas->Private();
    d->Release();
    d->external = Painter;
}

// Only forgets the lent painter; the canvas's own painter is reopened on the next Painter() call.
void EndPaint(TCanvas* Canvas) { Canvas->Private()->external = nullptr; }

// Renders a graphic into a new premultiplied ARGB image of its size through a temporary canvas; a
// null or empty graphic gives a null image.
QImage ToImage(TGraphic* Graphic) {
    // A transparent fill lets pixels the graphic leaves undrawn stay see-through.
    if (!Graphic || Graphic->Empty()) return QImage();
    QImage img(Graphic->Width(), Graphic->Height(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Drawn through the graphic's own rule (transparent colour, alpha).
    QPainter p(&img);
    TCanvas canvas;
    BeginPaint(&canvas, &p);
    canvas.Draw(0, 0, Graphic);
    EndPaint(&canvas);
    return img;
}

} // namespace GraphicsQt

// ---- canvas surface --------------------------------------------------------------------------------------
QPainter* TCanvasPrivate::Painter() {
    // A lent painter always wins over the canvas's own image.
    if (external) return external;
    // Without an image, or with a null one, the canvas has no surface and drawing calls do
    // nothing.
    if (!image || image->isNull()) return nullptr;
    if (!own) {
        image->bits(); // own the pixels before drawing into them
        own = std::make_unique<QPainter>(image);
        // A newly opened painter starts unclipped, so the clip recorded in this object is applied
        // again; it is stored here so that it outlives Release.
        if (clipped) own->setClipRegion(clip);
    }
    return own.get();
}

// Ends and destroys the painter this object opened; a lent painter is left alone.
void TCanvasPrivate::Release() {
    if (own) {
        own->end();
        own.reset();
    }
}

// Caches the converted font and its metrics, keyed only on the font's change stamp, so repeated
// text calls do not rebuild them.
const QFont& TCanvasPrivate::Font(const TFont& f) {
    if (!metrics || fontStamp != f.ChangeStamp()) {
        font = GraphicsQt::ToQFont(f);
        metrics = std::make_unique<QFontMetrics>(font);
        fontStamp = f.ChangeStamp();
    }
    return font;
}

const QFontMetrics& TCanvasPrivate::Metrics(const TFont& f) {
    Font(f);
    return *metrics;
}

// Through a lent painter, pixels can be read only when its device is a QImage; any other device
// gives null, which makes Pixels return CLR_INVALID.
QImage* TCanvasPrivate::Pixels() const {
    if (external) {
        QPaintDevice* dev = external->device();
        return dev && dev->devType() == QInternal::Image ? static_cast<QImage*>(dev) : nullptr;
    }
    return image && !image->isNull() ? image : nullptr;
}

// ---- fonts, pens, brushes -------------------------------------------------------------------------------
void TGraphicsObject::Changed() {
    // The stamp rises on every change; TCanvasPrivate::Font compares against it to know when its
    // cache is stale.
    ++stamp_;
    if (OnChange) OnChange(this);
}

TFont::TFont() = default;

// A font source copies every field and fires Changed once, even when nothing differs; any other
// source goes to the base class.
void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        name_ = f->name_;
        height_ = f->height_;
        style_ = f->style_;
        color_ = f->color_;
        charset_ = f->charset_;
        pitch_ = f->pitch_;
        orientation_ = f->orientation_;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::SetName(const AnsiString& Value) {
    // An empty name is ignored, so a font always keeps some name.
    if (Value.empty() || Value == name_) return;
    name_ = Value;
    Changed();
}

// Converts the pixel height to points; at 96 pixels per inch a height of -11 gives MulDiv(-11, 72,
// 96) = -8, so the size is 8. A positive height gives a negative size.
int TFont::Size() const { return -Graphics::MulDiv(height_, 72, PixelsPerInch()); }
// Stores the size as a negative character height; size 8 at 96 pixels per inch gives -MulDiv(8,
// 96, 72) = -11.
void TFont::SetSize(int Value) { SetHeight(-Graphics::MulDiv(Value, PixelsPerInch(), 72)); }

void TFont::SetHeight(int Value) {
    if (Value == height_) return;
    height_ = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == style_) return;
    style_ = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == color_) return;
    color_ = Value;
    Changed();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == charset_) return;
    charset_ = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == pitch_) return;
    pitch_ = Value;
    Changed();
}

void TFont::SetOrientation(int Value) {
    if (Value == orientation_) return;
    orientation_ = Value;
    Changed();
}

// Fonts whose family is not in the raster list are reported as TrueType.
bool TFont::IsTrueType() const { return !IsRasterFamily(name_); }

AnsiString TFont::ResolvedName() const {
    // With no Qt application available, the stored name is returned unchanged.
    if (!Vcl::Detail::EnsureQtApp()) return name_;
    // Otherwise returns the family Qt actually matched for the converted font.
    return QFontInfo(GraphicsQt::ToQFont(*this)).family().toStdString();
}

// Copies all four pen fields and fires a single Changed; other sources go to the base class.
void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        color_ = p->color_;
        width_ = p->width_;
        style_ = p->style_;
        mode_ = p->mode_;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TPen::SetColor(TColor Value) {
    if (Value == color_) return;
    color_ = Value;
    Changed();
}

void TPen::SetWidth(int Value) {
    // Negative widths are ignored. Zero is kept and is drawn like a one-pixel pen, since the
    // drawing code takes the wider of 1 and the width or steps any width up to 1 itself.
    if (Value < 0 || Value == width_) return;
    width_ = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == style_) return;
    style_ = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value) {
    if (Value == mode_) return;
    mode_ = Value;
    Changed();
}

// Copies colour and style and fires a single Changed.
void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        color_ = b->color_;
        style_ = b->style_;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
    // Returns early only when the colour is unchanged and the brush is not a clear brush getting a
    // real colour. Setting the same colour on a bsClear brush therefore still makes it solid.
    if (Value == color_ && !(Value != clNone && style_ == bsClear)) return;
    color_ = Value;
    // clNone always makes the brush clear, and any other colour turns a clear brush solid; other
    // patterns are kept.
    if (Value == clNone) style_ = bsClear;
    else if (style_ == bsClear) style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == style_) return;
    style_ = Value;
    Changed();
}

// ---- canvas ---------------------------------------------------------------------------------------------
TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()),
      pen_(std::make_unique<TPen>()),
      brush_(std::make_unique<TBrush>()),
      d_(std::make_unique<TCanvasPrivate>()) {}

// Ends the painter the canvas opened on its image before the private part is destroyed.
TCanvas::~TCanvas() { d_->Release(); }

// True when a painter is lent or a non-null image is attached.
bool TCanvas::HandleAllocated() const { return d_->external || (d_->image && !d_->image->isNull()); }

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

void TCanvas::Lock() { ++lockCount_; }
// Unlock never takes the count below zero, so extra calls are harmless.
void TCanvas::Unlock() {
    if (lockCount_ > 0) --lockCount_;
}
// Succeeds, and takes a lock, only when no lock is held.
bool TCanvas::TryLock() {
    if (lockCount_ > 0) return false;
    Lock();
    return true;
}

// Only moves the pen; nothing is drawn and no change events fire.
void TCanvas::MoveTo(int X, int Y) { penPos_ = {X, Y}; }

// The end point is not plotted. The pen moves there even when nothing could be drawn.
void TCanvas::LineTo(int X, int Y) {
    Changing();
    DrawLineRun(penPos_, {X, Y});
    penPos_ = {X, Y};
    Changed();
}

// One line from `From` up to, not including, `To`. One-pixel pens are stepped here so the pixels are
// exactly the window system's; wider pens are left to Qt.
void TCanvas::DrawLineRun(TPoint From, TPoint To) {
    // Returns quietly when there is no surface, when the pen does not draw, or when the run has
    // zero length.
    QPainter* p = d_->Painter();
    if (!p || !PenDraws(*pen_) || From == To) return;
    PainterState state(p);
    p->setCompositionMode(PenComposition(pen_->Mode()));
    // Wide pens are drawn solid with round caps and joins; their dash style is not applied.
    if (pen_->Width() > 1) {
        QPen qp(PenColor(*pen_), pen_->Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(qp);
        p->drawLine(QPoint(From.X, From.Y), QPoint(To.X, To.Y));
        return;
    }
    const std::vector<int>& pattern = DashPattern(pen_->Style());
    QPolygon on, off;
    // Bresenham's stepping with err = dx + dy, where dy is negative. From (0,0) to (3,1) it plots
    // (0,0), (1,0) and (2,1), then stops on reaching (3,1).
    int dx = std::abs(To.X - From.X), dy = -std::abs(To.Y - From.Y);
    const int sx = From.X < To.X ? 1 : -1, sy = From.Y < To.Y ? 1 : -1;
    int err = dx + dy, x = From.X, y = From.Y;
    std::size_t seg = 0;
    // The dash pattern restarts at its first on-run on every call, so each segment of a polyline
    // starts with a dash.
    int left = pattern.empty() ? 0 : pattern[0];
    while (!(x == To.X && y == To.Y)) {
        // Even pattern indices are on-runs; with no pattern every pixel goes to the on set.
        if (pattern.empty() || seg % 2 == 0) on << QPoint(x, y);
        else off << QPoint(x, y);
        // When the current run is used up, the pattern moves to the next entry and wraps at the
        // end of the list.
        if (!pattern.empty() && --left == 0) {
            seg = (seg + 1) % pattern.size();
            left = pattern[seg];
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    p->setPen(QPen(PenColor(*pen_), 1));
    // Gap pixels are painted under the same composition mode as the dashes.
    p->drawPoints(on);
    // The gaps of a styled pen show the background when the brush is solid.
    if (!off.isEmpty() && brush_->Style() != bsClear) {
        p->setPen(QPen(GraphicsQt::ToQColor(brush_->Color()), 1));
        p->drawPoints(off);
    }
}

// Each segment leaves out its end point, so shared vertices are plotted once and the last point is
// not plotted at all. Fewer than two points draw nothing, yet the change events still fire.
void TCanvas::Polyline(const std::vector<TPoint>& Points) {
    Changing();
    for (std::size_t i = 1; i < Points.size(); ++i) DrawLineRun(Points[i - 1], Points[i]);
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    QPainter* p = d_->Painter();
    // Fewer than two points return before any change event fires.
    if (!p || Points.size() < 2) return;
    Changing();
    QPolygon poly;
    for (const TPoint& pt : Points) poly << QPoint(pt.X, pt.Y);
    // The fill is drawn first with no pen, and the outline is then drawn over it; pmNop suppresses
    // the fill as well.
    if (brush_->Style() != bsClear && pen_->Mode() != pmNop) {
        PainterState state(p);
        p->setCompositionMode(PenComposition(pen_->Mode()));
        p->setPen(Qt::NoPen);
        p->setBrush(QtBrush(*brush_));
        p->drawPolygon(poly);
    }
    if (pen_->Width() > 1) {
        if (PenDraws(*pen_)) {
            PainterState state(p);
            p->setCompositionMode(PenComposition(pen_->Mode()));
            p->setPen(QPen(PenColor(*pen_), pen_->Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            p->drawPolygon(poly);
        }
    } else {
        // The index wraps so that the last point connects back to the first; with two points this
        // draws A to B and then B to A.
        for (std::size_t i = 0; i < Points.size(); ++i) DrawLineRun(Points[i], Points[(i + 1) % Points.size()]);
    }
    Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    QPainter* p = d_->Painter();
    if (!p) return;
    // Corners may arrive in any order and are normalised first.
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    // After normalising, a rectangle with zero width or height draws nothing and fires no events.
    if (X2 - X1 < 1 || Y2 - Y1 < 1) return;
    Changing();
    const bool pen = PenDraws(*pen_);
    // The frame width is zero without a pen and at least 1 with one.
    const int w = pen ? std::max(1, pen_->Width()) : 0;
    // Without a pen the fill stops one pixel short on the right and at the bottom, as it always did.
    const QRect inner = pen ? QRect(X1 + 1, Y1 + 1, X2 - X1 - 2, Y2 - Y1 - 2) : QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
    // A rectangle two pixels wide, drawn with a pen, has an invalid inner rect, so only the frame
    // is drawn.
    if (brush_->Style() != bsClear && pen_->Mode() != pmNop && inner.isValid()) {
        PainterState state(p);
        p->setCompositionMode(PenComposition(pen_->Mode()));
        p->fillRect(inner, QtBrush(*brush_));
    }
    if (pen && w == 1) {
        // r and b are the last column and row the frame covers, since X2 and Y2 are exclusive.
        const int r = X2 - 1, b = Y2 - 1;
        // A single column or row is drawn as one run extended one pixel past its end so that the
        // far pixel is included. For a 1x1 rectangle that run has zero length, and the second run
        // plots the one pixel.
        if (r == X1 || b == Y1) {
            DrawLineRun({X1, Y1}, {r + (r == X1 ? 0 : 1), b + (b == Y1 ? 0 : 1)});
            if (r == X1 && b == Y1) DrawLineRun({X1, Y1}, {X1 + 1, Y1});
        } else {
            // The four runs chain back to their start, and each leaves out its end, so every
            // corner is plotted exactly once.
            DrawLineRun({X1, Y1}, {r, Y1});
            DrawLineRun({r, Y1}, {r, b});
            DrawLineRun({r, b}, {X1, b});
            DrawLineRun({X1, b}, {X1, Y1});
        }
    } else if (pen) {
        PainterState state(p);
        p->setCompositionMode(PenComposition(pen_->Mode()));
        // Wide frames are centred on the outline of the last pixels, with square caps and mitred
        // corners.
        p->setPen(QPen(PenColor(*pen_), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
    }
    Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    QPainter* p = d_->Painter();
    if (!p) return;
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    Changing();
    PainterState state(p);
    p->setCompositionMode(PenComposition(pen_->Mode()));
    if (PenDraws(*pen_)) p->setPen(QPen(PenColor(*pen_), std::max(1, pen_->Width())));
    else p->setPen(Qt::NoPen);
    // pmNop turns off the fill as well as the outline, yet the change events still fire.
    p->setBrush(pen_->Mode() == pmNop ? QBrush(Qt::NoBrush) : QtBrush(*brush_));
    // The rectangle handed to Qt is X2-X1-1 wide and Y2-Y1-1 high; no empty size is rejected here.
    p->drawEllipse(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
    Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    QPainter* p = d_->Painter();
    if (!p) return;
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    Changing();
    PainterState state(p);
    p->setCompositionMode(PenComposition(pen_->Mode()));
    if (PenDraws(*pen_)) p->setPen(QPen(PenColor(*pen_), std::max(1, pen_->Width())));
    else p->setPen(Qt::NoPen);
    p->setBrush(pen_->Mode() == pmNop ? QBrush(Qt::NoBrush) : QtBrush(*brush_));
    // X3 and Y3 are the width and height of the corner ellipse, while Qt takes radii, so they are
    // halved: X3 = 20 gives a radius of 10.
    p->drawRoundedRect(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1), X3 / 2.0, Y3 / 2.0);
    Changed();
}

void TCanvas::FillRect(const TRect& R) {
    QPainter* p = d_->Painter();
    if (!p || brush_->Style() == bsClear || R.IsEmpty()) return;
    Changing();
    // The brush is applied with the painter's current composition mode; the pen mode plays no part
    // here.
    p->fillRect(GraphicsQt::ToQRect(R), QtBrush(*brush_));
    Changed();
}

void TCanvas::FrameRect(const TRect& R) {
    QPainter* p = d_->Painter();
    // The frame is drawn with the brush, so a clear brush draws nothing.
    if (!p || brush_->Style() == bsClear || R.IsEmpty()) return;
    Changing();
    const QBrush b = QtBrush(*brush_);
    const int w = R.Width(), h = R.Height();
    // The top row is always drawn; the bottom row is added when the height exceeds 1, and the side
    // columns fill only the rows between. For a 1x1 rectangle only the top strip is drawn.
    p->fillRect(QRect(R.Left, R.Top, w, 1), b);
    if (h > 1) p->fillRect(QRect(R.Left, R.Bottom - 1, w, 1), b);
    if (h > 2) {
        p->fillRect(QRect(R.Left, R.Top + 1, 1, h - 2), b);
        // The right column is added only when it differs from the left one.
        if (w > 1) p->fillRect(QRect(R.Right - 1, R.Top + 1, 1, h - 2), b);
    }
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
    QPainter* p = d_->Painter();
    if (!p || R.IsEmpty()) return;
    Changing();
    // Every other pixel of the frame, counted around it, inverted.
    QPolygon dots;
    // r and b are the last column and row inside the exclusive TRect.
    const int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
    int n = 0;
    // The counter runs on across corners, so the alternation carries on around the frame instead
    // of restarting on each side.
    auto dot = [&](int x, int y) {
        if (n++ % 2 == 0) dots << QPoint(x, y);
    };
    for (int x = l; x <= r; ++x) dot(x, t);
    for (int y = t + 1; y <= b; ++y) dot(r, y);
    // The bottom row and left column are skipped when they would coincide with the top row or
    // right column, so no pixel is visited twice; a 3x2 rectangle yields dots at (0,0), (2,0) and
    // (1,1).
    if (b > t)
        for (int x = r - 1; x >= l; --x) dot(x, b);
    if (r > l)
        for (int y = b - 1; y > t; --y) dot(l, y);
    PainterState state(p);
    // XOR with white inverts each dot, so drawing the same rectangle twice restores the pixels.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(QPen(Qt::white, 1));
    p->drawPoints(dots);
    Changed();
}

// ---- text -----------------------------------------------------------------------------------------------
int TCanvas::TextWidth(const AnsiString& Text) const { return TextExtent(Text).cx; }
int TCanvas::TextHeight(const AnsiString& Text) const { return TextExtent(Text).cy; }

// The height is the font's line height for any text, so empty text measures 0 wide and one line
// high.
TSize TCanvas::TextExtent(const AnsiString& Text) const {
    const QFontMetrics& m = d_->Metrics(*font_);
    return {m.horizontalAdvance(Q(Text)), m.height()};
}

TTextMetric TCanvas::TextMetrics() const {
    const QFont& f = d_->Font(*font_);
    const QFontMetrics& m = d_->Metrics(*font_);
    TTextMetric tm;
    tm.tmAscent = m.ascent();
    tm.tmDescent = m.descent();
    tm.tmHeight = m.ascent() + m.descent();
    // Internal leading is the ascent-plus-descent height minus the pixel size ToQFont chose,
    // clamped at zero.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
    tm.tmExternalLeading = std::max(0, m.leading());
    tm.tmAveCharWidth = m.averageCharWidth();
    tm.tmMaxCharWidth = m.maxWidth();
    // The weight takes only the values 700 and 400, following the bold flag.
    tm.tmWeight = font_->Style().Contains(fsBold) ? 700 : 400;
    tm.tmItalic = font_->Style().Contains(fsItalic);
    tm.tmUnderlined = font_->Style().Contains(fsUnderline);
    tm.tmStruckOut = font_->Style().Contains(fsStrikeOut);
    tm.tmCharSet = font_->Charset();
    // The window system sets the "fixed pitch" bit for fonts of variable pitch.
    if (!f.fixedPitch() && font_->Pitch() != fpFixed) tm.tmPitchAndFamily |= TMPF_FIXED_PITCH;
    // TrueType fonts also carry the vector bit.
    if (font_->IsTrueType()) tm.tmPitchAndFamily |= TMPF_TRUETYPE | TMPF_VECTOR;
    return tm;
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text) {
    QPainter* p = d_->Painter();
    // The extent is measured even with no surface, because the pen position advances either way.
    const TSize ext = TextExtent(Text);
    if (p) {
        Changing();
        const QFont f = d_->Font(*font_);
        PainterState state(p);
        // Translating before rotating makes (X, Y) the pivot. Orientation is in tenths of a degree
        // and is negated for Qt's clockwise rotation, so 900 turns the text to run upward.
        p->translate(X, Y);
        if (font_->Orientation() != 0) p->rotate(-font_->Orientation() / 10.0);
        // The background box has the size of the text's extent and lies in the rotated frame, so
        // it turns with the text.
        if (brush_->Style() != bsClear) p->fillRect(QRect(0, 0, ext.cx, ext.cy), GraphicsQt::ToQColor(brush_->Color()));
        p->setFont(f);
        p->setPen(GraphicsQt::ToQColor(font_->Color()));
        // The baseline sits at the ascent, so Y names the top of the text cell.
        p->drawText(0, d_->Metrics(*font_).ascent(), Q(Text));
        Changed();
    }
    // The pen moves along the x axis by the unrotated width, whatever the orientation.
    penPos_ = {X + ext.cx, Y};
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const AnsiString& Text) {
    QPainter* p = d_->Painter();
    if (!p) return;
    Changing();
    const QFont f = d_->Font(*font_);
    PainterState state(p);
    // The clip is set in canvas coordinates before the translation, and the whole of R is filled,
    // not only the area behind the text.
    p->setClipRect(GraphicsQt::ToQRect(R), Qt::IntersectClip);
    if (brush_->Style() != bsClear) p->fillRect(GraphicsQt::ToQRect(R), GraphicsQt::ToQColor(brush_->Color()));
    p->translate(X, Y);
    if (font_->Orientation() != 0) p->rotate(-font_->Orientation() / 10.0);
    p->setFont(f);
    p->setPen(GraphicsQt::ToQColor(font_->Color()));
    p->drawText(0, d_->Metrics(*font_).ascent(), Q(Text));
    Changed();
}

namespace {

// Text laid out for the text box: the visible characters, the ones to underline, and its lines.
struct TextLine {
    std::string text;
    std::vector<std::size_t> marks; // byte offsets of underlined characters
    int width = 0;
};

class TextBox {
public:
    // A tab width of zero means tabs are measured and drawn like any other character.
    TextBox(const QFontMetrics& metrics, unsigned flags) : m_(metrics), flags_(flags) {
        if (flags & DT_EXPANDTABS) {
            // Tab stops every eight average characters.
            tab_ = 8 * std::max(1, m_.averageCharWidth());
        }
    }

    // Measures a line, jumping to the next tab stop at each tab.
    int Width(const std::string& s) const {
        if (!tab_) return m_.horizontalAdvance(Q(s));
        int x = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t t = s.find('\t', start);
            x += m_.horizontalAdvance(Q(s.substr(start, t == std::string::npos ? std::string::npos : t - start)));
            if (t == std::string::npos) return x;
            // Each tab moves strictly past the current position to the next multiple of the stop:
            // with stops every 40, x = 35 goes to 40 and x = 40 goes to 80.
            x = (x / tab_ + 1) * tab_;
            start = t + 1;
        }
    }

    // Segments of a line between tabs, each with its x offset.
    std::vector<std::pair<int, std::string>> Segments(const std::string& s) const {
        std::vector<std::pair<int, std::string>> out;
        if (!tab_) {
            out.emplace_back(0, s);
            return out;
        }
        int x = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t t = s.find('\t', start);
            std::string seg = s.substr(start, t == std::string::npos ? std::string::npos : t - start);
            out.emplace_back(x, seg);
            x += m_.horizontalAdvance(Q(seg));
            if (t == std::string::npos) return out;
            x = (x / tab_ + 1) * tab_;
            start = t + 1;
        }
    }

    std::vector<TextLine> Layout(const std::string& raw, int maxWidth) const {
        // Mnemonics first, so that lines are measured as they will look.
        std::string text;
        std::vector<std::size_t> marks;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A doubled ampersand becomes one literal '&'. A single '&' is dropped and marks the
            // character that follows it, so "&File" gives "File" with a mark at 0. A trailing '&'
            // is simply dropped.
            if (raw[i] == '&' && !(flags_ & DT_NOPREFIX)) {
                if (i + 1 < raw.size() && raw[i + 1] == '&') {
                    text += '&';
                    ++i;
                    continue;
                }
                // Mark offsets point into the stripped text rather than the raw string.
                if (i + 1 < raw.size()) marks.push_back(text.size());
                continue;
            }
            text += raw[i];
        }
        std::vector<std::pair<std::size_t, std::size_t>> ranges; // [begin, end) in text
        if (flags_ & DT_SINGLELINE) {
            ranges.emplace_back(0, text.size());
        } else {
            std::size_t start = 0;
            for (;;) {
                // CR and LF each end a line; consecutive breaks yield empty lines, so "a\n\nb"
                // gives three lines.
                const std::size_t nl = text.find_first_of("\r\n", start);
                const std::size_t end = nl == std::string::npos ? text.size() : nl;
                if (flags_ & DT_WORDBREAK) Wrap(text, start, end, maxWidth, ranges);
                else ranges.emplace_back(start, end);
                if (nl == std::string::npos) break;
                start = nl + 1;
                // A CR followed directly by LF counts as a single break.
                if (text[nl] == '\r' && start < text.size() && text[start] == '\n') ++start;
            }
        }
        std::vector<TextLine> lines;
        for (auto [b, e] : ranges) {
            TextLine line;
            line.text = text.substr(b, e - b);
            if (flags_ & DT_SINGLELINE) {
                // A single-line box removes line breaks instead of splitting on them.
                line.text.erase(
                    std::remove_if(line.text.begin(), line.text.end(), [](char c) { return c == '\r' || c == '\n'; }),
                    line.text.end());
            }
            for (std::size_t m : marks)
                if (m >= b && m < e) line.marks.push_back(m - b);
            line.width = Width(line.text);
            // Only lines wider than the box are elided, and only when DT_END_ELLIPSIS is set.
            if ((flags_ & DT_END_ELLIPSIS) && line.width > maxWidth) Elide(line, maxWidth);
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // Exposes the metrics the box measures with, so DrawText positions lines using the same font
    // data.
    const QFontMetrics& Metrics() const { return m_; }

private:
    // Breaks [start, end) after whole words; a word wider than the box keeps a line of its own.
    void Wrap(const std::string& text, std::size_t start, std::size_t end, int maxWidth,
              std::vector<std::pair<std::size_t, std::size_t>>& out) const {
        // Lengths are measured without trailing spaces, so spaces before a break never push a word
        // onto the next line.
        auto trimmedEnd = [&](std::size_t from, std::size_t to) {
            while (to > from && text[to - 1] == ' ') --to;
            return to;
        };
        std::size_t pos = start;
        // A greedy fill: each pass adds leading spaces and one word, and stops at the first
        // candidate that no longer fits, keeping the last one that did.
        do {
            std::size_t fit = std::string::npos, i = pos;
            do {
                std::size_t j = i;
                while (j < end && text[j] == ' ') ++j;
                while (j < end && text[j] != ' ') ++j;
                const bool fits = Width(text.substr(pos, trimmedEnd(pos, j) - pos)) <= maxWidth;
                // A word that does not fit ends the line only when something already fits;
                // otherwise that overlong word is taken whole.
                if (!fits && fit != std::string::npos) break;
                fit = i = j;
                if (!fits) break;
            } while (i < end);
            // An empty range still produces one empty line, because the first candidate measures
            // zero width.
            out.emplace_back(pos, trimmedEnd(pos, fit));
            pos = fit;
            while (pos < end && text[pos] == ' ') ++pos;
        } while (pos < end);
    }

    void Elide(TextLine& line, int maxWidth) const {
        // Measures the ellipsis once, since every candidate width must leave room for it.
        const int dots = Width("...");
        std::size_t n = line.text.size();
        while (n > 0 && Width(line.text.substr(0, n)) + dots > maxWidth) n = PrevChar(line.text, n);
        line.text = line.text.substr(0, n) + "...";
        // Marks on removed characters are dropped.
        line.marks.erase(std::remove_if(line.marks.begin(), line.marks.end(), [n](std::size_t m) { return m >= n; }),
                         line.marks.end());
        line.width = Width(line.text);
    }

    QFontMetrics m_;
    unsigned flags_;
    int tab_ = 0;
};

} // namespace

int TCanvas::DrawText(const AnsiString& Text, TRect& R, unsigned Format) {
    const QFont f = d_->Font(*font_);
    TextBox box(d_->Metrics(*font_), Format);
    const QFontMetrics& m = box.Metrics();
    // External leading is added to each line only when DT_EXTERNALLEADING asks for it.
    const int lineHeight = m.height() + ((Format & DT_EXTERNALLEADING) ? std::max(0, m.leading()) : 0);
    // The width of R is the width used for wrapping and eliding.
    const std::vector<TextLine> lines = box.Layout(Text, R.Width());
    const int height = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    for (const TextLine& l : lines) maxWidth = std::max(maxWidth, l.width);

    // DT_CALCRECT only resizes R to the widest line and total height and returns that height;
    // nothing is drawn and no events fire.
    if (Format & DT_CALCRECT) {
        R.Right = R.Left + maxWidth;
        R.Bottom = R.Top + height;
        return height;
    }
    int top = R.Top;
    if (Format & DT_SINGLELINE) {
        // Vertical alignment applies only to single-line text; a 30-pixel box holding 16 pixels of
        // text centres it at R.Top + 7.
        if (Format & DT_BOTTOM) top = R.Bottom - height;
        else if (Format & DT_VCENTER) top = R.Top + (R.Height() - height) / 2;
    }
    QPainter* p = d_->Painter();
    if (p) {
        Changing();
        PainterState state(p);
        // Unless DT_NOCLIP is given, text outside R is clipped.
        if (!(Format & DT_NOCLIP)) p->setClipRect(GraphicsQt::ToQRect(R), Qt::IntersectClip);
        p->setFont(f);
        const QColor ink = GraphicsQt::ToQColor(font_->Color());
        const int underlineWidth = std::max(1, m.lineWidth());
        int y = top;
        for (const TextLine& line : lines) {
            int x = R.Left;
            // Each line is aligned on its own, using its own width.
            if (Format & DT_CENTER) x = R.Left + (R.Width() - line.width) / 2;
            else if (Format & DT_RIGHT) x = R.Right - line.width;
            // The background is filled only behind each line's width, not across the whole of R.
            if (brush_->Style() != bsClear)
                p->fillRect(QRect(x, y, line.width, lineHeight), GraphicsQt::ToQColor(brush_->Color()));
            p->setPen(ink);
            // Tab segments are drawn at their offsets from the line start, with the baseline at
            // the ascent.
            for (const auto& [dx, seg] : box.Segments(line.text)) p->drawText(x + dx, y + m.ascent(), Q(seg));
            for (std::size_t mark : line.marks) {
                // The underline starts at the width of the text before the marked character and
                // spans that one character, which may be several bytes.
                const int ux = x + box.Width(line.text.substr(0, mark));
                const int uw = box.Width(line.text.substr(mark, NextChar(line.text, mark) - mark));
                // The underline is a filled bar under the baseline, at least one pixel down and at
                // least one pixel thick.
                p->fillRect(QRect(ux, y + m.ascent() + std::max(1, m.underlinePos()), uw, underlineWidth), ink);
            }
            y += lineHeight;
        }
        Changed();
    }
    // Returns the height from R.Top to the bottom of the text, counting any vertical offset; this
    // value is returned even when nothing could be drawn.
    return top - R.Top + height;
}

// ---- pixels and clipping --------------------------------------------------------------------------------
TColor TCanvas::Pixels(int X, int Y) const {
    QImage* img = d_->Pixels();
    if (!img) return CLR_INVALID;
    QPoint pt(X, Y);
    // Through a lent painter, logical coordinates are mapped by its world transform to device
    // pixels.
    if (d_->external) pt = d_->external->worldTransform().map(pt);
    // Points outside the image, like surfaces that cannot be read, give CLR_INVALID.
    if (!img->rect().contains(pt)) return CLR_INVALID;
    // The pixel's alpha is dropped; only red, green and blue come back.
    return GraphicsQt::FromQColor(img->pixelColor(pt));
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
    QPainter* p = d_->Painter();
    if (!p) return;
    Changing();
    PainterState state(p);
    // Source composition writes the colour exactly, replacing whatever alpha the pixel had.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(X, Y, 1, 1), GraphicsQt::ToQColor(Value));
    Changed();
}

TRect TCanvas::ClipRect() const {
    if (d_->external) {
        QPainter* p = d_->external;
        // On a lent painter, the answer is the bounding box of its clip, or else its viewport
        // mapped back into logical coordinates.
        QRect r = p->hasClipping() ? p->clipBoundingRect().toAlignedRect()
                                   : p->worldTransform().inverted().mapRect(p->viewport());
        return GraphicsQt::FromQRect(r);
    }
    // A canvas with no surface reports an empty rectangle.
    if (!d_->image || d_->image->isNull()) return {};
    QRect r = d_->image->rect();
    // Only the bounding box of the stored clip is reported, even when the clip region has holes.
    if (d_->clipped) r &= d_->clip.boundingRect();
    return GraphicsQt::FromQRect(r);
}

void TCanvas::IntersectClipRect(const TRect& R) {
    if (d_->external) {
        d_->external->setClipRect(GraphicsQt::ToQRect(R),
                                  d_->external->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        return;
    }
    // Without an image pointer the request is ignored; with a null image it is still recorded.
    if (!d_->image) return;
    const QRegion r(GraphicsQt::ToQRect(R));
    // The first call sets the clip to R, and later calls narrow it.
    d_->clip = d_->clipped ? d_->clip.intersected(r) : r;
    d_->clipped = true;
    // An open painter receives the new clip now; otherwise Painter() applies it when it opens one.
    if (d_->own) d_->own->setClipRegion(d_->clip);
}

void TCanvas::ExcludeClipRect(const TRect& R) {
    if (d_->external) {
        QPainter* p = d_->external;
        // Without a clip, the base is the bounds ClipRect reports, so the excluded area is cut
        // from the visible rectangle.
        const QRegion base = p->hasClipping()
                                 ? p->clipRegion()
                                 : QRegion(ClipRect().Left, ClipRect().Top, ClipRect().Width(), ClipRect().Height());
        p->setClipRegion(base.subtracted(QRegion(GraphicsQt::ToQRect(R))));
        return;
    }
    if (!d_->image) return;
    // With no stored clip, the base is the whole image.
    const QRegion base = d_->clipped ? d_->clip : QRegion(d_->image->rect());
    d_->clip = base.subtracted(QRegion(GraphicsQt::ToQRect(R)));
    d_->clipped = true;
    if (d_->own) d_->own->setClipRegion(d_->clip);
}

void TCanvas::ResetClip() {
    if (d_->external) {
        // Turns off every clip on the lent painter, including any set before BeginPaint.
        d_->external->setClipping(false);
        return;
    }
    // Clears the stored clip so that a painter opened later starts unclipped.
    d_->clipped = false;
    d_->clip = QRegion();
    if (d_->own) d_->own->setClipping(false);
}

// ---- drawing graphics -----------------------------------------------------------------------------------
void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    // The destination rectangle takes the graphic's own size, so no scaling takes place.
    Graphic->Draw(this, TRect(X, Y, X + Graphic->Width(), Y + Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    // The graphic is scaled to fill R.
    Graphic->Draw(this, R);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    QPainter* p = d_->Painter();
    // A source canvas without readable pixels, such as one lent a painter on something other than
    // an image, copies nothing.
    if (!p || !Canvas) return;
    QImage* src = Canvas->d_->Pixels();
    if (!src) return;
    const QImage part = src->copy(GraphicsQt::ToQRect(Source)); // a deep copy, even of our own pixels
    Changing();
    PainterState state(p);
    // Blackness and whiteness ignore the source and fill the destination.
    if (copyMode_ == cmBlackness || copyMode_ == cmWhiteness) {
        p->fillRect(GraphicsQt::ToQRect(Dest), copyMode_ == cmBlackness ? Qt::black : Qt::white);
    } else if (copyMode_ == cmDstInvert) {
        // Inverting with a black source flips every destination pixel under Dest.
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(GraphicsQt::ToQRect(Dest), Qt::black);
    } else {
        // cmSrcCopy uses Source composition so destination pixels are replaced outright; the other
        // modes map to raster operations. drawImage scales the copied part when Dest and Source
        // differ in size.
        p->setCompositionMode(copyMode_ == cmSrcCopy ? QPainter::CompositionMode_Source : CopyComposition(copyMode_));
        p->drawImage(GraphicsQt::ToQRect(Dest), part);
    }
    Changed();
}

namespace {

// A copy of an opaque image whose pixels of one colour are see-through.
QImage WithoutColor(const QImage& src, TColor color) {
    // The unpremultiplied format lets a zero pixel mean fully transparent.
    QImage out = src.convertToFormat(QImage::Format_ARGB32);
    // Only red, green and blue are compared; alpha in the source plays no part in the match.
    const QRgb key = qRgb(GetRValue(color), GetGValue(color), GetBValue(color)) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return out;
}

} // namespace

// Copies part of a bitmap with one colour made see-through. It uses the painter's current
// composition, so the canvas copy mode plays no part.
void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
    QPainter* p = d_->Painter();
    if (!p || !Bitmap || Bitmap->Empty()) return;
    Changing();
    const QImage part = Bitmap->Image()->image.copy(GraphicsQt::ToQRect(Source));
    PainterState state(p);
    p->drawImage(GraphicsQt::ToQRect(Dest), WithoutColor(part, Graphics::ColorToRGB(Color)));
    Changed();
}

// ---- graphics -------------------------------------------------------------------------------------------
TGraphic::TGraphic() : image_(std::make_unique<TGraphicImage>()) {}
TGraphic::~TGraphic() = default;

bool TGraphic::Empty() const { return image_->image.isNull(); }
// An empty graphic reports the size last requested through SetSize, so a bitmap set to 0x50 still
// reports a height of 50.
int TGraphic::Width() const { return image_->image.isNull() ? image_->emptyWidth : image_->image.width(); }
int TGraphic::Height() const { return image_->image.isNull() ? image_->emptyHeight : image_->image.height(); }
// The base graphic ignores size changes.
void TGraphic::SetWidth(int) {}
void TGraphic::SetHeight(int) {}

void TGraphic::SetTransparent(bool Value) {
    if (Value == transparent_) return;
    transparent_ = Value;
    Changed();
}

void TGraphic::Changed() {
    // Graphics set a modified flag rather than the stamp used by fonts, pens and brushes.
    modified_ = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const AnsiString& FileName) {
    // The whole file is read into memory first, so any failure to open it shows up as EFOpenError
    // before parsing starts.
    TStringStream stream(ReadPictureFile(FileName));
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

namespace {

QImage ReadImage(TStream* Stream, QByteArray* format = nullptr) {
    // Reads everything left in the stream, so the stream is consumed whether or not the picture
    // decodes.
    const std::string bytes = Stream->ReadAll();
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Orientation metadata is not applied, so pixels load as they are stored.
    reader.setAutoTransform(false);
    const QByteArray kind = reader.format().toLower(); // known only before the read
    QImage img = reader.read();
    // Undecodable bytes raise before the caller has changed anything.
    if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    if (format) *format = kind;
    return img;
}

} // namespace

void TGraphic::LoadFromStream(TStream* Stream) {
    QImage img = ReadImage(Stream);
    // The canvas painter is ended before its image is replaced.
    ReleasePainter();
    image_->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The transparency flag follows whether the loaded picture has an alpha channel.
    transparent_ = img.hasAlphaChannel();
    Changed();
}

void TGraphic::SaveToStream(TStream* Stream) {
    // Ends any canvas painter so the image is not under an active painter while it is encoded.
    ReleasePainter();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The encoding format comes from the subclass's SaveFormat.
    QImageWriter writer(&buffer, SaveFormat());
    // A null image writes nothing and raises nothing, leaving the stream with zero bytes added.
    if (!image_->image.isNull() && !writer.write(image_->image))
        throw EInvalidGraphic("Cannot write image: " + writer.errorString().toStdString());
    Stream->WriteBuffer(data.constData(), data.size());
}

void TGraphic::Assign(TPersistent* Source) {
    // Assigning a graphic to itself does nothing.
    if (Source == this) return;
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        g->ReleasePainter();
        ReleasePainter();
        // copy() gives this graphic its own pixels, so later drawing on either graphic does not
        // reach the other.
        image_->image = g->image_->image.copy();
        transparent_ = g->transparent_;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TGraphic::Draw(TCanvas* ACanvas, const TRect& Dest) {
    QPainter* p = ACanvas->Private()->Painter();
    if (!p) return;
    // The image is drawn scaled into Dest with the painter's current composition.
    PainterState state(p);
    p->drawImage(GraphicsQt::ToQRect(Dest), image_->image);
}

// Icons are transparent from the start.
TIcon::TIcon() { transparent_ = true; }

// ---- bitmap ---------------------------------------------------------------------------------------------
TBitmap::TBitmap() {}

// Ends the canvas painter before the bitmap's members go away.
TBitmap::~TBitmap() { ReleasePainter(); }

// Creates the canvas on first use. It points at the bitmap's own QImage, and drawing on it marks
// the bitmap changed.
TCanvas* TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        // The canvas keeps a pointer to this QImage object, so replacing the image by assignment
        // keeps the pointer valid. That is also why every replacement first ends the painter.
        canvas_->Private()->image = &image_->image;
        canvas_->OnChange = [this](TObject*) { Changed(); };
    }
    return canvas_.get();
}

void TBitmap::ReleasePainter() {
    if (canvas_) canvas_->Private()->Release();
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    // Negative sizes are clamped to zero.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    // The comparison uses Width() and Height(), so an empty bitmap compares against its recorded
    // size.
    if (AWidth == Width() && AHeight == Height()) return;
    ReleasePainter();
    // The requested size is recorded even when it leaves the image empty.
    image_->emptyWidth = AWidth;
    image_->emptyHeight = AHeight;
    if (AWidth == 0 || AHeight == 0) {
        image_->image = QImage();
    } else {
        QImage img(AWidth, AHeight, QImage::Format_RGB32);
        // New area is white. Existing pixels are copied to the top-left with Source composition,
        // so they arrive unchanged and are cropped when the size shrinks.
        img.fill(Qt::white);
        if (!image_->image.isNull()) {
            QPainter p(&img);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, image_->image);
        }
        image_->image = img;
    }
    Changed();
}

void TBitmap::SetWidth(int Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { SetSize(Width(), Value); }

TColor TBitmap::TransparentColor() {
    // A fixed colour other than clDefault wins, reduced to its RGB bytes.
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault)
        return Graphics::ColorToRGB(transparentColor_) & 0xFFFFFF;
    // A monochrome bitmap is keyed on white, and an empty one has no colour.
    if (Monochrome()) return clWhite;
    if (Empty()) return CLR_INVALID;
    // Otherwise the key is the bottom-left pixel, read through the canvas, which is created if
    // needed.
    return Canvas()->Pixels(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == transparentColor_) return;
    // clDefault switches back to automatic; any other colour fixes the key.
    transparentMode_ = Value == clDefault ? tmAuto : tmFixed;
    transparentColor_ = Value;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == transparentMode_) return;
    // Switching to fixed freezes the current automatic colour, such as the bottom-left pixel, as
    // the fixed key.
    if (Value == tmAuto) SetTransparentColor(clDefault);
    else SetTransparentColor(TransparentColor());
}

void TBitmap::Assign(TPersistent* Source) {
    if (Source == this) return;
    // Copies the bitmap-only settings, then lets the base class copy the pixels and fire Changed.
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        transparentColor_ = b->transparentColor_;
        transparentMode_ = b->transparentMode_;
        pixelFormat_ = b->pixelFormat_;
        TGraphic::Assign(Source);
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        // Another kind of picture becomes its pixels over white.
        ReleasePainter();
        // Sizes come from the source's Width and Height, clamped at zero; a zero side gives a null
        // image and no painting.
        QImage img(std::max(0, g->Width()), std::max(0, g->Height()), QImage::Format_RGB32);
        if (!img.isNull()) {
            img.fill(Qt::white);
            g->ReleasePainter();
            QPainter p(&img);
            // The default SourceOver blends the source's alpha onto the white fill.
            p.drawImage(0, 0, g->Image()->image);
        }
        image_->image = img;
        transparent_ = g->Transparent();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::LoadFromStream(TStream* Stream) {
    QImage img = ReadImage(Stream);
    ReleasePainter();
    // Pixels with alpha are blended onto white, since the bitmap stores opaque RGB32.
    if (img.hasAlphaChannel()) {
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        // The painter must end before flat is assigned away, as it is still drawing on it.
        p.end();
        img = flat;
    }
    // Unlike the base class, the transparency flag is left untouched.
    image_->image = img.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Dest) {
    QPainter* p = ACanvas->Private()->Painter();
    if (!p || Empty()) return;
    PainterState state(p);
    // A transparent bitmap has its key colour cut out and ignores the canvas copy mode.
    if (Transparent()) {
        p->drawImage(GraphicsQt::ToQRect(Dest), WithoutColor(image_->image, TransparentColor()));
        return;
    }
    const TCopyMode mode = ACanvas->CopyMode();
    // Otherwise cmSrcCopy replaces destination pixels outright, and the other modes use their
    // raster operations.
    p->setCompositionMode(mode == cmSrcCopy ? QPainter::CompositionMode_Source : CopyComposition(mode));
    p->drawImage(GraphicsQt::ToQRect(Dest), image_->image);
}

// ---- picture --------------------------------------------------------------------------------------------
TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Relays any change of the held graphic, or of the picture itself, to the picture's listener.
void TPicture::Changed(TObject*) {
    if (OnChange) OnChange(this);
}

void TPicture::Adopt(TGraphic* Graphic) {
    // Deletes the previous graphic and takes ownership of the new one, which may be null.
    graphic_.reset(Graphic);
    // The graphic's change events are routed through the picture from now on.
    if (graphic_) graphic_->OnChange = [this](TObject* s) { Changed(s); };
    // Fires even when clearing, so listeners see every replacement.
    Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
    if (!Value) {
        Adopt(nullptr);
        return;
    }
    // Passing the graphic already held does nothing.
    if (Value == graphic_.get()) return;
    // Stores a copy made with NewEmpty and Assign, so the caller keeps ownership of Value and the
    // picture owns its own graphic.
    std::unique_ptr<TGraphic> copy(Value->NewEmpty());
    copy->Assign(Value);
    Adopt(copy.release());
}

TBitmap* TPicture::Bitmap() {
    // Any graphic that is not a bitmap is discarded and replaced by an empty bitmap.
    if (!dynamic_cast<TBitmap*>(graphic_.get())) Adopt(new TBitmap);
    return static_cast<TBitmap*>(graphic_.get());
}

TIcon* TPicture::Icon() {
    // Likewise, any graphic that is not an icon is replaced by an empty icon.
    if (!dynamic_cast<TIcon*>(graphic_.get())) Adopt(new TIcon);
    return static_cast<TIcon*>(graphic_.get());
}

void TPicture::LoadFromFile(const AnsiString& FileName) {
    TStringStream stream(ReadPictureFile(FileName));
    LoadFromStream(&stream);
}

void TPicture::LoadFromStream(TStream* Stream) {
    // The stream is read twice, once to detect the kind and once to load, so it must support
    // seeking back to its start.
    const std::int64_t start = Stream->Position();
    QByteArray format;
    ReadImage(Stream, &format); // tells the kind, or raises for bytes that are no picture
    Stream->SetPosition(start);
    std::unique_ptr<TGraphic> g;
    // Unrecognised formats fall through to the PNG class.
    if (format == "bmp" || format == "dib") g = std::make_unique<TBitmap>();
    else if (format == "ico" || format == "cur") g = std::make_unique<TIcon>();
    else if (format == "jpeg" || format == "jpg") g = std::make_unique<TJPEGImage>();
    else if (format == "gif") g = std::make_unique<TGIFImage>();
    else g = std::make_unique<TPngImage>();
    g->LoadFromStream(Stream);
    Adopt(g.release());
}

void TPicture::SaveToFile(const AnsiString& FileName) {
    // With no graphic, nothing is written and no file is created.
    if (graphic_) graphic_->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
    // A null source clears the picture.
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        // Another picture's graphic is copied, not shared.
        SetGraphic(p->Graphic());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

int GetDeviceCaps(TCanvas* Canvas, int Index) {
    // Only the two logical-pixel indices are answered; every other index gives 0.
    if (Index != LOGPIXELSX && Index != LOGPIXELSY) return 0;
    QPaintDevice* device = nullptr;
    if (Canvas) {
        if (QPainter* p = Canvas->Private()->external) device = p->device();
        else if (QImage* img = Canvas->Private()->image) device = img;
    }
    // With no canvas or surface, 96 is assumed.
    if (!device) return 96;
    const int dpi = Index == LOGPIXELSX ? device->logicalDpiX() : device->logicalDpiY();
    // A device that reports no positive density also falls back to 96.
    return dpi > 0 ? dpi : 96;
}
