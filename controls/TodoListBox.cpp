// The to-do list's rows: the looks they are painted with, their painting, keys and mouse.
#include "TodoListView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ExtCtrls.h"
#include "Resources.h"
#include "TodoListDraw.h"

using TodoListDraw::AlignFlags;
using TodoListDraw::GridGrey;
using TodoListDraw::Line;

namespace {

// A bitmap of the program drawn with its bottom-left colour left out; empty, and so drawn as nothing,
// when the program lacks it.
std::unique_ptr<TBitmap> ProgramGlyph(const AnsiString& name) {
    // A bitmap is always returned, even when the resource cannot be loaded, so callers can draw it
    // without a null check.
    auto bmp = std::make_unique<TBitmap>();
    Resources::LoadBitmap(bmp.get(), name);
    bmp->SetTransparent(true);
    return bmp;
}

// std::nearbyint follows the current rounding mode, which by default rounds halves to the even
// neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace

// ---- TProgressLook -----------------------------------------------------------------------------------
void TProgressLook::Assign(TPersistent* Source) {
    // Another TProgressLook hands over all four colours, followed by one OnChange. Any other
    // source goes to TPersistent::Assign. The setters are bypassed, so OnChange fires even when
    // every colour was already equal.
    auto* s = dynamic_cast<TProgressLook*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    unCompleteFontColor_ = s->unCompleteFontColor_;
    completeColor_ = s->completeColor_;
    unCompleteColor_ = s->unCompleteColor_;
    completeFontColor_ = s->completeFontColor_;
    if (OnChange) OnChange(this);
}

// This is the shared setter behind the four colour properties. Writing a colour that is already
// stored raises no OnChange, so it causes no repaint of the list.
void TProgressLook::Set(TColor& field, TColor Value) {
    if (field == Value) return;
    field = Value;
    if (OnChange) OnChange(this);
}
void TProgressLook::SetUnCompleteFontColor(TColor Value) { Set(unCompleteFontColor_, Value); }
void TProgressLook::SetCompleteColor(TColor Value) { Set(completeColor_, Value); }
void TProgressLook::SetUnCompleteColor(TColor Value) { Set(unCompleteColor_, Value); }
void TProgressLook::SetCompleteFontColor(TColor Value) { Set(completeFontColor_, Value); }

// ---- TCompleteCheck ----------------------------------------------------------------------------------
TCompleteCheck::TCompleteCheck() : unCompleted_(std::make_unique<TBitmap>()), completed_(std::make_unique<TBitmap>()) {}
TCompleteCheck::~TCompleteCheck() = default;

void TCompleteCheck::Changed() {
    if (OnChange) OnChange(this);
}

// The glyph bitmaps are filled through their own Assign rather than by taking the source's
// pointers, and the check type is copied. Changed is raised once for the whole copy.
void TCompleteCheck::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TCompleteCheck*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    unCompleted_->Assign(s->unCompleted_.get());
    completed_->Assign(s->completed_.get());
    checkType_ = s->checkType_;
    Changed();
}

// Value is only passed to the owned bitmap's Assign and the pointer is not kept. The caller's
// bitmap therefore stays the caller's.
void TCompleteCheck::SetUnCompletedGlyph(TBitmap* Value) {
    unCompleted_->Assign(Value);
    Changed();
}
void TCompleteCheck::SetCompletedGlyph(TBitmap* Value) {
    completed_->Assign(Value);
    Changed();
}
// Unlike TProgressLook, this setter raises Changed even when the type is unchanged.
void TCompleteCheck::SetCheckType(TCheckType Value) {
    checkType_ = Value;
    Changed();
}

