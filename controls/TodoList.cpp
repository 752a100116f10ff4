/*
 * Keeps the to-do items and the columns as collections that report changes to a view: item and
 * column setters skip unchanged values and call Changed, which repaints one row or the whole list
 * unless the collection is updating, while creating or destroying an item or column brings the
 * view's rows or header into step. Sorting works out one key per item, orders a list of positions
 * with a quicksort that keeps track of the selected position, then moves item contents along the
 * cycles of that order, so the item objects stay in place and each DBKey travels with its
 * contents. The status and priority text tables turn values into display text and back again,
 * ignoring case.
 */
#include "TodoList.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Collapses any comparison result to -1, 0 or 1, so that negating it for a descending sort gives a
// result of the same size.
int Sign(int v) { return (v > 0) - (v < 0); }

template <typename T>
int CompareValues(T a, T b) {
    // For doubles where either side is NaN both tests are false and the result is 0, which is why
    // dates go through CompareDates.
    return (a > b) - (a < b);
}

// Dates are doubles; a NaN read from somewhere must not break the order, so it sorts first.
int CompareDates(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // E.g. a NaN against 45000.0 gives CompareValues(0, 1) = -1, so NaN sorts first; two NaNs
    // compare equal.
    if (na || nb) return CompareValues<int>(!na, !nb);
    return CompareValues(a, b);
}

} // namespace

// ---- TTodoItem ---------------------------------------------------------------------------------------

TTodoItem::TTodoItem(TCollection* Collection) : TCollectionItem(Collection), notes_(new TStringList) {
    // Any change to the notes list, including one made by Assign, goes through NotesChanged, which
    // rebuilds the rows.
    notes_->OnChange = [this](TObject*) { NotesChanged(); };
    // Already counted by the collection, so the rows can follow now.
    if (auto* c = TodoCollection(); c && c->UpdateCount() == 0 && c->View() && c->View()->ViewHandleAllocated())
        c->View()->ViewSynchItems();
}

TTodoItem::~TTodoItem() {
    // The callback is cleared before the list is deleted, so deleting it cannot call back into an
    // item that is being destroyed.
    notes_->OnChange = nullptr;
    delete notes_;
    // Leave the collection before the rows are brought in step, so no row is left for this item.
    SetCollection(nullptr);
}

// This is null for items created with no collection, such as the temporaries used while swapping
// and sorting, so their setters notify nobody.
TTodoItemCollection* TTodoItem::TodoCollection() const { return dynamic_cast<TTodoItemCollection*>(Collection()); }

void TTodoItem::Changed() {
    // Finding the item's index is a search; while the list is updating nobody repaints, so skip it.
    if (auto* c = TodoCollection(); c && c->View() && c->UpdateCount() == 0) c->ItemChanged(Index());
}

void TTodoItem::NotesChanged() {
    if (auto* c = TodoCollection()) c->NotesChanged();
}

// Copies through the setters, so only fields that differ call Changed; Tag is copied directly and
// DBKey is not copied, which is why SwapItems and Sort move it separately.
void TTodoItem::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TTodoItem*>(Source);
    if (!src) return;
    if (src == this) return;
    SetImageIndex(src->ImageIndex());
    notes_->Assign(src->Notes());
    SetSubject(src->Subject());
    SetComplete(src->Complete());
    SetCompletion(src->Completion());
    SetCompletionDate(src->CompletionDate());
    SetCreationDate(src->CreationDate());
    SetDueDate(src->DueDate());
    SetPriority(src->Priority());
    SetResource(src->Resource());
    SetStatus(src->Status());
    Tag = src->Tag;
    SetTotalTime(src->TotalTime());
    SetProject(src->Project());
}

AnsiString TTodoItem::DisplayName() const {
    if (!subject_.empty()) return subject_;
    // E.g. an item at index 3 with an empty subject is shown as "Item3".
    return "Item" + std::to_string(Index());
}

// Returns the first line of the notes, or an empty string when there are no notes.
AnsiString TTodoItem::GetNotesLine() const { return notes_->Count() > 0 ? notes_->Get(0) : AnsiString(); }

