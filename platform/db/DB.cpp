/*
 * Keeps a data set's result in memory and walks a cursor over it, while a subclass supplies the
 * rows and writes changes through InternalOpen, InternalFetch, InternalPost, InternalDelete and
 * InternalClose. TField reads through its data set: the edit buffer during Edit or Insert,
 * otherwise the current row. It writes only through SetFieldValue, which raises unless Edit,
 * Insert or Append came first; Post or Cancel then ends the edit, and navigation posts or cancels
 * a pending edit first. A unidirectional data set holds one record and overwrites it on each
 * fetch. State and data changes travel from TDataSet to each attached TDataSource and on to its
 * TDataLinks.
 */
#include "DB.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <strings.h>

namespace {

// One shared Null, so CurrentValue can return a reference even when there is no current record.
const Variant& NullValue() {
    static const Variant null;
    return null;
}

bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// The type a column without a declared type (an expression) takes from its first value.
TFieldType TypeOfValue(const Variant& v) {
    // Int64 gives ftLargeint and double gives ftFloat; every other kind of value, text included,
    // gives ftString.
    return v.VarType() == varInt64 ? ftLargeint : v.VarType() == varDouble ? ftFloat : ftString;
}

// Up to Max digits at Pos as a number; false when there is none.
bool ReadDigits(const std::string& text, std::size_t& pos, std::size_t max, int& value) {
    // The read is capped at max characters: with max 4, "12345" yields 1234 and leaves pos at 4.
    // Reading no digit at all fails and leaves pos where it was.
    const std::size_t start = pos;
    const std::size_t stop = std::min(text.size(), pos + max);
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + stop, value);
    if (ec != std::errc() || end == text.data() + start) return false;
    pos = static_cast<std::size_t>(end - text.data());
    return true;
}

// Consumes the character only when it is the one expected.
bool Expect(const std::string& text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// "yyyy-mm-dd[ hh:nn[:ss]]" as other programs may write dates into a text column.
bool TryIsoDateTime(const std::string& text, TDateTime& out) {
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
    std::size_t pos = 0;
    if (!ReadDigits(text, pos, 4, y) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, m) ||
        !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, d))
        return false;
    TDateTime date, time;
    if (!SysUtils::TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date)) return false;
    if (pos == text.size()) {
        out = date;
        // A date alone counts only when it filled exactly ten characters, so a short form such as
        // a one-digit month fails here and is left to the locale parsers in TextToDateTime.
        return pos == 10;
    }
    // The time may follow a blank or a 'T', and any run of them is skipped.
    if (text[pos] != ' ' && text[pos] != 'T') return false;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) ++pos;
    if (!ReadDigits(text, pos, 2, h) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, n)) return false;
    // Seconds are optional, but whatever follows the minutes must be ":ss" and must end the text.
    if (pos < text.size() && (!Expect(text, pos, ':') || !ReadDigits(text, pos, 2, s) || pos != text.size()))
        return false;
    if (!SysUtils::TryEncodeTime(static_cast<Word>(h), static_cast<Word>(n), static_cast<Word>(s), 0, time))
        return false;
    // The day number and the fraction of a day add up to one value.
    out = TDateTime(date.Val + time.Val);
    return true;
}

// Tries the ISO form first, then the locale's date or time alone, then a date and a time split at
// the first blank.
TDateTime TextToDateTime(const std::string& text) {
    std::string t = SysUtils::Trim(text);
    TDateTime result;
    if (TryIsoDateTime(t, result)) return result;
    std::size_t blank = t.find(' ');
    TDateTime date, time;
    if (blank == std::string::npos) {
        if (SysUtils::TryStrToDate(t, date)) return date;
        if (SysUtils::TryStrToTime(t, time)) return time;
    } else if (SysUtils::TryStrToDate(t.substr(0, blank), date) &&
               SysUtils::TryStrToTime(SysUtils::Trim(t.substr(blank + 1)), time)) {
        // Before day zero the day number is negative and its time counts with the same sign, so
        // the time is subtracted.
        return TDateTime(date.Val < 0 ? date.Val - time.Val : date.Val + time.Val);
    }
    // The message quotes the text as given, before trimming.
    throw SysUtils::EConvertError("'" + text + "' is not a valid date and time");
}

} // namespace

