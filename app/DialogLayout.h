#pragma once
// How the settings dialog and its font picker put their controls: each control made on its parent
// at its place, named as the forms name it.
#include "Controls.h"
#include "StdCtrls.h"
#include "dxfCheckBox.h"

namespace DialogLayout {

template <class T>
T* Make(TWinControl* parent, int l, int t, int w, int h) {
    T* c = new T(parent);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}
// A control with its name and, when given, its caption.
template <class T>
T* Named(TWinControl* parent, const char* name, int l, int t, int w, int h, const char* caption = nullptr) {
    T* c = Make<T>(parent, l, t, w, h);
    c->SetName(name);
    if (caption) c->SetCaption(caption);
    return c;
}
inline TLabel* AddLabel(TWinControl* parent, int l, int t, const char* text) {
    TLabel* lbl = Make<TLabel>(parent, l, t, 160, 16);
    lbl->SetCaption(text);
    return lbl;
}
inline TdxfCheckBox* Check(TWinControl* parent, const char* name, int l, int t, int w, const char* text) {
    return Named<TdxfCheckBox>(parent, name, l, t, w, 18, text);
}

} // namespace DialogLayout
