// The to-do list's column header.
#include "TodoHeader.h"

#include "EditBoxes.h"
#include "ExtCtrls.h"
#include "TodoListDraw.h"

using TodoListDraw::AlignFlags;
using TodoListDraw::GridGrey;
using TodoListDraw::Line;

TTodoHeader::TTodoHeader(TComponent* AOwner) : THeader(AOwner) {
    SetColor(clBtnFace);
    // The caption editor is a hidden child that MouseDown moves over a section; leaving it commits
    // the edit.
    captionEditor_ = new TPlainMemo(this);
    captionEditor_->SetVisible(false);
    captionEditor_->SetBorderSingle(false);
    captionEditor_->OnExit = [this](TObject*) { EndSectionEdit(); };
}

// Cleared so that the editor, owned by the header, cannot call EndSectionEdit once the header's
// destruction has begun.
TTodoHeader::~TTodoHeader() { captionEditor_->OnExit = nullptr; }

// Each of these setters only stores the value and repaints; none checks the value or raises an
// event.
void TTodoHeader::SetAlignment(TAlignment Value) {
    alignment_ = Value;
    Invalidate();
}
void TTodoHeader::SetVAlignment(THeaderVAlignment Value) {
    vAlignment_ = Value;
    Invalidate();
}
void TTodoHeader::SetLineColor(TColor Value) {
    lineColor_ = Value;
    Invalidate();
}
void TTodoHeader::SetFlat(bool Value) {
    flat_ = Value;
    Invalidate();
}
void TTodoHeader::SetImages(TCustomImageList* Value) {
    images_ = Value;
    Invalidate();
}
void TTodoHeader::SetImagePosition(TImagePosition Value) {
    imagePosition_ = Value;
    Invalidate();
}
void TTodoHeader::SetOrientation(THeaderOrientation Value) {
    orientation_ = Value;
    Invalidate();
}
void TTodoHeader::SetSectionDragDrop(bool Value) {
    sectionDragDrop_ = Value;
    Invalidate();
}
void TTodoHeader::SetSortedSection(int Value) {
    sortedSection_ = Value;
    Invalidate();
}
void TTodoHeader::SetSortDirection(TSortDirection Value) {
    sortDirection_ = Value;
    Invalidate();
}
void TTodoHeader::SetSortShow(bool Value) {
    sortShow_ = Value;
    Invalidate();
}
void TTodoHeader::SetSectionEdit(bool Value) {
    sectionEdit_ = Value;
    Invalidate();
}
void TTodoHeader::SetItemHeight(int Value) {
    itemHeight_ = Value;
    Invalidate();
}
void TTodoHeader::SetTextHeight(int Value) {
    textHeight_ = Value;
    Invalidate();
}

// Returns the last section starting before the point, measured along the header: with widths 50
// and 80, X = 60 gives 1, X = 50 gives 0 (a boundary belongs to the left section), X = 300 still
// gives 1, and X <= 0 gives -1.
int TTodoHeader::XYToSection(int X, int Y) const {
    const int p = orientation_ == hoHorizontal ? X : Y;
    int pos = 0, result = -1;
    for (int i = 0; i < Sections()->Count(); ++i) {
        if (pos >= p) break;
        result = i;
        pos += SectionWidth(i);
    }
    return result;
}

TRect TTodoHeader::SectionRect(int Index) const {
    const TRect client = ClientRect();
    const int extent = orientation_ == hoHorizontal ? client.Right : client.Bottom;
    int pos = 0;
    for (int i = 0; i < Sections()->Count(); ++i) {
        int end = pos + SectionWidth(i);
        // A section becomes the last one drawn, stretched or cut to the client's extent, when it
        // is the final section or ends less than 2 pixels short of the edge or beyond it; e.g.
        // extent 200 and widths 100, 99, 50 make section 1 run to 200 and section 2 an empty
        // rectangle.
        const bool last = i == Sections()->Count() - 1 || extent - end < 2;
        if (last) end = extent;
        if (i == Index) {
            return orientation_ == hoHorizontal ? TRect{pos, client.Top, end, client.Bottom}
                                                : TRect{client.Left, pos, client.Right, end};
        }
        if (last) break;
        pos = end;
    }
    return {};
}