// ---- TTodoListBox: rows ----------------------------------------------------------------------------------
TTodoListBox::TTodoListBox(TComponent* AOwner, TCustomTodoList* List)
    : TCustomListBox(AOwner),
      list_(List),
      previewFont_(std::make_unique<TFont>()),
      completionFont_(std::make_unique<TFont>()),
      priorityFont_(std::make_unique<TFont>()),
      progressLook_(std::make_unique<TProgressLook>()) {
    // With fixed owner drawing, every row is painted by DrawItem below at the same height.
    SetStyle(lbOwnerDrawFixed);
    // The format is read once, here, so later changes to SysUtils::ShortDateFormat do not reach
    // this list.
    DateFormat = SysUtils::ShortDateFormat;
    previewFont_->SetColor(clBlue);
    completionFont_->SetColor(clGray);
    completionFont_->SetStyle(TFontStyles{fsStrikeOut});
    priorityFont_->SetColor(clRed);
    // Any change to the preview, completion or priority font repaints the whole list.
    for (TFont* f : {previewFont_.get(), completionFont_.get(), priorityFont_.get()})
        f->OnChange = [this](TObject*) { Invalidate(); };
    progressLook_->OnChange = [this](TObject*) { Invalidate(); };

    // The priority pictures are 12 by 12 pixels. The strip is added with white as its mask colour,
    // and only when the resource loads. DrawItem picks image 4 minus the priority's ordinal, so
    // the strip's first picture is used for tpHighest.
    priorityImages_ = new TImageList(this);
    priorityImages_->SetWidth(12);
    priorityImages_->SetHeight(12);
    {
        TBitmap strip;
        if (Resources::LoadBitmap(&strip, "KDVTODO01")) priorityImages_->AddMasked(&strip, clWhite);
    }
    // These two glyphs are drawn by DrawCheck when the check type is ctCheckMark.
    checkedGlyph_ = ProgramGlyph("KDVTODO02");
    uncheckedGlyph_ = ProgramGlyph("KDVTODO03");
    // The row handle shows the program's check mark picture, as the complete mark does.
    handleGlyph_ = ProgramGlyph("KDVTODO02");

    // The list box is both the owner and the ITodoListView of its collections, so their changes
    // call back into this object. The destructor resets items before columns.
    columns_ = std::make_unique<TTodoColumnCollection>(this, this);
    items_ = std::make_unique<TTodoItemCollection>(this, this);

    // Every editor is created with this list as its owner.
    textEditor_ = new TInplaceEdit(this);
    notesEditor_ = new TInplaceMemo(this);
    dateEditor_ = new TTodoDateTimePicker(this);
    numberEditor_ = new TInplaceSpinEdit(this);
    priorityEditor_ = new TInplaceODListBox(this);
    priorityEditor_->ImageList = priorityImages_;
    statusEditor_ = new TInplaceListBox(this);
    // Text, notes, number, priority and status editors share this end-of-edit handler:
    // EditorOnExit gets the editor first, and AdvanceEdit then runs only when the editor asked to
    // advance.
    const TEditEndEvent editEnded = [this](TObject* Editor, bool Advance) {
        EditorOnExit(Editor);
        if (Advance) AdvanceEdit();
    };
    textEditor_->OnEditEnd = editEnded;
    notesEditor_->OnEditEnd = editEnded;
    numberEditor_->OnEditEnd = editEnded;
    // The date editor ignores the advance flag and gives focus back to the list, when it can take
    // focus, before EditorOnExit runs.
    dateEditor_->OnEditEnd = [this](TObject* Editor, bool) {
        if (CanFocus()) SetFocus();
        EditorOnExit(Editor);
    };
    // Both list-style editors record where a choice was clicked. IsEditing tells each one whether
    // it is the active editor.
    for (TInplaceListBox* e : {static_cast<TInplaceListBox*>(priorityEditor_), statusEditor_}) {
        e->OnEditEnd = editEnded;
        e->OnChoiceClick = [this](TObject*, const TPoint& Screen) { ChoiceClicked(Screen); };
        e->IsEditing = [this](TObject* Editor) { return activeEditor_ == Editor; };
    }
    // The editors' borderless host form also ends the edit when it is deactivated.
    editorParent_ = new TForm(this);
    editorParent_->SetBorderStyle(bsNone);
    editorParent_->OnDeactivate = [this](TObject* s) { EditorOnExit(s); };
    // This is a one-shot timer: it is armed by ChoiceClicked and switches itself off after 500 ms.
    // While it runs, WndProc swallows a list click that lands on the choice click's spot.
    choiceClickTimer_ = new TTimer(this);
    choiceClickTimer_->SetEnabled(false);
    choiceClickTimer_->SetInterval(500);
    choiceClickTimer_->OnTimer = [this](TObject*) { choiceClickTimer_->SetEnabled(false); };
    // All editors start hidden, and losing focus ends the edit through EditorOnExit.
    for (TWinControl* e : std::initializer_list<TWinControl*>{textEditor_, notesEditor_, dateEditor_, numberEditor_,
                                                              priorityEditor_, statusEditor_}) {
        e->SetVisible(false);
        e->OnExit = [this](TObject* s) { EditorOnExit(s); };
    }
}