// ---- TField ---------------------------------------------------------------------------------------

TField::TField(TDataSet* DataSet, int Index, AnsiString FieldName, TFieldType DataType)
    : dataSet_(DataSet), index_(Index), name_(std::move(FieldName)), type_(DataType) {}

// Reads the edit buffer during Edit or Insert, otherwise the current row; with no current row it
// reads Null.
const Variant& TField::Value() const { return dataSet_->CurrentValue(index_); }

// Null reads as an empty string in every type; a boolean reads as "True" or "False".
AnsiString TField::AsString() const {
    const Variant& v = Value();
    if (v.IsNull()) return AnsiString();
    switch (type_) {
    case ftInteger:
    case ftLargeint: return SysUtils::IntToStr(v.AsInt64());
    case ftBoolean: return AsBoolean() ? "True" : "False";
    case ftFloat: return SysUtils::FloatToStr(v.AsDouble());
    case ftDateTime: return SysUtils::DateTimeToStr(AsDateTime());
    default: return v.AsString();
    }
}

Int64 TField::AsLargeInt() const { return Value().AsInt64(); }

double TField::AsFloat() const {
    const Variant& v = Value();
    // A date field's float is its day number, whether the column holds text or a number.
    if (type_ == ftDateTime) return AsDateTime().Val;
    return v.AsDouble();
}

TDateTime TField::AsDateTime() const {
    const Variant& v = Value();
    // Text goes through TextToDateTime and raises EConvertError when no form matches.
    if (v.VarType() == varString) return TextToDateTime(v.StringValue());
    // Another program may have stored any number: a date beyond the years the program handles
    // counts as the nearest one it handles.
    return SysUtils::ClampDateTime(v.AsDouble());
}

bool TField::AsBoolean() const { return Value().AsBoolean(); }

// Converts a value to the field's type before it is stored. Blank text in a non-text field becomes
// Null, so "  " put into an ftInteger field stores Null and does not fail to convert.
Variant TField::Coerce(const Variant& v) const {
    if (v.IsNull()) return v;
    bool text = v.VarType() == varString;
    if (text && type_ != ftString && type_ != ftMemo && type_ != ftBlob && type_ != ftUnknown &&
        SysUtils::Trim(v.StringValue()).empty())
        return Variant();
    switch (type_) {
    case ftInteger:
    case ftLargeint: return Variant(static_cast<long long>(v.AsInt64()));
    case ftBoolean: return Variant(v.AsBoolean());
    case ftFloat: return Variant(v.AsDouble());
    // Text dates are parsed to their day number; any other value is stored as a double.
    case ftDateTime: return text ? Variant(TextToDateTime(v.StringValue()).Val) : Variant(v.AsDouble());
    case ftString:
    case ftMemo: return text ? v : Variant(v.AsString());
    default: return v;
    }
}

// Raises unless the data set is in Edit or Insert, because SetFieldValue checks the state.
void TField::SetValue(const Variant& Value) { dataSet_->SetFieldValue(index_, Coerce(Value)); }

void TField::SetAsString(const AnsiString& Value) { SetValue(Variant(Value)); }

// ---- TFields --------------------------------------------------------------------------------------

TField* TFields::Fields(int Index) const {
    // Index counts from zero; anything outside 0..Count()-1 raises EListError.
    if (Index < 0 || Index >= Count())
        throw EListError("Listenindex überschreitet das Maximum (" + SysUtils::IntToStr(Index) + ")");
    return fields_[static_cast<std::size_t>(Index)].get();
}

// When two fields share a name apart from case, the first one wins.
TField* TFields::FindField(const AnsiString& FieldName) const {
    // A handful of columns: a length check and a case-insensitive compare, without allocating.
    for (const auto& f : fields_) {
        const AnsiString& n = f->FieldName();
        if (n.size() == FieldName.size() && strncasecmp(n.data(), FieldName.data(), n.size()) == 0) return f.get();
    }
    return nullptr;
}

