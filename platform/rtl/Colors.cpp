/*
 * Maps colour values to RGB and to and from their names, using only constant tables and keeping no
 * state. ColorToRGB treats any negative value as a system colour, which is the form SysColor
 * builds by setting the top bit, and reads its default from a 31-entry table by the low byte.
 * ColorName and IdentToColor walk the same name table in order. ColorName matches the value and
 * IdentToColor matches the spelling without regard to case, so each listed name and its value turn
 * into each other.
 */
#include "Colors.h"

#include <strings.h>

namespace Graphics {
namespace {

// The classic Windows defaults, so that pages and tests come out the same everywhere.
constexpr TColor kSystemColors[31] = {RGB(200, 200, 200), RGB(0, 128, 128),   RGB(10, 36, 106),   RGB(128, 128, 128),
                                      RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                                      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
                                      RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
                                      RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
                                      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
                                      RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
                                      RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216)};

// Pairs a colour value with its name spelt as the class library writes it. That spelling is both
// what ColorName gives back and what IdentToColor accepts.
struct NamedColor {
    TColor color;
    const char* name;
};
// Values missing here have no name, such as clLtGray, clDkGray, clHotLight and the gradient
// caption colours. ColorName returns nullptr for them, and IdentToColor rejects their spelling.
constexpr NamedColor kNames[] = {{clBlack, "clBlack"},
                                 {clMaroon, "clMaroon"},
                                 {clGreen, "clGreen"},
                                 {clOlive, "clOlive"},
                                 {clNavy, "clNavy"},
                                 {clPurple, "clPurple"},
                                 {clTeal, "clTeal"},
                                 {clGray, "clGray"},
                                 {clSilver, "clSilver"},
                                 {clRed, "clRed"},
                                 {clLime, "clLime"},
                                 {clYellow, "clYellow"},
                                 {clBlue, "clBlue"},
                                 {clFuchsia, "clFuchsia"},
                                 {clAqua, "clAqua"},
                                 {clWhite, "clWhite"},
                                 {clMoneyGreen, "clMoneyGreen"},
                                 {clSkyBlue, "clSkyBlue"},
                                 {clCream, "clCream"},
                                 {clMedGray, "clMedGray"},
                                 {clNone, "clNone"},
                                 {clDefault, "clDefault"},
                                 {clScrollBar, "clScrollBar"},
                                 {clBackground, "clBackground"},
                                 {clActiveCaption, "clActiveCaption"},
                                 {clInactiveCaption, "clInactiveCaption"},
                                 {clMenu, "clMenu"},
                                 {clWindow, "clWindow"},
                                 {clWindowFrame, "clWindowFrame"},
                                 {clMenuText, "clMenuText"},
                                 {clWindowText, "clWindowText"},
                                 {clCaptionText, "clCaptionText"},
                                 {clActiveBorder, "clActiveBorder"},
                                 {clInactiveBorder, "clInactiveBorder"},
                                 {clAppWorkSpace, "clAppWorkSpace"},
                                 {clHighlight, "clHighlight"},
                                 {clHighlightText, "clHighlightText"},
                                 {clBtnFace, "clBtnFace"},
                                 {clBtnShadow, "clBtnShadow"},
                                 {clGrayText, "clGrayText"},
                                 {clBtnText, "clBtnText"},
                                 {clInactiveCaptionText, "clInactiveCaptionText"},
                                 {clBtnHighlight, "clBtnHighlight"},
                                 {cl3DDkShadow, "cl3DDkShadow"},
                                 {cl3DLight, "cl3DLight"},
                                 {clInfoText, "clInfoText"},
                                 {clInfoBk, "clInfoBk"}};

} // namespace

TColor ColorToRGB(TColor color) {
    if (color < 0) {
        // Only the low byte counts. clBtnFace is 0x8000000F, which gives index 15 and so RGB(212,
        // 208, 200), that is 0x00C8D0D4.
        const int index = color & 0xFF;
        // An index of 31 or more yields 0, the same value as clBlack.
        return index < 31 ? kSystemColors[index] : 0;
    }
    // Non-negative values pass through unchanged, plain RGB as well as clNone and clDefault.
    return color;
}

const char* ColorName(TColor color) {
    // Linear search in table order; the first entry with an equal value gives the name.
    for (const auto& n : kNames)
        if (n.color == color) return n.name;
    return nullptr;
}

// strcasecmp ignores ASCII case, so "CLRED" and "clred" both give clRed. ident must not be null.
bool IdentToColor(const char* ident, TColor& color) {
    for (const auto& n : kNames)
        if (strcasecmp(n.name, ident) == 0) {
            color = n.color;
            return true;
        }
    // On failure color keeps whatever the caller passed in.
    return false;
}

} // namespace Graphics