TTodoListBox::~TTodoListBox() {
    // The editors go before the collections they point into.
    activeEditor_ = nullptr;
    // The handlers that call back into this list are cleared, so the editors and the host form,
    // which this component owns and which go after this body, cannot reach it.
    editItem_ = nullptr;
    for (TWinControl* e : std::initializer_list<TWinControl*>{textEditor_, notesEditor_, dateEditor_, numberEditor_,
                                                              priorityEditor_, statusEditor_})
        e->OnExit = nullptr;
    editorParent_->OnDeactivate = nullptr;
    for (TFont* f : {previewFont_.get(), completionFont_.get(), priorityFont_.get()}) f->OnChange = nullptr;
    progressLook_->OnChange = nullptr;
    // Items and columns leave without telling a list that is going.
    items_->BeginUpdate();
    // These BeginUpdate calls have no matching EndUpdate. Items are reset before columns.
    columns_->BeginUpdate();
    items_.reset();
    columns_.reset();
}

// This setter and the five after it repaint the whole list even when the value has not changed.
void TTodoListBox::SetImages(TCustomImageList* Value) {
    images_ = Value;
    Invalidate();
}

void TTodoListBox::SetGridLines(bool Value) {
    gridLines_ = Value;
    Invalidate();
}

void TTodoListBox::SetPreview(bool Value) {
    preview_ = Value;
    Invalidate();
}

void TTodoListBox::SetShowSelection(bool Value) {
    showSelection_ = Value;
    Invalidate();
}

void TTodoListBox::SetSelectionColor(TColor Value) {
    selectionColor_ = Value;
    Invalidate();
}

void TTodoListBox::SetSelectionFontColor(TColor Value) {
    selectionFontColor_ = Value;
    Invalidate();
}

void TTodoListBox::SetEditColumn(int Value) {
    // The value is clamped to an existing column. With three columns, 5 becomes 2 and -1 becomes
    // 0. With no columns, or before columns_ exists, the result is 0.
    editColumn_ = std::clamp(Value, 0, std::max(0, columns_ ? columns_->Count() - 1 : 0));
    if (ItemIndex() >= 0) RepaintItem(ItemIndex());
}

// This is the height of a row's cell line only. DrawItem paints the notes band from this height
// down to the row's bottom.
int TTodoListBox::CellHeight() const { return list_ ? list_->ItemHeight() : ItemHeight(); }

void TTodoListBox::SynchItems() {
    // Nothing is synced while the component loads, while updates are pending, or before items_
    // exists. Loaded and the last EndUpdate run it again.
    if (HasState(csLoading) || updateCount_ > 0 || !items_) return;
    // The row strings are kept as empty placeholders because rows are painted from items_. If
    // trimming lost the selection, it moves to the nearest row that remains: with row 4 selected
    // and the items cut from 5 to 3, row 2 becomes selected.
    const int before = ItemIndex();
    {
        UpdateGuard update(*Items());
        while (Count() > items_->Count()) Items()->Delete(Count() - 1);
        while (Count() < items_->Count()) Items()->Add("");
    }
    if (ItemIndex() < 0 && before >= 0 && Count() > 0) SetItemIndex(std::min(before, Count() - 1));
    Invalidate();
}

void TTodoListBox::EndUpdate() {
    // Only the EndUpdate that brings the count back to zero syncs. An extra EndUpdate at zero does
    // nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) SynchItems();
}

// Invalidate covers the whole control, so any valid Index repaints every row. An index outside
// 0..Count-1, such as -1 for no selection, does nothing.
void TTodoListBox::RepaintItem(int Index) {
    // The window repaints the row's rectangle later; nothing is erased first.
    if (Index >= 0 && Index < Count()) Invalidate();
}

// The index is also stored so that Loaded can apply it again once the rows exist, because
// SynchItems adds no rows while loading.
void TTodoListBox::SetItemIndexEx(int Value) {
    loadedIndex_ = Value;
    SetItemIndex(Value);
}

// The base Loaded runs first so that the loading state no longer blocks SynchItems. Only after the
// rows exist is the stored index selected.
void TTodoListBox::Loaded() {
    TCustomListBox::Loaded();
    SynchItems();
    SetItemIndex(loadedIndex_);
}