TField* TFields::FieldByName(const AnsiString& FieldName) const {
    if (TField* f = FindField(FieldName)) return f;
    throw EDatabaseError("Feld '" + FieldName + "' nicht gefunden");
}

void TFields::GetFieldNames(TStrings* List) const {
    List->Clear();
    for (const auto& f : fields_) List->Add(f->FieldName());
}

// ---- TDataSet -------------------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Walks a copy, because SetDataSet(nullptr) removes each source from dataSources_.
TDataSet::~TDataSet() {
    for (TDataSource* ds : std::vector<TDataSource*>(dataSources_)) ds->SetDataSet(nullptr);
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError("Operation bei geschlossener Datenmenge nicht möglich");
}

// Each record gets a fresh Id from nextId_, which later serves as its bookmark.
void TDataSet::AddRecord(std::vector<Variant> Values, std::int64_t RowKey) {
    rows_.push_back(TRecordData{std::move(Values), RowKey, nextId_++});
}

// Does nothing when already open. A failing InternalOpen leaves no rows and no fields, calls
// InternalClose, and the data set stays inactive.
void TDataSet::Open() {
    if (Active()) return;
    Fire(BeforeOpen);
    std::vector<TFieldDef> defs;
    rows_.clear();
    fields_.fields_.clear();
    try {
        InternalOpen(defs);
    } catch (...) {
        rows_.clear();
        fields_.fields_.clear();
        InternalClose();
        throw;
    }
    // Gives every record one slot per field definition, whatever number of values InternalOpen
    // added.
    for (auto& r : rows_) r.Values.resize(defs.size());
    // A column without a declared type (an expression) takes the type of its first value.
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].DataType != ftUnknown) continue;
        for (const auto& r : rows_) {
            const Variant& v = r.Values[i];
            if (v.IsNull()) continue;
            defs[i].DataType = TypeOfValue(v);
            break;
        }
    }
    for (std::size_t i = 0; i < defs.size(); ++i)
        fields_.fields_.push_back(std::make_unique<TField>(this, static_cast<int>(i), defs[i].Name, defs[i].DataType));
    // The first record is read only after the fields exist, because FetchFirst sizes its record by
    // the field count.
    if (uniDirectional_) {
        try {
            FetchFirst();
        } catch (...) {
            rows_.clear();
            fields_.fields_.clear();
            InternalClose();
            throw;
        }
    }
    // Starts on the first record with Bof set; Eof is set only when there is no record.
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    SetState(dsBrowse);
    Fire(AfterOpen);
    Fire(AfterScroll);
}

// Shared by Close and by a failing Refresh: it drops the rows, fields and edit buffer and clears
// the read counter.
void TDataSet::CloseCursor() {
    InternalClose();
    read_ = 0;
    rows_.clear();
    fields_.fields_.clear();
    editBuf_.clear();
    changed_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    modified_ = false;
}

void TDataSet::Close() {
    if (!Active()) return;
    Fire(BeforeClose);
    // The state turns inactive before the rows go, so the links hear of it while the fields still
    // exist.
    SetState(dsInactive);
    CloseCursor();
    Fire(AfterClose);
}

// Posts or cancels a pending edit, then runs the statement again while keeping the existing
// fields, so the result must have the same columns. The position is kept by index: at index 7 in a
// result that now has 5 rows, the cursor lands on index 4.
void TDataSet::Refresh() {
    CheckBrowseMode();
    int keep = cur_;
    std::vector<TFieldDef> defs;
    rows_.clear();
    InternalClose();
    try {
        InternalOpen(defs);
        // A unidirectional data set starts over at its first record.
        if (uniDirectional_) FetchFirst();
    } catch (...) {
        // A failure leaves the data set closed, without the BeforeClose and AfterClose events.
        SetState(dsInactive);
        CloseCursor();
        throw;
    }
    for (auto& r : rows_) r.Values.resize(static_cast<std::size_t>(fields_.Count()));
    cur_ = rows_.empty() ? -1 : std::clamp(keep, 0, static_cast<int>(rows_.size()) - 1);
    eof_ = bof_ = rows_.empty();
    DataEvent(deDataSetChange);
}

