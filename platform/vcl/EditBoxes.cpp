// The editing controls: a Qt editor fills the control's window; its keys, focus changes and
// clicks go through the control's messages before the editor acts on them.
#include "EditBoxes.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextOption>

#include <climits>
#include <cmath>

#include "GraphicsQt.h"
#include "HandleWidget.h"
#include "VclPrivate.h"

namespace {

// The date of day number 0; a day number n is DayZero.addDays(n).
const QDate DayZero(1899, 12, 30);

QString Q(const AnsiString& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
AnsiString A(const QString& s) { return s.toUtf8().toStdString(); }

// Maps the navigation and editing virtual keys to Qt keys; any other key gives 0, which
// DefaultKeyDown ignores.
int QtKeyOf(Word vk) {
    switch (vk) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    default: return 0;
    }
}

} // namespace

// ---- the Qt side ----------------------------------------------------------------------------------------
struct TEditHostPrivate : QObject {
    TEditHost* host;
    // Which editor the constructor made: 0 line, 1 memo, 2 spin, 3 date-time; each accessor below
    // returns null for the other kinds, so callers test them in turn.
    int kind;
    QWidget* editor = nullptr;
    QLineEdit* dateText = nullptr; // the date editor's text, where its clicks land
    // Set while Pass sends an event, so the filter lets the event reach the editor instead of
    // translating it again.
    bool passing = false;

    TEditHostPrivate(TEditHost* h, int k) : host(h), kind(k) {}

    QLineEdit* Line() const { return kind == 0 ? static_cast<QLineEdit*>(editor) : nullptr; }
    QPlainTextEdit* Memo() const { return kind == 1 ? static_cast<QPlainTextEdit*>(editor) : nullptr; }
    QSpinBox* Spin() const { return kind == 2 ? static_cast<QSpinBox*>(editor) : nullptr; }
    QDateTimeEdit* DateEdit() const { return kind == 3 ? static_cast<QDateTimeEdit*>(editor) : nullptr; }

    // Hands an event to the editor itself, past the filter.
    void Pass(QWidget* target, QEvent* e) {
        passing = true;
        QApplication::sendEvent(target, e);
        passing = false;
    }

    // Where a click sent to the control lands: the text, as the window system's own click would.
    // (The date editor itself takes a press on its text for its step-down button.)
    QWidget* MouseTarget() const {
        if (auto* m = Memo()) return m->viewport();
        if (dateText) return dateText;
        return editor;
    }

    // Releases on the date's text are handled first; after that only events for the editor itself
    // are looked at, with keys translated and focus changes forwarded.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!passing && watched == dateText && e->type() == QEvent::MouseButtonRelease) {
            // As on the platform's picker, a click selects the field under it (day, month, hours...),
            // so what is typed next replaces that field.
            Pass(dateText, e);
            // A release after a drag-selection keeps that selection; a plain click selects the
            // whole section under the cursor.
            if (!dateText->hasSelectedText()) DateEdit()->setSelectedSection(DateEdit()->currentSection());
            return true;
        }
        if (passing || watched != editor) return false;
        switch (e->type()) {
        case QEvent::KeyPress:
        // A key TranslateKey reports as taken does not reach the editor from here; the control's
        // DefaultKeyDown and DefaultChar hand it a made-up key through Pass instead.
        case QEvent::KeyRelease: return TranslateKey(static_cast<QKeyEvent*>(e));
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // The control's window keeps the class library's focus bookkeeping (OnEnter, OnExit).
            QFocusEvent copy(e->type(), static_cast<QFocusEvent*>(e)->reason());
            QApplication::sendEvent(Vcl::Detail::HandleWidget(host), &copy);
            // Returning false lets the editor handle its own focus change as well.
            return false;
        }
        default: return false;
        }
    }

    // The editor's keys take the control's own way to its key messages; a Tab it wants stays with it.
    bool TranslateKey(QKeyEvent* ke) {
        auto* window = static_cast<Vcl::Detail::THandleWidget*>(Vcl::Detail::HandleWidget(host));
        return window->TranslateKey(ke, host->WantTabs);
    }
};

