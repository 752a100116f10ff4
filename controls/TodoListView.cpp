// The to-do list control: the container of header and rows, and its events.
#include "TodoListView.h"

#include "TodoListDraw.h"

using TodoListDraw::GridGrey;

// ---- TCustomTodoList ------------------------------------------------------------------------------------------
TCustomTodoList::TCustomTodoList(TComponent* AOwner)
    : TCustomControl(AOwner),
      statusStrings_(std::make_unique<TStatusStrings>(this)),
      priorityStrings_(std::make_unique<TPriorityStrings>(this)),
      completeCheck_(std::make_unique<TCompleteCheck>()) {
    // csOpaque is set because Paint fills the whole client rectangle itself.
    ControlStyle = ControlStyle + TControlStyle{csOpaque};
    listBox_ = new TTodoListBox(this, this);
    listBox_->SetParent(this);
    // The header is aligned to the top at 18 pixels, and the list box fills the rest of the client
    // area. AdjustClientRect shrinks that area by the frame.
    listBox_->SetAlign(alClient);
    header_ = new TTodoHeader(this);
    header_->SetParent(this);
    header_->SetHeight(18);
    header_->SetAlign(alTop);
    // This is built only after the list box exists, because it holds the list box's six in-place
    // editors.
    editColors_ =
        std::make_unique<TEditColors>(listBox_->TextEditor(), listBox_->NotesEditor(), listBox_->NumberEditor(),
                                      listBox_->PriorityEditor(), listBox_->StatusEditor(), listBox_->DateEditor());

    // A change to the status texts, the priority texts or the completion check only repaints the
    // rows.
    statusStrings_->OnChange = [this](TObject*) { listBox_->Invalidate(); };
    priorityStrings_->OnChange = [this](TObject*) { listBox_->Invalidate(); };
    completeCheck_->OnChange = [this](TObject*) { listBox_->Invalidate(); };

    // The list box's events are the list's, with the list as Sender.
    listBox_->OnClick = [this](TObject*) {
        if (OnClick) OnClick(this);
    };
    listBox_->OnDblClick = [this](TObject*) {
        if (OnDblClick) OnDblClick(this);
    };
    listBox_->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
        if (OnKeyDown) OnKeyDown(this, Key, Shift);
    };
    listBox_->OnKeyUp = [this](TObject*, Word& Key, TShiftState Shift) {
        if (OnKeyUp) OnKeyUp(this, Key, Shift);
    };
    listBox_->OnKeyPress = [this](TObject*, AnsiString& Key) {
        if (OnKeyPress) OnKeyPress(this, Key);
    };
    listBox_->OnMouseDown = [this](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
        if (OnMouseDown) OnMouseDown(this, B, S, X, Y);
    };
    listBox_->OnMouseUp = [this](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
        if (OnMouseUp) OnMouseUp(this, B, S, X, Y);
    };
    listBox_->OnMouseMove = [this](TObject*, TShiftState S, int X, int Y) {
        if (OnMouseMove) OnMouseMove(this, S, X, Y);
    };
    listBox_->OnEnter = [this](TObject*) {
        if (OnEnter) OnEnter(this);
    };
    listBox_->OnExit = [this](TObject*) {
        if (OnExit) OnExit(this);
    };
    listBox_->OnStartDrag = [this](TObject*, TDragObject*& D) {
        if (OnStartDrag) OnStartDrag(this, D);
    };
    listBox_->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        // With no OnDragOver handler, every drag over the rows is refused.
        if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
        else Accept = false;
    };
    listBox_->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
        if (OnDragDrop) OnDragDrop(this, Source, X, Y);
    };
    listBox_->OnEndDrag = [this](TObject*, TObject* Target, int X, int Y) {
        if (OnEndDrag) OnEndDrag(this, Target, X, Y);
    };
    // A selection change ends in OnItemSelect with the selected item, or nullptr. A column change
    // resyncs the header sections.
    listBox_->OnSelectItem = [this](TObject*) { ListSelect(); };
    listBox_->OnColumnsChanged = [this](TObject*) { ColumnsChanged(); };

    header_->OnClick = [this](TObject*, int Section) {
        if (OnHeaderClick) OnHeaderClick(this, Section);
    };
    header_->OnRightClick = [this](TObject*, int Section) {
        if (OnHeaderRightClick) OnHeaderRightClick(this, Section);
    };
    header_->OnPress = [this](TObject*, int Section, bool Inside) { HeaderPressed(Section, Inside); };
    header_->OnDragDrop = [this](TObject*, int From, int To) { HeaderDragged(From, To); };
    // Both live sizing and the final size write the width into the column, so the column follows
    // the drag as it happens.
    header_->OnSizing = [this](TObject*, int Section, int Width) { HeaderSized(Section, Width); };
    header_->OnSized = [this](TObject*, int Section, int Width) { HeaderSized(Section, Width); };

    // This goes through the preview-aware setter. Since previewHeight_ starts at 0, rows start 18
    // pixels high, the same as the header.
    SetItemHeight(18);
    SetBounds(Left(), Top(), 100, 100);
    // The container takes no focus itself, so keyboard focus lands on the rows.
    SetTabStop(false);
    listBox_->SetTabStop(true);
}