const Variant& TDataSet::CurrentValue(int Index) const {
    if (IsEditState(state_)) return editBuf_[static_cast<std::size_t>(Index)];
    if (cur_ < 0) return NullValue();
    return rows_[static_cast<std::size_t>(cur_)].Values[static_cast<std::size_t>(Index)];
}

// Marks the field as changed so that Post hands InternalPost which fields to write; the event
// carries the TField pointer.
void TDataSet::SetFieldValue(int Index, Variant Value) {
    if (!IsEditState(state_)) throw EDatabaseError("Datenmenge befindet sich nicht im Editier- oder Einfügemodus");
    editBuf_[static_cast<std::size_t>(Index)] = std::move(Value);
    changed_[static_cast<std::size_t>(Index)] = true;
    modified_ = true;
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(fields_.Fields(Index)));
}

// A record being inserted counts as content even while no row is held.
bool TDataSet::IsEmpty() const { return rows_.empty() && state_ != dsInsert; }

// Counts from 1; during an insert it is 0, and a unidirectional data set reports how many records
// it has read.
int TDataSet::RecNo() const {
    if (state_ == dsInsert || cur_ < 0) return 0;
    return uniDirectional_ ? read_ : cur_ + 1;
}

// The scroll event carries the distance from the old index to the new one.
void TDataSet::MoveTo(int index, bool eof, bool bof) {
    int old = cur_;
    cur_ = index;
    eof_ = eof;
    bof_ = bof;
    DataEvent(deDataSetScroll, cur_ - old);
    Fire(AfterScroll);
}

// ---- unidirectional reading ------------------------------------------------------------------------

void TDataSet::CheckBiDirectional() const {
    if (uniDirectional_) throw EDatabaseError("Operation bei unidirektionaler Datenmenge nicht zulässig");
}

// Runs on each fetched record; the first non-Null value of an untyped column fixes its type.
void TDataSet::TypeUntypedFields(const std::vector<Variant>& Values) {
    // Records before the first value of an untyped column held Null there, which reads the same
    // in any type: the fields read as those of a data set that holds the whole result.
    for (auto& f : fields_.fields_)
        if (f->type_ == ftUnknown && !Values[static_cast<std::size_t>(f->index_)].IsNull())
            f->type_ = TypeOfValue(Values[static_cast<std::size_t>(f->index_)]);
}

// Reads into a single record that later fetches overwrite; read_ counts the records read so far.
// An empty result leaves no record and read_ at 0.
void TDataSet::FetchFirst() {
    read_ = 0;
    rows_.clear();
    TRecordData first{std::vector<Variant>(static_cast<std::size_t>(fields_.Count())), 0, nextId_++};
    if (!InternalFetch(first.Values)) return;
    first.Values.resize(static_cast<std::size_t>(fields_.Count()));
    rows_.push_back(std::move(first));
    read_ = 1;
    TypeUntypedFields(rows_.front().Values);
}

// Needs the held record; MoveBy calls this only while Eof is clear, which after Open or Refresh
// means a record was read. Each fetch gives the record a new Id, so a bookmark on an earlier
// record no longer matches.
bool TDataSet::Fetch() {
    TRecordData& r = rows_.front();
    if (!InternalFetch(r.Values)) return false;
    r.Values.resize(static_cast<std::size_t>(fields_.Count()));
    r.Id = nextId_++;
    ++read_;
    TypeUntypedFields(r.Values);
    return true;
}

// ---- navigation -----------------------------------------------------------------------------------

void TDataSet::First() {
    CheckBrowseMode();
    // A unidirectional data set may go back to its first record only while it has read no further
    // than that.
    if (read_ > 1) CheckBiDirectional();
    Fire(BeforeScroll);
    MoveTo(rows_.empty() ? -1 : 0, rows_.empty(), true);
}