void TTodoItem::Select() {
    auto* c = TodoCollection();
    if (c && c->View()) c->View()->ViewSetItemIndex(Index());
}

void TTodoItem::SetImageIndex(int Value) {
    if (Value == imageIndex_) return;
    imageIndex_ = Value;
    Changed();
}

// No equality check here: the assignment changes the notes, which fires NotesChanged, and Changed
// then repaints the row as well.
void TTodoItem::SetNotes(TStrings* Value) {
    notes_->Assign(Value);
    Changed();
}

void TTodoItem::SetTotalTime(int Value) {
    if (Value == totalTime_) return;
    totalTime_ = Value;
    Changed();
}

void TTodoItem::SetSubject(const AnsiString& Value) {
    if (Value == subject_) return;
    subject_ = Value;
    Changed();
}

void TTodoItem::SetCompletion(int Value) {
    // Clamped before the comparison, e.g. 150 is stored as 100 and -5 as 0, so setting 150 on an
    // item already at 100 changes nothing.
    const auto v = static_cast<TCompletion>(std::clamp(Value, 0, 100));
    if (v == completion_) return;
    completion_ = v;
    Changed();
}

void TTodoItem::SetDueDate(TDateTime Value) {
    if (Value.Val == dueDate_.Val) return;
    dueDate_ = Value;
    Changed();
}

void TTodoItem::SetPriority(TTodoPriority Value) {
    // An out-of-range priority is turned into tpHighest, whereas an out-of-range status throws.
    if (static_cast<int>(Value) >= TodoPriorityCount) Value = TTodoPriority::tpHighest;
    if (Value == priority_) return;
    priority_ = Value;
    Changed();
}

void TTodoItem::SetStatus(TTodoStatus Value) {
    if (static_cast<int>(Value) >= TodoStatusCount)
        throw SysUtils::EOutOfRange("Invalid task status " + std::to_string(static_cast<int>(Value)));
    if (Value == status_) return;
    status_ = Value;
    Changed();
}

void TTodoItem::SetComplete(bool Value) {
    if (Value == complete_) return;
    complete_ = Value;
    Changed();
}

void TTodoItem::SetCreationDate(TDateTime Value) {
    if (Value.Val == creationDate_.Val) return;
    creationDate_ = Value;
    Changed();
}

void TTodoItem::SetCompletionDate(TDateTime Value) {
    if (Value.Val == completionDate_.Val) return;
    completionDate_ = Value;
    Changed();
}

void TTodoItem::SetResource(const AnsiString& Value) {
    if (Value == resource_) return;
    resource_ = Value;
    Changed();
}

void TTodoItem::SetProject(const AnsiString& Value) {
    if (Value == project_) return;
    project_ = Value;
    Changed();
}

// ---- TTodoItemCollection -------------------------------------------------------------------------------

void TTodoItemCollection::Update(TCollectionItem* Item) {
    // With an item only its row is repainted; a null item means the whole collection changed.
    if (Item) ItemChanged(Item->Index());
    else Changed();
}

void TTodoItemCollection::Changed() {
    if (!view_ || UpdateCount() > 0) return;
    // Items may have come or gone; the rows follow before the list repaints.
    if (view_->ViewHandleAllocated()) view_->ViewSynchItems();
    view_->ViewInvalidate();
}

void TTodoItemCollection::ItemChanged(int Index) {
    if (!view_ || UpdateCount() > 0) return;
    // Indexes outside the view's current rows are ignored.
    if (Index >= 0 && Index < view_->ViewRowCount()) view_->ViewRepaintRow(Index);
}

void TTodoItemCollection::NotesChanged() {
    if (!view_ || UpdateCount() > 0) return;
    // The selection is read before the rows are rebuilt and set again afterwards, so it stays on
    // the same index.
    const int selected = view_->ViewItemIndex();
    view_->ViewSynchItems();
    view_->ViewSetItemIndex(selected);
}