// ---- TEditHost --------------------------------------------------------------------------------------------
TEditHost::TEditHost(TComponent* AOwner, int Kind)
    : TWinControl(AOwner), d_(std::make_unique<TEditHostPrivate>(this, Kind)) {
    // The editor is a child of the control's window, and each of its change signals goes to
    // EditorTextChanged.
    QWidget* window = Vcl::Detail::HandleWidget(this);
    QWidget* editor = nullptr;
    switch (Kind) {
    case 0: {
        auto* line = new QLineEdit(window);
        QObject::connect(line, &QLineEdit::textChanged, [this](const QString&) { EditorTextChanged(); });
        editor = line;
        break;
    }
    case 1: {
        auto* memo = new QPlainTextEdit(window);
        // Tab leaves the memo; a Tab the control wants is inserted by DefaultChar instead.
        memo->setTabChangesFocus(true);
        QObject::connect(memo, &QPlainTextEdit::textChanged, [this] { EditorTextChanged(); });
        editor = memo;
        break;
    }
    case 2: {
        auto* spin = new QSpinBox(window);
        // The full int range means no limit; ApplyRange falls back to it.
        spin->setRange(INT_MIN, INT_MAX);
        QObject::connect(spin, &QSpinBox::valueChanged, [this](int) { EditorTextChanged(); });
        editor = spin;
        break;
    }
    default: {
        // A date-time editor, so the picker can show either the day or the time of day.
        auto* date = new QDateTimeEdit(window);
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd.MM.yyyy");
        date->setMinimumDate(QDate(100, 1, 1));
        // UTC keeps the date-time arithmetic in ShowValue free of local time shifts.
        date->setTimeSpec(Qt::UTC);
        QObject::connect(date, &QDateTimeEdit::dateTimeChanged, [this](const QDateTime&) { EditorTextChanged(); });
        editor = date;
        break;
    }
    }
    d_->editor = editor;
    editor->installEventFilter(d_.get());
    if (Kind == 3) {
        // The date editor's inner QLineEdit gets the filter too, so clicks on its text can select
        // a field.
        d_->dateText = editor->findChild<QLineEdit*>();
        if (d_->dateText) d_->dateText->installEventFilter(d_.get());
    }
    editor->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the control's window passes on to the editor.
    window->setFocusProxy(editor);
    editor->show();
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

TEditHost::~TEditHost() {
    if (d_->editor) d_->editor->removeEventFilter(d_.get());
    if (d_->dateText) d_->dateText->removeEventFilter(d_.get());
}

void TEditHost::UpdateWindowBounds() {
    TWinControl::UpdateWindowBounds();
    // The editor may not exist yet while the control is being built; once it does, it fills the
    // window from 0,0.
    if (d_ && d_->editor) d_->editor->setGeometry(0, 0, Width(), Height());
}

void TEditHost::SetBorderSingle(bool Value) {
    borderSingle_ = Value;
    if (auto* l = d_->Line()) l->setFrame(Value);
    if (auto* m = d_->Memo()) m->setFrameShape(Value ? QFrame::Box : QFrame::NoFrame);
    // qobject_cast covers both the spin and the date-time editors.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(d_->editor)) s->setFrame(Value);
}

void TEditHost::SetReadOnly(bool Value) {
    readOnly_ = Value;
    if (auto* l = d_->Line()) l->setReadOnly(Value);
    if (auto* m = d_->Memo()) m->setReadOnly(Value);
    if (auto* s = qobject_cast<QAbstractSpinBox*>(d_->editor)) s->setReadOnly(Value);
}

int TEditHost::SelStart() const {
    // With nothing selected the caret position is returned, and SelLength gives 0.
    if (auto* l = d_->Line()) return l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
    if (auto* m = d_->Memo()) return m->textCursor().selectionStart();
    return 0;
}

int TEditHost::SelLength() const {
    if (auto* l = d_->Line()) return l->hasSelectedText() ? static_cast<int>(l->selectedText().size()) : 0;
    if (auto* m = d_->Memo()) return m->textCursor().selectionEnd() - m->textCursor().selectionStart();
    return 0;
}

void TEditHost::SetSelStart(int Value) {
    if (auto* l = d_->Line()) l->setCursorPosition(Value);
    if (auto* m = d_->Memo()) {
        QTextCursor c = m->textCursor();
        // The document counts a closing paragraph separator, so "abc" has characterCount 4 and the
        // last valid position is 3.
        c.setPosition(std::clamp(Value, 0, static_cast<int>(m->document()->characterCount()) - 1));
        m->setTextCursor(c);
    }
}

void TEditHost::SetSelLength(int Value) {
    // The selection is anchored at the current SelStart; a negative length makes QLineEdit select
    // backwards.
    const int start = SelStart();
    if (auto* l = d_->Line()) l->setSelection(start, Value);
    if (auto* m = d_->Memo()) {
        QTextCursor c = m->textCursor();
        c.setPosition(start);
        // The end is kept within the document, so a length running past the text stops at its end.
        c.setPosition(std::clamp(start + Value, 0, static_cast<int>(m->document()->characterCount()) - 1),
                      QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
}

void TEditHost::SelectAll() {
    if (auto* l = d_->Line()) l->selectAll();
    if (auto* m = d_->Memo()) m->selectAll();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(d_->editor)) s->selectAll();
}

void TEditHost::FontChanged() {
    TWinControl::FontChanged();
    d_->editor->setFont(GraphicsQt::ToQFont(*Font()));
    QPalette p = d_->editor->palette();
    // The font's color becomes the editor's text color.
    p.setColor(QPalette::Text, GraphicsQt::ToQColor(Font()->Color()));
    d_->editor->setPalette(p);
}

void TEditHost::ColorChanged() {
    TWinControl::ColorChanged();
    QPalette p = d_->editor->palette();
    // The control's color is set in both background roles the editors use.
    p.setColor(QPalette::Base, GraphicsQt::ToQColor(Color()));
    p.setColor(QPalette::Window, GraphicsQt::ToQColor(Color()));
    d_->editor->setPalette(p);
}

void TEditHost::Change() {
    if (OnChange) OnChange(this);
}

void TEditHost::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // An editor that wants Return keeps it from the form's default button.
        if (Message.CharCode() == VK_RETURN && WantReturns) {
            // Returning here skips TWinControl::WndProc for this key.
            DoKeyDown(Message);
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        // Clicks sent to the control click into the editor (its own clicks never come this way).
        QWidget* target = d_->MouseTarget();
        // The message's position is in the control's window coordinates and is mapped into the
        // target widget.
        const QPoint local = target->mapFrom(Vcl::Detail::HandleWidget(this), QPoint(Message.XPos(), Message.YPos()));
        const bool down = Message.Msg == WM_LBUTTONDOWN;
        QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(local),
                      QPointF(target->mapToGlobal(local)), Qt::LeftButton,
                      down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
        // The date's text takes the click through its filter, which selects the field clicked.
        if (target == d_->dateText) QApplication::sendEvent(target, &e);
        else d_->Pass(target, &e);
        break;
    }
    default: break;
    }
    TWinControl::WndProc(Message);
}