TCustomTodoList::~TCustomTodoList() {
    // The lambdas capture this. The text tables and check object outlive this body, when listBox_
    // is already null, so a late OnChange would reach a null list box.
    statusStrings_->OnChange = nullptr;
    priorityStrings_->OnChange = nullptr;
    completeCheck_->OnChange = nullptr;
    // editColors_ refers to the list box's editors, so it is released before the list box is
    // deleted.
    editColors_.reset();
    // These two are cleared so that deleting the list box cannot call ColumnsChanged or ListSelect
    // on a list that is being torn down.
    listBox_->OnColumnsChanged = nullptr;
    listBox_->OnSelectItem = nullptr;
    delete listBox_;
    listBox_ = nullptr;
    delete header_;
    // ColumnsChanged tests header_ for null and returns early when it is.
    header_ = nullptr;
}

void TCustomTodoList::SetDragMode(TDragMode Value) {
    TCustomControl::SetDragMode(Value);
    // The list box is the control that gets the mouse, so the drag settings are copied to it as
    // well.
    listBox_->SetDragMode(Value);
}
void TCustomTodoList::SetDragKind(TDragKind Value) {
    TCustomControl::SetDragKind(Value);
    listBox_->SetDragKind(Value);
}
void TCustomTodoList::SetDragCursor(TCursor Value) {
    TCustomControl::SetDragCursor(Value);
    listBox_->SetDragCursor(Value);
}

void TCustomTodoList::SetBorderStyle(TBorderStyle Value) {
    borderStyle_ = Value;
    // Realign runs AdjustClientRect again, which moves the children one pixel in or out.
    // Invalidate then adds or removes the frame.
    Realign();
    Invalidate();
}

void TCustomTodoList::AdjustClientRect(TRect& Rect) {
    // For example, a 100 by 100 list lays out its children in 98 by 98 starting at (1, 1).
    if (borderStyle_ == bsSingle) InflateRect(Rect, -1, -1);
}

void TCustomTodoList::Paint() {
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    // The fill uses the list box's colour, so any strip the children leave open matches the rows.
    C->Brush()->SetColor(listBox_->Color());
    C->FillRect(ClientRect());
    if (borderStyle_ != bsSingle) return;
    const int w = Width(), h = Height();
    C->Pen()->SetColor(GridGrey);
    // The frame runs on the outermost pixels and ends where it started, so all four edges are
    // closed.
    C->MoveTo(0, h - 1);
    C->LineTo(0, 0);
    C->LineTo(w - 1, 0);
    C->LineTo(w - 1, h - 1);
    C->LineTo(0, h - 1);
}

// The list box's row height includes the preview band. With preview on, previewHeight_ at 20 and
// rows 38 high, this gives 18.
int TCustomTodoList::ItemHeight() const { return listBox_->ItemHeight() - (listBox_->Preview() ? previewHeight_ : 0); }

void TCustomTodoList::SetItemHeight(int Value) {
    // This is the inverse of ItemHeight: a cell band of 18 with a preview of 20 sets 38 on the
    // list box.
    listBox_->SetItemHeight(listBox_->Preview() ? previewHeight_ + Value : Value);
}

void TCustomTodoList::SetPreview(bool Value) {
    // The cell band keeps its height: read it before the band's meaning changes.
    const int h = ItemHeight();
    listBox_->SetPreview(Value);
    SetItemHeight(h);
}

void TCustomTodoList::SetPreviewHeight(int Value) {
    // The cell band is read under the old preview height and applied under the new one. With
    // preview on and cells at 18, going from 20 to 30 takes the rows from 38 to 48.
    const int h = ItemHeight();
    previewHeight_ = Value;
    SetItemHeight(h);
}