// Gives the first item whose notes line number Line equals S; a negative Line or no match gives
// -1.
int TTodoItemCollection::IndexInTodoOf(int Line, const AnsiString& S) const {
    if (Line < 0) return -1;
    for (int i = 0; i < Count(); ++i) {
        const TStringList* notes = Items(i)->Notes();
        if (notes->Count() > Line && notes->Get(Line) == S) return i;
    }
    return -1;
}

int TTodoItemCollection::IndexInRowOf(int ItemIndex, const AnsiString& S) const {
    if (ItemIndex < 0 || ItemIndex >= Count()) return -1;
    const TStringList* notes = Items(ItemIndex)->Notes();
    for (int i = 0; i < notes->Count(); ++i)
        if (notes->Get(i) == S) return i;
    return -1;
}

TPoint TTodoItemCollection::IndexOf(const AnsiString& S) const {
    TPoint result(-1, -1);
    for (int i = 0; i < Count(); ++i) {
        const int line = IndexInRowOf(i, S);
        if (line >= 0) result = TPoint(line, i);
    }
    return result;
}

// ---- sorting ----------------------------------------------------------------------------------------------

namespace {

// The sort key of one item for one column kind, worked out once per sort rather than per comparison.
struct SortKey {
    SysUtils::AnsiSortKey Text;
    // Only one field is filled for a given kind: Text for the text kinds, Number for the others.
    double Number = 0;
};

bool IsTextKind(TTodoData Kind) {
    return Kind == tdSubject || Kind == tdResource || Kind == tdProject || Kind == tdNotes;
}

SortKey KeyOf(const TTodoItem* item, TTodoData Kind) {
    SortKey k;
    switch (Kind) {
    case tdSubject: k.Text = SysUtils::MakeAnsiSortKey(item->Subject()); break;
    case tdResource: k.Text = SysUtils::MakeAnsiSortKey(item->Resource()); break;
    case tdProject: k.Text = SysUtils::MakeAnsiSortKey(item->Project()); break;
    case tdNotes: k.Text = SysUtils::MakeAnsiSortKey(item->Notes()->Text()); break;
    case tdCompletion: k.Number = item->Completion(); break;
    case tdPriority: k.Number = static_cast<Byte>(item->Priority()); break;
    case tdImage: k.Number = item->ImageIndex(); break;
    case tdDueDate: k.Number = item->DueDate(); break;
    case tdCompletionDate: k.Number = item->CompletionDate(); break;
    case tdCreationDate: k.Number = item->CreationDate(); break;
    // The complete flag sorts as 0 or 1, and the priority as its byte value.
    case tdComplete: k.Number = item->Complete(); break;
    case tdStatus:
    case tdTotalTime:
    // These kinds leave the key empty, and CompareKeys treats them as equal, so sorting by them
    // reorders nothing.
    case tdHandle: break;
    }
    return k;
}

int CompareKeys(const SortKey& a, const SortKey& b, TTodoData Kind, TSortDirection Direction) {
    int r = 0;
    if (IsTextKind(Kind)) r = SysUtils::CompareAnsiSortKeys(a.Text, b.Text);
    else if (Kind == tdDueDate || Kind == tdCompletionDate || Kind == tdCreationDate)
        r = CompareDates(a.Number, b.Number);
    else if (Kind == tdStatus || Kind == tdTotalTime || Kind == tdHandle) r = 0;
    else r = CompareValues(a.Number, b.Number);
    r = Sign(r);
    return Direction == sdDescending ? -r : r;
}

// A Hoare partition over positions. The pivot is the item first found at the middle position; when
// an exchange moves it, P follows it, or items passing through the middle would change the pivot
// halfway and leave the range unsorted. It orders the positions of Order; the items move once, after.
struct OrderSorter {
    // Indexed by an item's original index, whereas I, J and P are positions in Order.
    const std::vector<SortKey>& Keys;
    std::vector<int>& Order;
    TTodoData Kind;
    TSortDirection Direction;
    // The position of the selected item, kept up to date whenever an exchange moves it.
    int& Selected;