void TDataSet::Last() {
    CheckBrowseMode();
    CheckBiDirectional();
    Fire(BeforeScroll);
    MoveTo(static_cast<int>(rows_.size()) - 1, true, rows_.empty());
}

// Returns how far the cursor actually moved, which can be less than Distance.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    if (uniDirectional_) {
        if (Distance < 0) CheckBiDirectional();
        Fire(BeforeScroll);
        int moved = 0;
        // Reading past the end sets Eof and keeps the last record that was read.
        while (moved < Distance && !eof_) {
            if (Fetch()) ++moved;
            else eof_ = true;
        }
        if (Distance > 0 && !rows_.empty()) bof_ = false;
        DataEvent(deDataSetScroll, moved);
        Fire(AfterScroll);
        return moved;
    }
    Fire(BeforeScroll);
    int n = static_cast<int>(rows_.size());
    if (n == 0) {
        MoveTo(-1, true, true);
        return 0;
    }
    // The target is clamped to the rows: from index 2 of 5 rows, MoveBy(10) lands on index 4, sets
    // Eof and returns 2.
    long target = static_cast<long>(cur_) + Distance;
    bool eof = false, bof = false;
    if (Distance > 0) {
        if (target >= n) {
            target = n - 1;
            eof = true;
        }
    } else if (Distance < 0) {
        if (target < 0) {
            target = 0;
            bof = true;
        }
    } else {
        // A move of zero keeps the Eof and Bof flags as they were.
        eof = eof_;
        bof = bof_;
    }
    int moved = static_cast<int>(target) - cur_;
    MoveTo(static_cast<int>(target), eof, bof);
    return moved;
}

void TDataSet::SetRecNo(int Value) {
    CheckBrowseMode();
    CheckBiDirectional();
    // Value counts from 1 and must not be greater than RecordCount.
    if (Value < 1 || Value > RecordCount()) throw EDatabaseError("Datensatz nicht gefunden");
    Fire(BeforeScroll);
    MoveTo(Value - 1, false, false);
}

// KeyFields names a single field, trimmed. Values are compared as text when the key is text or the
// field is a string, memo or untyped field, and as doubles otherwise. Null matches only Null, and
// the first match from the top becomes current.
bool TDataSet::Locate(const AnsiString& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    CheckBiDirectional();
    TField* field = FieldByName(SysUtils::Trim(KeyFields));
    std::size_t idx = static_cast<std::size_t>(field->Index());
    bool textual = KeyValues.VarType() == varString || field->DataType() == ftString || field->DataType() == ftMemo ||
                   field->DataType() == ftUnknown;
    std::string key = textual ? KeyValues.AsString() : std::string();
    double number = (!textual && !KeyValues.IsNull()) ? KeyValues.AsDouble() : 0.0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Variant& v = rows_[r].Values[idx];
        bool match;
        if (KeyValues.IsNull() || v.IsNull()) {
            match = KeyValues.IsNull() && v.IsNull();
        } else if (textual) {
            std::string s = v.AsString();
            if (Options & loPartialKey) {
                // With loPartialKey a value matches when it starts with the key; values shorter
                // than the key cannot match.
                if (s.size() < key.size()) continue;
                s.resize(key.size());
            }
            match = (Options & loCaseInsensitive) ? SysUtils::AnsiSameText(s, key) : s == key;
        } else {
            match = v.AsDouble() == number;
        }
        if (match) {
            Fire(BeforeScroll);
            MoveTo(static_cast<int>(r), false, false);
            return true;
        }
    }
    return false;
}

TBookmark TDataSet::GetBookmark() const {
    // 0 stands for no bookmark: closed or no current record.
    if (!Active() || cur_ < 0) return 0;
    return rows_[static_cast<std::size_t>(cur_)].Id;
}

bool TDataSet::BookmarkValid(TBookmark Bookmark) const {
    return Bookmark != 0 &&
           std::any_of(rows_.begin(), rows_.end(), [&](const TRecordData& r) { return r.Id == Bookmark; });
}