void TCustomTodoList::SetDateFormat(const AnsiString& Value) {
    listBox_->DateFormat = Value;
    listBox_->Invalidate();
}

void TCustomTodoList::SetCompletionGraphic(bool Value) {
    completionGraphic_ = Value;
    listBox_->Invalidate();
}

void TCustomTodoList::SetHintShowFullText(bool Value) {
    hintShowFullText_ = Value;
    listBox_->SetShowHint(Value);
}

TTodoItem* TCustomTodoList::Selected() const {
    const int i = listBox_->ItemIndex();
    // ItemIndex is -1 when nothing is selected, and the range test also catches an index past the
    // last item.
    return i >= 0 && i < Items()->Count() ? Items()->Items(i) : nullptr;
}

// A null item clears the selection by passing -1.
void TCustomTodoList::SetSelected(TTodoItem* Item) { listBox_->SetItemIndexEx(Item ? Item->Index() : -1); }

AnsiString TCustomTodoList::StatusToString(TTodoStatus Value) {
    AnsiString s = statusStrings_->Text(Value);
    // The handler may overwrite the default text from the table in place.
    if (OnStatusToString) OnStatusToString(this, Value, s);
    return s;
}

AnsiString TCustomTodoList::PriorityToString(TTodoPriority Value) {
    AnsiString s = priorityStrings_->Text(Value);
    if (OnPriorityToString) OnPriorityToString(this, Value, s);
    return s;
}

TTodoStatus TCustomTodoList::StringToStatus(const AnsiString& S) {
    TTodoStatus v = statusStrings_->StringToStatus(S);
    // The table looks up S as given, while the handler sees it in lower case and may replace the
    // result.
    if (OnStringToStatus) OnStringToStatus(this, SysUtils::AnsiLowerCase(S), v);
    return v;
}

TTodoPriority TCustomTodoList::StringToPriority(const AnsiString& S) {
    TTodoPriority v = priorityStrings_->StringToPriority(S);
    if (OnStringToPriority) OnStringToPriority(this, SysUtils::AnsiLowerCase(S), v);
    return v;
}

TTodoColumnItem* TCustomTodoList::AddColumn(TTodoData Data, const AnsiString& Caption) {
    TTodoColumnItem* c = Columns()->Add();
    c->SetTodoData(Data);
    c->SetCaption(Caption);
    return c;
}

void TCustomTodoList::RemoveColumn(TTodoData Data) {
    TTodoColumnItem* c = Columns()->FindKind(Data);
    // When no column has this kind, nothing happens, and the editor is not hidden either.
    if (!c) return;
    // The editor is closed before the column is deleted, so it is not left editing a cell that no
    // longer exists.
    HideEditor();
    delete c;
    // The focused column and the sort column stay within the columns.
    listBox_->SetEditColumn(listBox_->EditColumn());
}

void TCustomTodoList::LoadColumns(const AnsiString& Name) {
    HideEditor();
    Columns()->LoadFromFile(Name);
    // The edit column is re-set just as in RemoveColumn, and then the header is rebuilt for the
    // loaded columns.
    listBox_->SetEditColumn(listBox_->EditColumn());
    ColumnsChanged();
}

void TCustomTodoList::SetSorted(bool Value) {
    sorted_ = Value;
    // Turning sorting off hides the header mark but leaves the items in their sorted order.
    header_->SetSortShow(Value);
    if (Value) Sort();
}

void TCustomTodoList::SetSortColumn(int Value) {
    // An unchanged value returns before touching the header, so setting the same column twice does
    // not sort again.
    if (Value == sortColumn_) return;
    sortColumn_ = Value;
    header_->SetSortedSection(Value);
    if (sorted_) Sort();
}

void TCustomTodoList::SetSortDirection(TSortDirection Value) {
    if (Value == sortDirection_) return;
    sortDirection_ = Value;
    header_->SetSortDirection(Value);
    if (sorted_) Sort();
}

void TCustomTodoList::Sort() {
    // selected goes in as the current row and is then used to re-select the row after the sort.
    int selected = listBox_->ItemIndex();
    // A sort column that is no column sorts nothing.
    if (!Items()->SortByColumn(*Columns(), sortColumn_, sortDirection_, selected)) return;
    listBox_->SetItemIndexEx(selected);
    listBox_->Invalidate();
    // OnItemSelect is raised after each sort that actually ran.
    ListSelect();
}