// In this list box, syncing the columns only raises OnColumnsChanged, when it is assigned.
void TTodoListBox::ViewSynchColumns() {
    if (OnColumnsChanged) OnColumnsChanged(this);
}

// The column widths are walked from the client's left edge as half-open spans. With widths 100 and
// 50, X from 0 to 99 gives column 0, X from 100 to 149 gives column 1, and X at 150 gives -1. Left
// receives the found column's left edge.
int TTodoListBox::ColumnAt(int X, int* Left) const {
    int x = ClientRect().Left;
    for (int c = 0; c < columns_->Count(); ++c) {
        const int w = columns_->Items(c)->Width();
        if (X >= x && X < x + w) {
            if (Left) *Left = x;
            return c;
        }
        x += w;
    }
    return -1;
}

// The rectangle covers the cell line only, ending one pixel above Top plus CellHeight. A negative
// Column gives a zero-width rectangle at the row's left. A column past the end gives a zero-width
// rectangle after all the columns.
TRect TTodoListBox::CellRect(int Row, int Column) const {
    TRect r = ItemRect(Row);
    r.Bottom = r.Top + CellHeight() - 1;
    int x = r.Left;
    for (int c = 0; c < Column && c < columns_->Count(); ++c) x += columns_->Items(c)->Width();
    r.Left = x;
    r.Right = x + (Column >= 0 && Column < columns_->Count() ? columns_->Items(Column)->Width() : 0);
    return r;
}

// ForHint separates the hint text from the painted text. Notes paint their first line but hint
// their full text, and hint nothing when the preview band already shows them. Priority text
// appears only in hints, because the cell shows an image. A completed item reads 100%. The graphic
// completion column, and the image, complete and handle columns, have no text.
AnsiString TTodoListBox::CellText(TTodoItem* Item, int Column, bool ForHint) const {
    if (!Item || Column < 0 || Column >= columns_->Count()) return {};
    const bool graphic = list_ && list_->CompletionGraphic();
    switch (columns_->Items(Column)->TodoData()) {
    case tdSubject: return Item->Subject();
    case tdResource: return Item->Resource();
    case tdProject: return Item->Project();
    case tdCompletion:
        if (graphic) return {};
        return Item->Complete() ? AnsiString("100%") : SysUtils::IntToStr(Item->Completion()) + "%";
    case tdNotes:
        if (!ForHint) return Item->GetNotesLine();
        if (preview_) return {};
        return Item->Notes()->Text();
    case tdPriority: return ForHint && list_ ? list_->PriorityToString(Item->Priority()) : AnsiString();
    case tdDueDate: return SysUtils::FormatDateTime(DateFormat, Item->DueDate());
    case tdCompletionDate: return SysUtils::FormatDateTime(DateFormat, Item->CompletionDate());
    case tdCreationDate: return SysUtils::FormatDateTime(DateFormat, Item->CreationDate());
    case tdStatus: return list_ ? list_->StatusToString(Item->Status()) : AnsiString();
    case tdTotalTime: return SysUtils::IntToStr(Item->TotalTime()) + "h";
    case tdImage:
    case tdComplete:
    case tdHandle: return {};
    }
    return {};
}