void TDataSet::GotoBookmark(TBookmark Bookmark) {
    CheckBrowseMode();
    CheckBiDirectional();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].Id == Bookmark) {
            Fire(BeforeScroll);
            MoveTo(static_cast<int>(r), false, false);
            return;
        }
    }
    throw EDatabaseError("Datensatz nicht gefunden");
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) throw EDatabaseError("Eine schreibgeschützte Datenmenge kann nicht geändert werden");
}

// Posts or cancels a pending edit first. The new record starts all Null and goes in at the current
// row, or at the end for Append or when there is no current row.
void TDataSet::BeginInsertAppend(bool append) {
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    editBuf_.assign(static_cast<std::size_t>(fields_.Count()), Variant());
    changed_.assign(editBuf_.size(), false);
    insertAt_ = append || cur_ < 0 ? static_cast<int>(rows_.size()) : cur_;
    eof_ = bof_ = false;
    SetState(dsInsert);
    Fire(OnNewRecord);
    // Values that OnNewRecord set stay marked in changed_ and are posted, but modified_ is
    // cleared, so the next navigation cancels the record unless something else changes it.
    modified_ = false;
    DataEvent(deDataSetChange);
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::Edit() {
    CheckActive();
    if (IsEditState(state_)) return;
    // On an empty data set, Edit starts an insert.
    if (rows_.empty()) {
        Insert();
        return;
    }
    CheckCanModify();
    Fire(BeforeEdit);
    // The edit buffer starts as a copy of the current row.
    editBuf_ = rows_[static_cast<std::size_t>(cur_)].Values;
    changed_.assign(editBuf_.size(), false);
    modified_ = false;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Fire(AfterEdit);
}

void TDataSet::Post() {
    // Sent even outside Edit and Insert, so controls write their pending input into the fields
    // before the state is checked.
    DataEvent(deUpdateRecord);
    if (!IsEditState(state_)) return;
    Fire(BeforePost);
    if (state_ == dsInsert) {
        std::int64_t key = 0;
        // An insert passes all-Null old values, and InternalPost fills in the new row's key. When
        // it throws, the record stays in Insert or Edit with its buffer kept.
        InternalPost(true, std::vector<Variant>(editBuf_.size()), editBuf_, changed_, key);
        rows_.insert(rows_.begin() + insertAt_, TRecordData{std::move(editBuf_), key, nextId_++});
        cur_ = insertAt_;
    } else {
        TRecordData& row = rows_[static_cast<std::size_t>(cur_)];
        // An edit that changed no field leaves the table and the row untouched.
        if (std::find(changed_.begin(), changed_.end(), true) != changed_.end()) {
            std::int64_t key = row.RowKey;
            InternalPost(false, row.Values, editBuf_, changed_, key);
            row.RowKey = key;
            row.Values = std::move(editBuf_);
        }
    }
    editBuf_.clear();
    changed_.clear();
    modified_ = false;
    eof_ = bof_ = false;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Fire(AfterPost);
}

void TDataSet::Cancel() {
    if (!IsEditState(state_)) return;
    Fire(BeforeCancel);
    // The cursor never moved during the insert, so the record current before it is current again.
    bool wasInsert = state_ == dsInsert;
    editBuf_.clear();
    changed_.clear();
    modified_ = false;
    eof_ = bof_ = rows_.empty();
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Fire(AfterCancel);
    if (wasInsert) Fire(AfterScroll);
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record that is being inserted only cancels it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (rows_.empty()) throw EDatabaseError("Operation bei leerer Datenmenge nicht möglich");
    CheckCanModify();
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    TRecordData& row = rows_[static_cast<std::size_t>(cur_)];
    // The table row is removed first; the record leaves rows_ only when InternalDelete did not
    // throw.
    InternalDelete(row.Values, row.RowKey);
    rows_.erase(rows_.begin() + cur_);
    editBuf_.clear();
    changed_.clear();
    modified_ = false;
    // The cursor keeps its index and so shows the following record, or the new last record when
    // the last one was deleted.
    if (cur_ >= static_cast<int>(rows_.size())) cur_ = static_cast<int>(rows_.size()) - 1;
    eof_ = bof_ = rows_.empty();
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (!IsEditState(state_)) return;
    // Lets controls store pending input, then posts when anything changed and cancels otherwise.
    DataEvent(deUpdateRecord);
    if (modified_) Post();
    else Cancel();
}

void TDataSet::SetState(TDataSetState Value) {
    if (state_ == Value) return;
    state_ = Value;
    DataEvent(deUpdateState);
}

void TDataSet::DisableControls() {
    // Calls nest; the state at the first call is remembered to be compared on the last
    // EnableControls.
    if (disableCount_++ == 0) disableState_ = state_;
}

void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        // The last EnableControls reports a state that changed meanwhile, and a full data change
        // unless either state is inactive.
        if (disableState_ != state_) DataEvent(deUpdateState);
        if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(deDataSetChange);
    }
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
    // While controls are disabled, every event is dropped, state changes included.
    if (disableCount_ > 0 || dataSources_.empty()) return;
    // A handler may attach or detach data sources; walk a copy.
    for (TDataSource* ds : std::vector<TDataSource*>(dataSources_)) ds->DataEvent(Event, Info);
}