bool TEditHost::DoKeyDown(TMessage& Message) {
    // When the base reports the key as taken, the editor never sees it.
    if (TWinControl::DoKeyDown(Message)) return true;
    DefaultKeyDown(Message.CharCode());
    return false;
}

bool TEditHost::DoKeyPress(TMessage& Message) {
    if (TWinControl::DoKeyPress(Message)) return true;
    // WParam holds the character code.
    DefaultChar(static_cast<unsigned>(Message.WParam));
    return false;
}

void TEditHost::DefaultKeyDown(Word Key) {
    const int qtKey = QtKeyOf(Key);
    if (!qtKey) return;
    // Only Shift and Ctrl are kept, so Shift+Right, for example, extends the selection.
    const Qt::KeyboardModifiers mods = Vcl::Detail::CurrentModifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    QKeyEvent e(QEvent::KeyPress, qtKey, mods);
    d_->Pass(d_->editor, &e);
}

// Turns a character message into a key press for the editor; the control codes 1, 3, 22, 24 and 26
// become Ctrl+A, C, V, X and Z.
void TEditHost::DefaultChar(unsigned Char) {
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
    switch (Char) {
    case 8: key = Qt::Key_Backspace; break;
    case 13:
        if (!WantReturns) return;
        key = Qt::Key_Return;
        text = "\r";
        break;
    case 9:
        if (!WantTabs) return;
        // Only the memo takes a wanted Tab, by inserting it; a line edit drops it.
        if (auto* m = d_->Memo()) m->insertPlainText("\t");
        return;
    case 27: return;
    case 1:
        key = Qt::Key_A;
        mods = Qt::ControlModifier;
        break;
    case 3:
        key = Qt::Key_C;
        mods = Qt::ControlModifier;
        break;
    case 22:
        key = Qt::Key_V;
        mods = Qt::ControlModifier;
        break;
    case 24:
        key = Qt::Key_X;
        mods = Qt::ControlModifier;
        break;
    case 26:
        key = Qt::Key_Z;
        mods = Qt::ControlModifier;
        break;
    default: {
        // Any other control code is dropped; a printable character is sent as text with key 0.
        if (Char < 32) return;
        const char32_t c = Char;
        // fromUcs4 turns a code point above 0xFFFF into a surrogate pair.
        text = QString::fromUcs4(&c, 1);
        break;
    }
    }
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    d_->Pass(d_->editor, &e);
}

