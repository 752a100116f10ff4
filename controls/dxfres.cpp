#include "dxfres.h"

#include <algorithm>

#include "Resources.h"

namespace {

// Two 13 by 13 font-kind glyphs from the program's bitmaps, each masked by its bottom-left colour. A
// missing or broken bitmap adds nothing, so the list may be empty but is always there.
void AddGlyph(TImageList* list, const AnsiString& name) {
    TBitmap bmp;
    if (!Resources::LoadBitmap(&bmp, name)) return;
    if (list->Count() == 0) {
        list->SetWidth(bmp.Width());
        list->SetHeight(bmp.Height());
    }
    list->AddMasked(&bmp, bmp.TransparentColor());
}

} // namespace

namespace dxfres {

std::unique_ptr<TBitmap> LoadCBBmp() {
    auto strip = std::make_unique<TBitmap>();
    // Without the bitmap the strip stays empty and check boxes show no box.
    Resources::LoadBitmap(strip.get(), "CHECKBOX");
    return strip;
}

std::unique_ptr<TImageList> MakeImageList() {
    auto images = std::make_unique<TImageList>(nullptr);
    AddGlyph(images.get(), "TTFONT");
    AddGlyph(images.get(), "DEVICEFONT");
    return images;
}

int StyleCount(const TBitmap& Strip) {
    // An empty strip would divide by zero: it counts as one style without glyphs.
    if (Strip.Height() <= 0) return 1;
    return std::max(1, Strip.Width() / (4 * Strip.Height()));
}

void GrowSurface(TBitmap& Surface, int Width, int Height) {
    if (Surface.Width() < Width || Surface.Height() < Height)
        Surface.SetSize(std::max(Surface.Width(), Width), std::max(Surface.Height(), Height));
}

} // namespace dxfres