// ---- TDataLink ------------------------------------------------------------------------------------

TDataLink::~TDataLink() { SetDataSource(nullptr); }

// Moves the link from the old source's list to the new one's, then works out its state again.
void TDataLink::SetDataSource(TDataSource* Value) {
    if (source_ == Value) return;
    if (source_) {
        auto& l = source_->links_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    source_ = Value;
    if (source_) source_->links_.push_back(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

bool TDataLink::Edit() {
    // Asks the source to start editing; the state event raised by that updates editing_, which is
    // then returned.
    if (source_ && !editing_) source_->Edit();
    return editing_;
}

void TDataLink::UpdateState() {
    TDataSet* ds = DataSet();
    // Active needs a source that is enabled and attached to an open data set; editing also needs
    // Active.
    bool active = source_ && source_->Enabled() && ds && ds->Active();
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    bool editing = active_ && ds && (ds->State() == dsEdit || ds->State() == dsInsert);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    // State changes are handled even when the link is inactive; every other event needs it active.
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_) return;
    switch (Event) {
    case deFieldChange:
    // A record change carries no field, so RecordChanged receives null for it.
    case deRecordChange: RecordChanged(reinterpret_cast<TField*>(Info)); break;
    case deDataSetChange:
    case deLayoutChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(static_cast<int>(Info)); break;
    case deUpdateRecord: UpdateData(); break;
    default: break;
    }
}

// ---- TDataSource ----------------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // Detaches every link, through a copy of the list, then leaves its data set.
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->SetDataSource(nullptr);
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (dataSet_ == Value) return;
    if (dataSet_) {
        auto& l = dataSet_->dataSources_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    dataSet_ = Value;
    if (dataSet_) dataSet_->dataSources_.push_back(this);
    UpdateLinks();
}

void TDataSource::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    enabled_ = Value;
    UpdateLinks();
}

void TDataSource::UpdateLinks() {
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->UpdateState();
    if (OnStateChange) OnStateChange(this);
}

TDataSetState TDataSource::State() const { return dataSet_ ? dataSet_->State() : dsInactive; }

void TDataSource::Edit() {
    // Starts Edit only with AutoEdit and while the data set is browsing.
    if (autoEdit_ && dataSet_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateLinks();
        return;
    }
    // A disabled source still passes on state changes, but drops every other event.
    if (!enabled_) return;
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->DataEvent(Event, Info);
    if (Event == deUpdateRecord) {
        if (OnUpdateData) OnUpdateData(this);
    } else if (OnDataChange && (Event == deFieldChange || Event == deRecordChange || Event == deDataSetChange ||
                                Event == deDataSetScroll)) {
        // OnDataChange receives the field only for a field change; for the other changes it
        // receives null.
        OnDataChange(this, Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
    }
}