// The bar's split is rounded from its share of the shrunk width: width 96 at 37 percent gives
// 35.52, so the split falls 36 pixels in. The percentage is drawn twice, clipped to each side, so
// its colour changes where it crosses the split.
void TTodoListBox::DrawProgress(TCanvas* C, TRect R, int Value) {
    InflateRect(R, -2, -2);
    const int w = R.Width(), h = R.Height();
    const TFontStyles style = C->Font()->Style();
    C->Font()->SetStyle({});
    const AnsiString text = SysUtils::IntToStr(Value) + "%";
    const int split = R.Left + RoundHalfEven(static_cast<double>(w) * Value / 100.0);
    const int tx = R.Left + (w - C->TextWidth(text)) / 2;
    const int ty = R.Top + (h - C->TextHeight(text)) / 2;
    const TColor oldBrush = C->Brush()->Color();
    C->Brush()->SetStyle(bsSolid);

    C->Brush()->SetColor(progressLook_->CompleteColor());
    C->Pen()->SetColor(progressLook_->CompleteColor());
    const TRect left{R.Left, R.Top, split, R.Bottom};
    // An empty side, at 0 or 100 percent, gets no rectangle.
    if (split > R.Left) C->Rectangle(left);
    C->IntersectClipRect(left);
    C->Font()->SetColor(progressLook_->CompleteFontColor());
    C->Brush()->SetStyle(bsClear);
    C->TextOut(tx, ty, text);
    C->ResetClip();

    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(progressLook_->UnCompleteColor());
    C->Pen()->SetColor(progressLook_->UnCompleteColor());
    const TRect right{split, R.Top, R.Right, R.Bottom};
    if (R.Right > split) C->Rectangle(right);
    C->IntersectClipRect(right);
    C->Font()->SetColor(progressLook_->UnCompleteFontColor());
    C->Brush()->SetStyle(bsClear);
    C->TextOut(tx, ty, text);
    C->ResetClip();

    // FrameRect paints with the brush, so the two rings grown back out by one pixel each take the
    // caller's brush colour and fill the two pixels taken off at the start.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(oldBrush);
    TRect frame = R;
    for (int i = 0; i < 2; ++i) {
        InflateRect(frame, 1, 1);
        C->FrameRect(frame);
    }
    // The caller's font style, for example the completion font's strike-out, was cleared for the
    // percentage and is restored here.
    C->Font()->SetStyle(style);
}

// The 14-pixel mark starts one pixel in from the left, 15 pixels in from the right, or centred: in
// a 40-pixel cell that is Left plus 13 plus 1.
void TTodoListBox::DrawCheck(TCanvas* C, const TRect& Cell, TAlignment Alignment, bool Complete) {
    int x = Cell.Left + 1;
    if (Alignment == taRightJustify) x = Cell.Right - 15;
    else if (Alignment == taCenter) x = Cell.Left + (Cell.Width() - 14) / 2 + 1;
    const int y = Cell.Top + 1;
    // Without a list the type is always ctCheckBox, so the ctGlyph branch only runs when list_ is
    // set.
    const TCheckType type = list_ ? list_->CompleteCheck()->CheckType() : ctCheckBox;
    if (type == ctCheckMark) {
        C->Draw(x, y, Complete ? checkedGlyph_.get() : uncheckedGlyph_.get());
        return;
    }
    // A glyph that is missing or empty draws nothing.
    if (type == ctGlyph) {
        TBitmap* g = Complete ? list_->CompleteCheck()->CompletedGlyph() : list_->CompleteCheck()->UnCompletedGlyph();
        if (g && !g->Empty()) C->Draw(x, y, g);
        return;
    }
    // A flat check box.
    const TColor brush = C->Brush()->Color();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWindow);
    C->FillRect({x, y, x + 14, y + 14});
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect({x, y, x + 14, y + 14});
    if (Complete) {
        C->Pen()->SetColor(clWindowText);
        // Three strokes, each one pixel lower than the last, give the tick a thickness of three
        // pixels.
        for (int i = 0; i < 3; ++i) {
            Line(C, x + 3, y + 5 + i, x + 5, y + 7 + i);
            Line(C, x + 5, y + 7 + i, x + 11, y + 1 + i);
        }
    }
    // The brush colour the caller had set is put back after the box is painted.
    C->Brush()->SetColor(brush);
}

void TTodoListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (Index < 0 || Index >= items_->Count()) return;
    TCanvas* C = Canvas();
    TTodoItem* item = items_->Items(Index);
    const int cellH = CellHeight();
    const bool selected = State.Contains(odSelected);
    // The last row also clears down to the client's bottom, so the area below the rows takes the
    // list's colour.
    if (Index == items_->Count() - 1) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color());
        C->FillRect({Rect.Left, Rect.Top, Rect.Right, std::max(Rect.Bottom, ClientHeight())});
    }
    int x = Rect.Left;
    TColor lastBrush = Color();
    for (int c = 0; c < columns_->Count(); ++c) {
        TTodoColumnItem* col = columns_->Items(c);
        const TRect cell{x, Rect.Top, x + col->Width(), Rect.Top + cellH};
        // A completed item uses the completion font and a high or highest priority uses the
        // priority font; either replaces the column's font. Selection then changes only the
        // colour.
        TFont* font = col->Font();
        if (item->Complete()) font = completionFont_.get();
        else if (item->Priority() == TTodoPriority::tpHigh || item->Priority() == TTodoPriority::tpHighest)
            font = priorityFont_.get();
        C->Font()->Assign(font);
        TColor brush = col->Color();
        if (selected && showSelection_) {
            brush = selectionColor_;
            C->Font()->SetColor(selectionFontColor_);
        }
        // The notes band below takes the row's colour, not the focused cell's.
        lastBrush = brush;
        // The key-target cell is painted in the list's own colours only while the list is focused
        // and editable and the row is selected.
        const bool focusedCell = c == editColumn_ && Focused() && selected && Editable;
        if (focusedCell) {
            brush = Color();
            C->Font()->SetColor(Font()->Color());
        }
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(brush);
        C->Pen()->SetColor(brush);
        C->FillRect(cell);
        TRect tr = cell;
        // With grid lines, content moves one pixel right and down so it stays clear of the lines.
        if (gridLines_) OffsetRect(tr, 1, 1);
        C->Brush()->SetStyle(bsClear);
        switch (col->TodoData()) {
        case tdCompletion:
            if (list_ && list_->CompletionGraphic()) {
                C->Brush()->SetStyle(bsSolid);
                DrawProgress(C, tr, item->Complete() ? 100 : item->Completion());
                break;
            }
            // Without the graphic, completion falls through and is written as text like the other
            // text columns.
            [[fallthrough]];
        case tdSubject:
        case tdNotes:
        case tdDueDate:
        case tdCompletionDate:
        case tdCreationDate:
        case tdStatus:
        case tdTotalTime:
        case tdResource:
        case tdProject: {
            TRect textRect = tr;
            C->DrawText(CellText(item, c, false), textRect,
                        DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | AlignFlags(col->Alignment()));
            break;
        }
        case tdPriority: {
            // Images are picked in reverse order of priority: tpLowest, ordinal 0, uses image 4,
            // and tpHighest uses image 0.
            const int image = 4 - static_cast<int>(item->Priority());
            priorityImages_->Draw(C, tr.Left, tr.Top, image);
            break;
        }
        case tdImage:
            // Without an image list, or for an item with a negative image index, the cell stays
            // empty.
            if (images_ && item->ImageIndex() >= 0) images_->Draw(C, tr.Left, tr.Top, item->ImageIndex());
            break;
        case tdComplete:
            // DrawCheck saves the brush colour and restores it, so the cell's colour is the one
            // left behind.
            C->Brush()->SetColor(brush);
            DrawCheck(C, tr, col->Alignment(), item->Complete());
            break;
        case tdHandle: {
            // The handle glyph is placed exactly as DrawCheck places the check.
            int hx = tr.Left + 1;
            if (col->Alignment() == taRightJustify) hx = tr.Right - 15;
            else if (col->Alignment() == taCenter) hx = tr.Left + (tr.Width() - 14) / 2 + 1;
            C->Draw(hx, tr.Top + 1, handleGlyph_.get());
            break;
        }
        }
        C->Brush()->SetStyle(bsSolid);
        // The focused cell in the list's colours carries the focus frame, so it reads as the cell
        // the keys go to and not as a hole in the selected row.
        if (focusedCell && cell.Width() > 2)
            C->DrawFocusRect({cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1});
        // After the loop, lastBrush holds the last column's brush, which is the selection colour
        // on a selected row.
        x += col->Width();
    }
    // Right of the columns.
    C->Brush()->SetStyle(bsSolid);
    // The strip to the right of the last column takes the selection colour on a selected row and
    // the list's colour otherwise.
    C->Brush()->SetColor(selected && showSelection_ ? selectionColor_ : Color());
    if (x < Rect.Right) C->FillRect({x, Rect.Top, Rect.Right, Rect.Top + cellH});
    // The notes band spans from the cell line to the row's bottom and word-wraps the full notes
    // text.
    if (preview_) {
        C->Font()->Assign(previewFont_.get());
        // On the selection's colour the notes take its text colour, or blue would stand on navy.
        if (selected && showSelection_ && lastBrush == selectionColor_) C->Font()->SetColor(selectionFontColor_);
        C->Brush()->SetColor(lastBrush);
        const TRect band{Rect.Left, Rect.Top + cellH, Rect.Right, Rect.Bottom};
        C->FillRect(band);
        TRect textRect{band.Left, band.Top + 1, band.Right, band.Bottom};
        C->Brush()->SetStyle(bsClear);
        C->DrawText(item->Notes()->Text(), textRect, DT_WORDBREAK | DT_NOPREFIX);
        C->Brush()->SetStyle(bsSolid);
    }
    // Every row gets a bottom line. Column separators are drawn only without the preview, so they
    // never cross the notes band, and none follows the last column.
    if (gridLines_) {
        C->Pen()->SetColor(GridGrey);
        Line(C, Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom - 1);
        if (!preview_) {
            int gx = Rect.Left;
            for (int c = 0; c + 1 < columns_->Count(); ++c) {
                gx += columns_->Items(c)->Width();
                Line(C, gx, Rect.Top, gx, Rect.Bottom);
            }
        }
    }
    // The pen and font are left black for whatever paints next.
    C->Font()->SetColor(clBlack);
    C->Pen()->SetColor(clBlack);
}