// ---- TLineEdit ----------------------------------------------------------------------------------------------
TLineEdit::TLineEdit(TComponent* AOwner) : TEditHost(AOwner, 0) {}

// A Text that was set from outside is pushed into the editor with its signals blocked, so
// EditorTextChanged does not echo it back; while syncing_ is set the change came from the editor,
// and EditorTextChanged raises Change itself.
void TLineEdit::TextChanged() {
    TEditHost::TextChanged();
    if (syncing_) return;
    QLineEdit* l = d_->Line();
    const QString t = Q(Text());
    if (l->text() != t) {
        const QSignalBlocker block(l);
        l->setText(t);
    }
    Change();
}

void TLineEdit::EditorTextChanged() {
    // syncing_ is cleared on every path, including when SetText throws.
    syncing_ = true;
    try {
        SetText(A(d_->Line()->text()));
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
    Change();
}

// ---- TPlainMemo ---------------------------------------------------------------------------------------------
TPlainMemo::TPlainMemo(TComponent* AOwner) : TEditHost(AOwner, 1), lines_(std::make_unique<TStringList>()) {
    // A memo takes Return by default.
    WantReturns = true;
    lines_->OnChange = [this](TObject*) {
        if (!syncing_) PushLines();
    };
}

// Unhooks the list's handler so it cannot call PushLines during teardown.
TPlainMemo::~TPlainMemo() { lines_->OnChange = nullptr; }

// The lines are joined with '\n' into the editor with its signals blocked, and Text is then
// updated under syncing_ so that TextChanged does not parse it back into lines_.
void TPlainMemo::PushLines() {
    QPlainTextEdit* m = d_->Memo();
    QStringList parts;
    for (int i = 0; i < lines_->Count(); ++i) parts << Q(lines_->Get(i));
    {
        const QSignalBlocker block(m);
        m->setPlainText(parts.join('\n'));
    }
    syncing_ = true;
    SetText(lines_->Text());
    syncing_ = false;
    Change();
}

void TPlainMemo::SetWrapAnywhere(bool Value) {
    d_->Memo()->setWordWrapMode(Value ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TPlainMemo::TextChanged() {
    TEditHost::TextChanged();
    // A change from the editor or from PushLines already matches lines_.
    if (syncing_) return;
    lines_->SetText(Text());
}

void TPlainMemo::EditorTextChanged() {
    QPlainTextEdit* m = d_->Memo();
    syncing_ = true;
    try {
        lines_->Clear();
        const QString all = m->toPlainText();
        // An empty editor gives no lines instead of one empty line; "a\nb" gives two.
        if (!all.isEmpty())
            for (const QString& line : all.split('\n')) lines_->Add(A(line));
        SetText(lines_->Text());
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
    Change();
}

// ---- TIntSpinEdit ---------------------------------------------------------------------------------------------
TIntSpinEdit::TIntSpinEdit(TComponent* AOwner) : TEditHost(AOwner, 2) {}

int TIntSpinEdit::Value() const {
    QSpinBox* s = d_->Spin();
    // A number that was typed but not yet committed still counts.
    s->interpretText();
    return s->value();
}

void TIntSpinEdit::SetValue(int Value) { d_->Spin()->setValue(Value); }

void TIntSpinEdit::SetMinValue(int Value) {
    min_ = Value;
    ApplyRange();
}

void TIntSpinEdit::SetMaxValue(int Value) {
    max_ = Value;
    ApplyRange();
}

void TIntSpinEdit::ApplyRange() {
    // Min and max both 0 means no limit; a max below the min is raised to it, so min 5 and max 3
    // give the range 5..5.
    if (min_ == 0 && max_ == 0) d_->Spin()->setRange(INT_MIN, INT_MAX);
    else d_->Spin()->setRange(min_, std::max(min_, max_));
}

// ---- TDateTimePicker --------------------------------------------------------------------------------------------
void TMonthCalColors::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TMonthCalColors*>(Source);
    // Any other source falls back to the base Assign.
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    BackColor = src->BackColor;
    TextColor = src->TextColor;
    TitleBackColor = src->TitleBackColor;
    TitleTextColor = src->TitleTextColor;
    MonthBackColor = src->MonthBackColor;
    TrailingTextColor = src->TrailingTextColor;
    // A single OnChange fires after all six colors are copied.
    if (OnChange) OnChange(this);
}

TDateTimePicker::TDateTimePicker(TComponent* AOwner)
    : TEditHost(AOwner, 3), calColors_(std::make_unique<TMonthCalColors>()) {
    calColors_->OnChange = [this](TObject*) { ApplyCalColors(); };
    SetBounds(0, 0, 186, 21);
    SetDateTime(SysUtils::Now());
}

TDateTimePicker::~TDateTimePicker() { calColors_->OnChange = nullptr; }

// The format is changed with signals blocked, so EditorTextChanged does not run; the stored day_
// and time_ are then shown in the new format.
void TDateTimePicker::SetKind(TDateTimeKind Value) {
    if (kind_ == Value) return;
    kind_ = Value;
    QDateTimeEdit* e = d_->DateEdit();
    const QSignalBlocker block(e);
    if (kind_ == dtkTime) {
        e->setCalendarPopup(false);
        e->setDisplayFormat("HH:mm");
    } else {
        e->setDisplayFormat("dd.MM.yyyy");
        e->setCalendarPopup(true);
    }
    ShowValue();
}

void TDateTimePicker::ShowValue() {
    QDateTimeEdit* e = d_->DateEdit();
    const QSignalBlocker block(e);
    // time_ is a fraction of a day, so 0.25 gives 21600000 ms, which is 06:00; day_ -10 shows
    // 20.12.1899.
    const qint64 ms = std::llround(time_ * 86400000.0);
    e->setDateTime(
        QDateTime(DayZero.addDays(static_cast<qint64>(day_)), QTime(0, 0).addMSecs(static_cast<int>(ms)), Qt::UTC));
}

TDateTime TDateTimePicker::Date() const { return day_; }

// The day as its date reads and the time of day: before 1899 a value counts its time of day away
// from zero, as the day does (20.12.1899 06:00 is -10.25), so neither part is the value's floor.
void TDateTimePicker::SetDate(TDateTime Value) {
    day_ = SysUtils::DateOf(Value).Val;
    ShowValue();
}

TDateTime TDateTimePicker::Time() const { return time_; }

void TDateTimePicker::SetTime(TDateTime Value) {
    // Only the time of day counts; a whole day or more is dropped.
    time_ = SysUtils::TimeOfDayMSecs(Value) / SysUtils::MSecsPerDay;
    ShowValue();
}

// Day -10 with time 0.25 gives -10.25, and day 2 with time 0.25 gives 2.25.
TDateTime TDateTimePicker::DateTime() const { return day_ < 0 ? day_ - time_ : day_ + time_; }

void TDateTimePicker::SetDateTime(TDateTime Value) {
    day_ = SysUtils::DateOf(Value).Val;
    time_ = SysUtils::TimeOfDayMSecs(Value) / SysUtils::MSecsPerDay;
    ShowValue();
}

void TDateTimePicker::EditorTextChanged() {
    // A change made in the editor: the part the picker shows takes it over.
    const QDateTime shown = d_->DateEdit()->dateTime();
    // Only the part being shown is taken over; 18:00 gives 0.75, and the day is counted from
    // DayZero.
    if (kind_ == dtkTime) time_ = shown.time().msecsSinceStartOfDay() / 86400000.0;
    else day_ = static_cast<double>(DayZero.daysTo(shown.date()));
    Change();
}

// The colors are copied in; the picker does not keep Value.
void TDateTimePicker::SetCalColors(TMonthCalColors* Value) { calColors_->Assign(Value); }

void TDateTimePicker::ApplyCalColors() {
    QCalendarWidget* cal = d_->DateEdit()->calendarWidget();
    // Without a calendar widget there is nothing to color.
    if (!cal) return;
    QPalette p = cal->palette();
    p.setColor(QPalette::Window, GraphicsQt::ToQColor(calColors_->BackColor));
    p.setColor(QPalette::Base, GraphicsQt::ToQColor(calColors_->MonthBackColor));
    p.setColor(QPalette::Text, GraphicsQt::ToQColor(calColors_->TextColor));
    // The title colors go into the calendar's highlight roles.
    p.setColor(QPalette::Highlight, GraphicsQt::ToQColor(calColors_->TitleBackColor));
    p.setColor(QPalette::HighlightedText, GraphicsQt::ToQColor(calColors_->TitleTextColor));
    cal->setPalette(p);
}