void TCustomTodoList::ListSelect() { ItemSelect(Selected()); }

void TCustomTodoList::ItemSelect(TTodoItem* Item) {
    if (OnItemSelect) OnItemSelect(this, Item);
}

bool TCustomTodoList::AllowAutoInsert(TTodoItem* Item) {
    // Allowed is the default, so with no handler every automatic insert goes ahead.
    bool allow = true;
    if (OnItemInsert) OnItemInsert(this, Item, allow);
    return allow;
}

bool TCustomTodoList::AllowAutoDelete(TTodoItem* Item) {
    bool allow = true;
    if (OnItemDelete) OnItemDelete(this, Item, allow);
    return allow;
}

void TCustomTodoList::EditStart() {
    if (OnEditStart) OnEditStart(this);
}

// The kind and the item are ignored, and OnEditDone gets only the sender.
void TCustomTodoList::EditDone(TTodoData, TTodoItem*) {
    if (OnEditDone) OnEditDone(this);
}

void TCustomTodoList::ColumnsChanged() {
    // While loading, the columns may not be complete yet, so Loaded calls this once they are.
    if (HasState(csLoading) || !header_) return;
    TStrings* sections = header_->Sections();
    {
        // All the section edits happen inside one update. Sections are trimmed from the end,
        // padded with empty ones, and then every caption is set; with 3 sections and 5 columns,
        // two empty sections are added and then all five are captioned.
        UpdateGuard update(*sections);
        while (sections->Count() > Columns()->Count()) sections->Delete(sections->Count() - 1);
        while (sections->Count() < Columns()->Count()) sections->Add("");
        for (int i = 0; i < Columns()->Count(); ++i) sections->Put(i, Columns()->Items(i)->Caption());
    }
    // Widths are set after the update block has closed, one section per column.
    for (int i = 0; i < Columns()->Count(); ++i) header_->SetSectionWidth(i, Columns()->Items(i)->Width());
}

void TCustomTodoList::Loaded() {
    TCustomControl::Loaded();
    // Items are resynced before the header is built from the streamed-in columns.
    listBox_->SynchItems();
    ColumnsChanged();
}

void TCustomTodoList::HeaderPressed(int Section, bool Inside) {
    // A press always closes the editor, even when it does not lead to a sort.
    HideEditor();
    // A press away from a section's edges sorts by its column; the row handle sorts nothing.
    if (!Inside || Section < 0 || Section >= Columns()->Count() || Columns()->Items(Section)->TodoData() == tdHandle)
        return;
    // Pressing the sorted column flips the direction. Any other column becomes the sort column and
    // keeps the current direction. Either way the items are re-sorted only when Sorted is on.
    if (Section == SortColumn()) SetSortDirection(SortDirection() == sdAscending ? sdDescending : sdAscending);
    else SetSortColumn(Section);
}

void TCustomTodoList::HeaderSized(int Section, int Width) {
    // A section index outside the columns is ignored.
    if (Section >= 0 && Section < Columns()->Count()) Columns()->Items(Section)->SetWidth(Width);
}

void TCustomTodoList::HeaderDragged(int From, int To) {
    // Invalid indexes return before the editor is hidden.
    if (From < 0 || From >= Columns()->Count() || To < 0 || To >= Columns()->Count()) return;
    HideEditor();
    // The sort mark and the focused cell stay with their columns.
    const auto follow = [From, To](int index) {
        if (index == From) return To;
        if (From < To && index > From && index <= To) return index - 1;
        if (To < From && index >= To && index < From) return index + 1;
        return index;
    };
    // Both indexes are worked out before SetIndex reorders the columns.
    const int sortColumn = follow(sortColumn_);
    const int editColumn = follow(listBox_->EditColumn());
    Columns()->Items(From)->SetIndex(To);
    // The field is written directly, bypassing SetSortColumn, so the items are not re-sorted; only
    // the index follows its column.
    sortColumn_ = sortColumn;
    header_->SetSortedSection(sortColumn);
    listBox_->SetEditColumn(editColumn);
    ColumnsChanged();
    listBox_->Invalidate();
    // The handler gets the original From and To after the move has been made.
    if (OnHeaderDragDrop) OnHeaderDragDrop(this, From, To);
}