// A small triangle eight pixels across around (X, Y), pointing up when ascending and down
// otherwise, with a white side and a grey side; the pen is left black.
void TTodoHeader::DrawSortMark(TCanvas* C, int X, int Y) {
    C->Pen()->SetWidth(1);
    if (sortDirection_ == sdAscending) {
        C->Pen()->SetColor(clWhite);
        C->MoveTo(X - 4, Y + 4);
        C->LineTo(X + 4, Y + 4);
        C->LineTo(X, Y - 4);
        C->Pen()->SetColor(GridGrey);
        C->LineTo(X - 4, Y + 4);
    } else {
        C->Pen()->SetColor(clWhite);
        C->MoveTo(X + 4, Y - 4);
        C->LineTo(X, Y + 4);
        C->Pen()->SetColor(GridGrey);
        C->LineTo(X - 4, Y - 4);
        C->LineTo(X + 4, Y - 4);
    }
    C->Pen()->SetColor(clBlack);
}

void TTodoHeader::Paint() {
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->Pen()->SetColor(lineColor_ == clNone ? Color() : lineColor_);
    const TRect client = ClientRect();
    if (Sections()->Count() == 0) C->FillRect(client);
    for (int i = 0; i < Sections()->Count(); ++i) {
        const TRect r = SectionRect(i);
        // An empty rectangle from SectionRect means no later section is visible either.
        if (r.Width() <= 0 && r.Height() <= 0) break;
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color());
        C->FillRect(r);
        TRect text = r;
        InflateRect(text, -4, -2);
        text.Bottom = text.Top + textHeight_;
        const bool mark = i == sortedSection_ && sortShow_;
        // 16 pixels are kept free on the right for the sort mark.
        if (mark) text.Right -= 16;
        const AnsiString caption = Sections()->Get(i);
        unsigned flags = AlignFlags(alignment_) | DT_NOPREFIX | DT_END_ELLIPSIS;
        // Only a single-line caption takes the vertical alignment; a caption holding a carriage
        // return wraps from the top instead.
        if (caption.find('\r') == AnsiString::npos) {
            flags |= DT_SINGLELINE;
            flags |= vAlignment_ == vtaCenter ? DT_VCENTER : vAlignment_ == vtaBottom ? DT_BOTTOM : DT_TOP;
        } else {
            flags |= DT_WORDBREAK;
        }
        C->Brush()->SetStyle(bsClear);
        TRect drawn = text;
        C->DrawText(caption, drawn, flags);
        C->Brush()->SetStyle(bsSolid);
        if (mark) {
            TRect measured = text;
            // Measured without the vertical flags, so the rectangle keeps its top and takes the
            // text's own height.
            C->DrawText(caption, measured, (flags & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
            const int tw = std::min(measured.Width(), text.Width());
            const int th = measured.Height();
            // The mark follows the text as actually drawn: left-aligned text at 4 measuring 40
            // puts it at 52, or at r.Right - 8 if that is smaller.
            int textLeft = text.Left;
            if (alignment_ == taRightJustify) textLeft = text.Right - tw;
            else if (alignment_ == taCenter) textLeft = text.Left + (text.Width() - tw) / 2;
            int textTop = text.Top;
            if (flags & DT_VCENTER) textTop = text.Top + (text.Height() - th) / 2;
            else if (flags & DT_BOTTOM) textTop = text.Bottom - th;
            // Beside the caption, but never past the section's own edge.
            const int x = std::min(textLeft + tw + 8, r.Right - 8);
            DrawSortMark(C, x, textTop + 6);
        }
        if (flat_) {
            // A flat header divides sections by a line at each section's start, skipping the
            // first, and only when a line colour is set.
            if (i > 0 && lineColor_ != clNone) {
                C->Pen()->SetColor(lineColor_);
                if (orientation_ == hoHorizontal) Line(C, r.Left + 1, r.Top + 2, r.Left + 1, r.Bottom - 2);
                else Line(C, r.Left + 2, r.Top + 2, r.Right - 2, r.Top + 2);
            }
        } else {
            TRect edge = r;
            ExtCtrls::Frame3D(C, edge, clBtnHighlight, clBtnShadow, 1);
        }
    }
}

void TTodoHeader::EndSectionEdit() {
    if (!captionEditor_->Visible() || editSection_ < 0) return;
    // editSection_ is cleared before anything else so that a second call, e.g. from the editor's
    // OnExit while it is being hidden, stops at the guard.
    const int section = editSection_;
    editSection_ = -1;
    // Only the first line of the editor becomes the caption, and the section gets back the width
    // it had when editing began.
    AnsiString text = captionEditor_->Lines()->Count() > 0 ? captionEditor_->Lines()->Get(0) : AnsiString();
    // The section may have been removed while editing; its text is then dropped.
    if (section < Sections()->Count()) {
        Sections()->Put(section, text);
        SetSectionWidth(section, editSectionWidth_);
    }
    captionEditor_->SetVisible(false);
    if (OnSectionEditEnd) OnSectionEditEnd(this);
}

void TTodoHeader::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const int section = XYToSection(X, Y);
    // A right press still reaches the base class and reports the section, -1 before the first one.
    if (Button == mbRight) {
        THeader::MouseDown(Button, Shift, X, Y);
        if (OnRightClick) OnRightClick(this, section);
        return;
    }
    if (Button != mbLeft) {
        THeader::MouseDown(Button, Shift, X, Y);
        return;
    }
    // The drag only ends in MouseUp, which releases the capture taken here.
    if (sectionDragDrop_ && !dragging_) {
        dragSection_ = section;
        dragging_ = true;
        SetCursor(crDrag);
        SetMouseCapture(true);
    }
    if (sectionEdit_) {
        // Any open edit is committed before a new one opens, even on a press outside all sections.
        EndSectionEdit();
        if (section >= 0) {
            TRect r = SectionRect(section);
            // Net effect: left and top move in by 4 while right and bottom stay, e.g. {0,0,100,20}
            // becomes {4,4,100,20}.
            InflateRect(r, -2, -2);
            OffsetRect(r, 2, 2);
            captionEditor_->SetParent(this);
            captionEditor_->SetBoundsRect(r);
            captionEditor_->SetColor(Color());
            captionEditor_->SetFont(Font());
            captionEditor_->Lines()->SetText(Sections()->Get(section));
            editSection_ = section;
            editSectionWidth_ = SectionWidth(section);
            captionEditor_->SetVisible(true);
            captionEditor_->SelectAll();
            if (captionEditor_->CanFocus()) captionEditor_->SetFocus();
        }
    }
    THeader::MouseDown(Button, Shift, X, Y);
    if (OnPress) {
        bool inside = false;
        if (section >= 0) {
            const TRect r = SectionRect(section);
            const int p = orientation_ == hoHorizontal ? X : Y;
            const int lo = orientation_ == hoHorizontal ? r.Left : r.Top;
            // Inside means more than 4 pixels from both ends of the section's own width: a section
            // at 50 of width 80 counts X from 55 to 125.
            inside = p - lo > 4 && lo + SectionWidth(section) - p > 4;
        }
        OnPress(this, section, inside);
    }
    // Raised once per click, on the press that sorted.
    if (OnClick) OnClick(this, section);
}

void TTodoHeader::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    THeader::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !dragging_) return;
    dragging_ = false;
    SetCursor(crDefault);
    SetMouseCapture(false);
    // The drop target is taken from the release point; a drop on the same section or outside all
    // sections raises no event.
    const int to = XYToSection(X, Y);
    if (to >= 0 && to != dragSection_ && dragSection_ >= 0 && OnDragDrop) OnDragDrop(this, dragSection_, to);
}