    int Compare(int I, int J) const { return CompareKeys(Keys[Order[I]], Keys[Order[J]], Kind, Direction); }

    void Sort(int L, int R) {
        while (L < R) {
            // E.g. L = 0 and R = 9 give P = 4.
            int I = L, J = R, P = L + (R - L) / 2;
            do {
                while (Compare(P, I) > 0 && I < R) ++I;
                while (Compare(P, J) < 0 && J > L) --J;
                if (I <= J) {
                    // Items that compare equal are not exchanged, which saves moves and leaves
                    // Selected where it is.
                    if (I != J && Compare(I, J) != 0) {
                        if (Selected == I) Selected = J;
                        else if (Selected == J) Selected = I;
                        std::swap(Order[I], Order[J]);
                        if (P == I) P = J;
                        else if (P == J) P = I;
                    }
                    ++I;
                    --J;
                }
            } while (I <= J);
            // Recursing into the smaller part keeps the depth logarithmic.
            if (J - L < R - I) {
                // The smaller part is sorted by recursion and the loop carries on with the larger
                // one by moving L or R.
                if (L < J) Sort(L, J);
                L = I;
            } else {
                if (I < R) Sort(I, R);
                R = J;
            }
        }
    }
};

} // namespace

// Builds both keys on every call, which is fine for a single comparison.
int TTodoItemCollection::CompareItems(int I, int J, TTodoData Kind, TSortDirection Direction) const {
    return CompareKeys(KeyOf(Items(I), Kind), KeyOf(Items(J), Kind), Kind, Direction);
}

void TTodoItemCollection::SwapItems(int I, int J) {
    // Swapping an item with itself would move its DBKey out and lose it, so that case returns
    // first.
    if (I == J) return;
    TTodoItem* a = Items(I);
    TTodoItem* b = Items(J);
    // A detached item holds the contents in between, so no row is added for it.
    TTodoItem temp(nullptr);
    temp.Assign(a);
    std::string key = std::move(a->DBKey);
    a->Assign(b);
    // DBKey is moved rather than assigned, so each key stays with the contents it belongs to.
    a->DBKey = std::move(b->DBKey);
    b->Assign(&temp);
    b->DBKey = std::move(key);
}

void TTodoItemCollection::Sort(TTodoData Kind, TSortDirection Direction, int& Selected) {
    const int n = Count();
    // With fewer than two items nothing is sorted and Selected keeps its value.
    if (n < 2) return;
    // The whole sort runs inside one update of the collection.
    UpdateGuard guard(*this);
    std::vector<SortKey> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i) keys.push_back(KeyOf(Items(i), Kind));
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    // After this, order[k] is the original index of the item whose contents belong at position k.
    OrderSorter{keys, order, Kind, Direction, Selected}.Sort(0, n - 1);
    // The items keep their places and take over the contents the order gives them, one cycle of the
    // permutation at a time, so each item's contents move once.
    std::vector<bool> done(n, false);
    for (int start = 0; start < n; ++start) {
        // Positions already filled by an earlier cycle, and items that stay where they are, are
        // skipped.
        if (done[start] || order[start] == start) {
            done[start] = true;
            continue;
        }
        TTodoItem held(nullptr);
        held.Assign(Items(start));
        std::string heldKey = std::move(Items(start)->DBKey);
        // E.g. order = [2, 0, 1]: position 0 is held, item 0 takes item 2, item 2 takes item 1,
        // and item 1 takes the held contents.
        int to = start;
        while (true) {
            done[to] = true;
            const int from = order[to];
            if (from == start) {
                Items(to)->Assign(&held);
                Items(to)->DBKey = std::move(heldKey);
                break;
            }
            Items(to)->Assign(Items(from));
            Items(to)->DBKey = std::move(Items(from)->DBKey);
            to = from;
        }
    }
}