// ---- TTodoListBox: input ----------------------------------------------------------------------------------
void TTodoListBox::SelectionChanged() {
    // OnSelectItem is raised before the base handling.
    if (OnSelectItem) OnSelectItem(this);
    TCustomListBox::SelectionChanged();
}

// Switching the timer off before switching it on restarts its 500 ms from this click.
void TTodoListBox::ChoiceClicked(const TPoint& Screen) {
    choiceClickAt_ = Screen;
    choiceClickTimer_->SetEnabled(false);
    choiceClickTimer_->SetEnabled(true);
}

void TTodoListBox::WndProc(TMessage& Message) {
    // Any vertical scroll ends the edit before the message is handled.
    if (Message.Msg == WM_VSCROLL) EditorOnExit();
    // Screen points are compared so that a click in the choice list can be matched against the
    // list box. A click at (203, 298) after a choice at (200, 300) is swallowed. One at (206, 300)
    // disarms the timer and is handled normally.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && choiceClickTimer_->Enabled()) {
        const TPoint p = ClientToScreen({Message.XPos(), Message.YPos()});
        if (std::abs(p.X - choiceClickAt_.X) <= 4 && std::abs(p.Y - choiceClickAt_.Y) <= 4) return;
        choiceClickTimer_->SetEnabled(false);
    }
    TCustomListBox::WndProc(Message);
}

void TTodoListBox::LButtonDown(TMessage& Message) {
    const int x = Message.XPos(), y = Message.YPos();
    // Without editing, every press gets the base list box behaviour.
    const int row = Editable ? ItemAtPos({x, y}, true) : -1;
    if (row < 0) {
        TCustomListBox::LButtonDown(Message);
        return;
    }
    const TRect r = ItemRect(row);
    // A press on the cell line picks a cell. A press below it falls in the notes band.
    if (y < r.Top + CellHeight()) {
        const int col = ColumnAt(x);
        if (col < 0) {
            TCustomListBox::LButtonDown(Message);
            return;
        }
        // The clicked column becomes the key target even when it is not editable.
        if (col != editColumn_) {
            editColumn_ = col;
            RepaintItem(row);
        }
        if (!columns_->Items(col)->Editable) {
            TCustomListBox::LButtonDown(Message);
            return;
        }
        // The base handling runs first, so the row is selected before a started drag is cancelled
        // and the editor opens.
        TCustomListBox::LButtonDown(Message);
        // A press on an editable cell edits it; rows are dragged by the other cells.
        if (DragMode() == dmAutomatic) EndDrag(false);
        StartEdit(row, col, true, Message.Msg, x, y, 0);
        return;
    }
    TCustomListBox::LButtonDown(Message);
    // A press in the preview band opens the notes editor instead.
    if (preview_ && y < r.Bottom) {
        if (DragMode() == dmAutomatic) EndDrag(false);
        StartNotesPreviewEdit(row, x, y);
    }
}

