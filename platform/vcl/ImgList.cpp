/*
 * Keeps a list of equally sized images, each an owned ARGB image, and draws them by index. Add and
 * AddMasked make a bitmap's left-out pixels fully transparent, then AddImages cuts the result into
 * tiles of the list's size and appends them. Each change calls Changed, which runs the list's
 * OnChange and then every registered TChangeLink's OnChange. A link and its list point at each
 * other: the link's destructor unregisters it, and the list's destructor clears each link's Sender
 * so no link calls back into a freed list.
 */
#include "ImgList.h"

#include <algorithm>

#include "GraphicsQt.h"

TChangeLink::~TChangeLink() {
    if (Sender) Sender->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
    for (TChangeLink* link : links_) link->Sender = nullptr;
}

void TCustomImageList::Changed() {
    if (OnChange) OnChange(this);
    const std::vector<TChangeLink*> links = links_; // a handler may unregister itself
    for (TChangeLink* link : links)
        if (link->OnChange) link->OnChange(this);
}

void TCustomImageList::SetWidth(int Value) {
    // Non-positive or unchanged sizes are ignored. The stored images are dropped because they were
    // cut to the old size, and listeners hear the change even if the list was already empty.
    if (Value <= 0 || Value == width_) return;
    width_ = Value;
    images_.clear();
    Changed();
}

void TCustomImageList::SetHeight(int Value) {
    if (Value <= 0 || Value == height_) return;
    height_ = Value;
    images_.clear();
    Changed();
}

// Cuts Source (with alpha) into images of the list's size, left to right. A source narrower than one
// image still gives one image, padded with see-through pixels, rather than silently nothing.
int TCustomImageList::AddImages(TGraphicImage* Source) {
    const QImage& src = Source->image;
    if (src.isNull()) return -1;
    const int first = Count();
    // For a 16-wide list, a 40-pixel source gives 2 images and its last 8 columns are dropped.
    // Rows below Height are dropped too, and a shorter source leaves the rest transparent.
    const int n = std::max(1, src.width() / width_);
    for (int i = 0; i < n; ++i) {
        auto img = std::make_unique<TGraphicImage>();
        img->image = QImage(width_, height_, QImage::Format_ARGB32_Premultiplied);
        img->image.fill(Qt::transparent);
        QPainter p(&img->image);
        // Source mode copies the pixels with their alpha instead of blending them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), src, QRect(i * width_, 0, width_, height_));
        p.end();
        images_.push_back(std::move(img));
    }
    Changed();
    // The index of the first new image; -1 when the source image is null.
    return first;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image || Image->Empty()) return -1;
    Image->ReleasePainter();
    TGraphicImage masked;
    // Non-premultiplied ARGB32 lets a pixel be cleared to 0, which is fully transparent, and keeps
    // each color's raw RGB for comparing.
    masked.image = Image->Image()->image.convertToFormat(QImage::Format_ARGB32);
    if (Mask && !Mask->Empty()) {
        Mask->ReleasePainter();
        const QImage& m = Mask->Image()->image;
        // Only the area where image and mask overlap is masked. A mask pixel with grey 128 or more
        // clears the image pixel.
        for (int y = 0; y < masked.image.height() && y < m.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(masked.image.scanLine(y));
            for (int x = 0; x < masked.image.width() && x < m.width(); ++x)
                if (qGray(m.pixel(x, y)) >= 128) line[x] = 0; // white in the mask: left out
        }
    }
    return AddImages(&masked);
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image || Image->Empty()) return -1;
    Image->ReleasePainter();
    TGraphicImage masked;
    masked.image = Image->Image()->image.convertToFormat(QImage::Format_ARGB32);
    const TColor c = Graphics::ColorToRGB(MaskColor);
    // Only RGB is compared, so a pixel of the mask color is left out whatever its alpha.
    const QRgb key = qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
    for (int y = 0; y < masked.image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.image.scanLine(y));
        for (int x = 0; x < masked.image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return AddImages(&masked);
}

void TCustomImageList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    images_.erase(images_.begin() + Index);
    Changed();
}

void TCustomImageList::Clear() {
    if (images_.empty()) return;
    images_.clear();
    Changed();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    if (!Canvas || Index < 0 || Index >= Count()) return;
    QPainter* p = Canvas->Private()->Painter();
    if (!p) return;
    // Greying works on this copy, so the stored image stays unchanged.
    QImage img = images_[static_cast<std::size_t>(Index)]->image;
    if (!Enabled) {
        // Disabled images are drawn in grey, keeping their outline.
        img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // Grey is squeezed into the upper half: black becomes 128 and white 255, with
                // alpha kept.
                const int g = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(g, g, g, qAlpha(line[x]));
            }
        }
    }
    // save and restore leave the canvas's painter as it was.
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(X, Y, img);
    p->restore();
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
    if (!Image || Index < 0 || Index >= Count()) return false;
    Image->SetSize(width_, height_);
    // The white background shows through the image's transparent pixels.
    Image->Canvas()->Brush()->SetColor(clWhite);
    Image->Canvas()->FillRect(TRect(0, 0, width_, height_));
    Draw(Image->Canvas(), 0, 0, Index);
    return true;
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    // Null or already registered links are ignored. A link still registered with another list is
    // moved here.
    if (!Value || std::find(links_.begin(), links_.end(), Value) != links_.end()) return;
    if (Value->Sender && Value->Sender != this) Value->Sender->UnRegisterChanges(Value);
    Value->Sender = this;
    links_.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    auto it = std::find(links_.begin(), links_.end(), Value);
    // A link that is not in this list is left as it is.
    if (it == links_.end()) return;
    links_.erase(it);
    Value->Sender = nullptr;
}