bool TTodoItemCollection::SortByColumn(const TTodoColumnCollection& Columns, int SortColumn, TSortDirection Direction,
                                       int& Selected) {
    // A column index out of range returns false without sorting, and Selected is left unchanged.
    if (SortColumn < 0 || SortColumn >= Columns.Count()) return false;
    Sort(Columns.Items(SortColumn)->TodoData(), Direction, Selected);
    return true;
}

// ---- TTodoColumnItem ------------------------------------------------------------------------------------

TTodoColumnItem::TTodoColumnItem(TCollection* Collection) : TCollectionItem(Collection), font_(new TFont) {
    // A new column starts with the view's font when the collection has a view.
    if (auto* c = ColumnCollection(); c && c->View())
        if (const TFont* f = c->View()->ViewFont()) font_->Assign(const_cast<TFont*>(f));
    SynchHeader();
}

TTodoColumnItem::~TTodoColumnItem() {
    delete font_;
    // The collection is read before the column leaves it, so the header can still be brought into
    // step afterwards.
    TTodoColumnCollection* c = ColumnCollection();
    SetCollection(nullptr);
    if (c && c->UpdateCount() == 0 && c->View() && c->View()->ViewHandleAllocated()) c->View()->ViewSynchColumns();
}

TTodoColumnCollection* TTodoColumnItem::ColumnCollection() const {
    return dynamic_cast<TTodoColumnCollection*>(Collection());
}

void TTodoColumnItem::SynchHeader() {
    auto* c = ColumnCollection();
    if (c && c->UpdateCount() == 0 && c->View() && c->View()->ViewHandleAllocated()) c->View()->ViewSynchColumns();
}

// The column's own OnChange runs first, then the collection repaints the view.
void TTodoColumnItem::Changed() {
    if (OnChange) OnChange(this);
    if (auto* c = ColumnCollection()) c->Changed();
}

void TTodoColumnItem::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TTodoColumnItem*>(Source);
    if (!src || src == this) return;
    SetAlignment(src->Alignment());
    SetCaption(src->Caption());
    SetColor(src->Color());
    Editable = src->Editable;
    SetFont(src->Font());
    SetTodoData(src->TodoData());
    // After the kind: a handle column clears Editable, the source's value wins.
    Editable = src->Editable;
    SetWidth(src->Width());
}

AnsiString TTodoColumnItem::DisplayName() const {
    if (!caption_.empty()) return caption_;
    // E.g. an uncaptioned column at index 2 is shown as "Column2".
    return "Column" + std::to_string(Index());
}

void TTodoColumnItem::SetWidth(int Value) {
    width_ = Value;
    Changed();
    // Width and caption change the header, so they bring it into step as well as repainting; the
    // other setters only repaint.
    SynchHeader();
}

void TTodoColumnItem::SetAlignment(TAlignment Value) {
    alignment_ = Value;
    Changed();
}

void TTodoColumnItem::SetFont(const TFont* Value) {
    font_->Assign(const_cast<TFont*>(Value));
    Changed();
}

void TTodoColumnItem::SetColor(TColor Value) {
    color_ = Value;
    Changed();
}

void TTodoColumnItem::SetTodoData(TTodoData Value) {
    // An out-of-range kind throws before anything is changed.
    if (static_cast<int>(Value) >= TodoDataCount)
        throw SysUtils::EOutOfRange("Invalid column kind " + std::to_string(static_cast<int>(Value)));
    todoData_ = Value;
    // A handle column is never editable; Assign sets Editable again after this call.
    if (Value == tdHandle) Editable = false;
    Changed();
}

void TTodoColumnItem::SetCaption(const AnsiString& Value) {
    caption_ = Value;
    Changed();
    SynchHeader();
}

// ---- TTodoColumnCollection ------------------------------------------------------------------------------

void TTodoColumnCollection::Update(TCollectionItem*) { Changed(); }

void TTodoColumnCollection::Changed() {
    if (view_ && UpdateCount() == 0 && view_->ViewHandleAllocated()) view_->ViewInvalidate();
}

