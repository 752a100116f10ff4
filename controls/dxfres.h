#pragma once
// Bitmaps of the flat controls: the font-kind glyphs and the check-box glyph strip (14 styles of four
// square cells: unchecked, checked, unchecked disabled, checked disabled). Each control keeps what it
// was given; nothing is shared between controls.
#include <memory>

#include "Graphics.h"
#include "ImgList.h"

namespace dxfres {
// The program's bitmap "CHECKBOX"; empty when the program lacks it.
std::unique_ptr<TBitmap> LoadCBBmp();
// Two masked glyphs of the program's bitmaps: 0 a TrueType font ("TTFONT"), 1 a device font
// ("DEVICEFONT").
std::unique_ptr<TImageList> MakeImageList();
// The number of glyph styles in Strip (at least 1, also for an empty strip).
int StyleCount(const TBitmap& Strip);
// Makes Surface, an off-screen surface a control paints through, at least Width x Height; it only
// ever grows.
void GrowSurface(TBitmap& Surface, int Width, int Height);
} // namespace dxfres