void TTodoListBox::KeyDown(Word& Key, TShiftState Shift) {
    // Left and Right move the key-target column within its range and are consumed, so the base
    // list box never sees them.
    if (Key == VK_LEFT || Key == VK_RIGHT) {
        if (Key == VK_LEFT && editColumn_ > 0) --editColumn_;
        if (Key == VK_RIGHT && editColumn_ < columns_->Count() - 1) ++editColumn_;
        RepaintItem(ItemIndex());
        Key = 0;
        return;
    }
    TCustomListBox::KeyDown(Key, Shift);
    // The base handling may consume the key by setting it to zero.
    if (Key == 0) return;
    if (Key == VK_F2 || Key == VK_SPACE) {
        StartEdit(ItemIndex(), editColumn_, false, 0, 0, 0, 0);
    } else if (Key == VK_INSERT && list_ && list_->AutoInsertItem) {
        TTodoItem* item = items_->Add();
        const TDateTime now = SysUtils::Now();
        item->SetCreationDate(now);
        item->SetDueDate(now.Val + 1.0);
        item->SetCompletionDate(item->DueDate());
        bool allowed;
        try {
            allowed = list_->AllowAutoInsert(item);
        } catch (...) {
            // An item its owner could not take (its record refused) does not stay.
            delete item;
            throw;
        }
        if (allowed) {
            SetItemIndex(item->Index());
            // The subject column searched for is the rightmost one. Without one, the key-target
            // column stays where it was.
            for (int c = columns_->Count() - 1; c >= 0; --c)
                if (columns_->Items(c)->TodoData() == tdSubject) {
                    editColumn_ = c;
                    break;
                }
            StartEdit(item->Index(), editColumn_, false, 0, 0, 0, 0);
        } else {
            delete item;
        }
    } else if (Key == VK_DELETE && list_ && list_->AutoDeleteItem) {
        // Nothing to delete without a selected row.
        if (TTodoItem* item = list_->Selected(); item && list_->AllowAutoDelete(item)) {
            // The edit pointers are cleared before the delete so that nothing refers to the freed
            // item.
            if (editItem_ == item) {
                activeEditor_ = nullptr;
                editItem_ = nullptr;
            }
            delete item;
        }
    }
    // Navigation keys and Escape reset the type-ahead text. Backspace drops its last character.
    switch (Key) {
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN: lookup_.clear(); return;
    case VK_BACK:
        if (!lookup_.empty()) lookup_.pop_back();
        return;
    default: break;
    }
    // Delete, Insert and F2 fall within 32..255 and are excluded explicitly. Other codes in that
    // range extend the text when LookupIncr is set, or start it afresh otherwise.
    if (Key >= 32 && Key <= 255 && Key != VK_DELETE && Key != VK_INSERT && Key != VK_F2) {
        const char ch = static_cast<char>(Key);
        if (LookupIncr) lookup_ += ch;
        else lookup_ = AnsiString(1, ch);
    }
}

void TTodoListBox::KeyPress(AnsiString& Key) {
    const unsigned char c = Key.empty() ? 0 : static_cast<unsigned char>(Key[0]);
    if (Key.size() == 1 && Editable && ((c >= '0' && c <= '9') || (c >= 65 && c <= 122)))
        StartEdit(ItemIndex(), editColumn_, false, 0, 0, 0, c);
    TCustomListBox::KeyPress(Key);
}

void TTodoListBox::DoEnter() {
    // Each time the list is entered, the type-ahead text starts empty.
    lookup_.clear();
    TCustomListBox::DoEnter();
}

// Full-text hints replace the base behaviour only when the list asks for them. A nonzero result
// shows no hint.
LRESULT TTodoListBox::HintShow(THintInfo& HintInfo) {
    if (!list_ || !list_->HintShowFullText()) return TCustomListBox::HintShow(HintInfo);
    const TPoint p = HintInfo.CursorPos;
    const int row = ItemAtPos(p, true);
    if (row < 0 || row >= items_->Count()) return 1;
    // Points in the notes band get no hint.
    if (p.Y >= ItemRect(row).Top + CellHeight()) return 1;
    const int col = ColumnAt(p.X);
    if (col < 0) return 1;
    const AnsiString text = SysUtils::Trim(CellText(items_->Items(row), col, true));
    if (text.empty()) return 1;
    // A hint appears only when the trimmed text, measured in the column's font, is wider than the
    // cell. CursorRect keeps it up while the cursor stays inside the cell.
    TCanvas measure;
    measure.Font()->Assign(columns_->Items(col)->Font());
    TRect cell = CellRect(row, col);
    if (measure.TextWidth(text) <= cell.Width()) return 1;
    HintInfo.HintStr = text;
    HintInfo.HintPos = ClientToScreen({cell.Left, cell.Top});
    HintInfo.HintMaxWidth = list_->ClientWidth();
    HintInfo.CursorRect = cell;
    return 0;
}