void TTodoColumnCollection::Swap(TTodoColumnItem* A, TTodoColumnItem* B) {
    if (!A || !B || A == B) return;
    // The contents are exchanged through a detached column, so both column objects keep their
    // places in the collection.
    TTodoColumnItem temp(nullptr);
    temp.Assign(A);
    A->Assign(B);
    B->Assign(&temp);
}

// Gives the first column of this kind, or null when there is none.
TTodoColumnItem* TTodoColumnCollection::FindKind(TTodoData Kind) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->TodoData() == Kind) return Items(i);
    return nullptr;
}

// ---- display texts ---------------------------------------------------------------------------------------

namespace {

template <std::size_t N>
AnsiString QuotedList(const AnsiString (&texts)[N]) {
    AnsiString out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += ',';
        // E.g. the texts a and b give "a","b".
        out += '"' + texts[i] + '"';
    }
    return out;
}

// The ordinal whose text equals S ignoring case; the last one wins when texts repeat.
template <std::size_t N>
int FindText(const AnsiString (&texts)[N], const AnsiString& lowered) {
    int found = -1;
    for (std::size_t i = 0; i < N; ++i)
        if (SysUtils::AnsiLowerCase(texts[i]) == lowered) found = static_cast<int>(i);
    return found;
}

} // namespace

void TStatusStrings::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TStatusStrings*>(Source)) {
        for (int i = 0; i < TodoStatusCount; ++i) texts_[i] = src->texts_[i];
        if (OnChange) OnChange(this);
        return;
    }
    // Any other kind of source is passed to the base class.
    TPersistent::Assign(Source);
}

AnsiString TStatusStrings::Text(TTodoStatus Value) const {
    const int i = static_cast<int>(Value);
    // An out-of-range value gives empty text rather than throwing.
    return i < TodoStatusCount ? texts_[i] : AnsiString();
}

void TStatusStrings::SetText(TTodoStatus Value, const AnsiString& S) {
    const int i = static_cast<int>(Value);
    // An out-of-range value is ignored, and OnChange does not fire.
    if (i >= TodoStatusCount) return;
    texts_[i] = S;
    if (OnChange) OnChange(this);
}

AnsiString TStatusStrings::CommaText() const { return QuotedList(texts_); }

TTodoStatus TStatusStrings::StringToStatus(const AnsiString& S) const {
    const AnsiString lowered = SysUtils::AnsiLowerCase(S);
    const int found = FindText(texts_, lowered);
    // The error message shows the lower-cased form of the text that was given.
    if (found < 0)
        throw EConversionFunctionException("TodoStatusFromString error. The parameter \"" + lowered +
                                           "\" is not a valid status string.");
    return static_cast<TTodoStatus>(found);
}

void TPriorityStrings::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TPriorityStrings*>(Source)) {
        for (int i = 0; i < TodoPriorityCount; ++i) texts_[i] = src->texts_[i];
        if (OnChange) OnChange(this);
        return;
    }
    TPersistent::Assign(Source);
}

AnsiString TPriorityStrings::Text(TTodoPriority Value) const {
    const int i = static_cast<int>(Value);
    // An out-of-range priority gives empty text.
    return i < TodoPriorityCount ? texts_[i] : AnsiString();
}

void TPriorityStrings::SetText(TTodoPriority Value, const AnsiString& S) {
    const int i = static_cast<int>(Value);
    // An out-of-range priority is ignored, and OnChange does not fire.
    if (i >= TodoPriorityCount) return;
    texts_[i] = S;
    if (OnChange) OnChange(this);
}

AnsiString TPriorityStrings::CommaText() const { return QuotedList(texts_); }

TTodoPriority TPriorityStrings::StringToPriority(const AnsiString& S) const {
    const AnsiString lowered = SysUtils::AnsiLowerCase(S);
    const int found = FindText(texts_, lowered);
    if (found < 0)
        throw EConversionFunctionException("TodoPriorityFromString error. The parameter \"" + lowered +
                                           "\" is not a valid priority string.");
    // The index of the matching text is the priority, so the table's order must follow the enum's
    // order.
    return static_cast<TTodoPriority>(found);
}
