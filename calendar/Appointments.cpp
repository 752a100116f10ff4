#include "Appointments.h"

#include <algorithm>

#include "TextEncoding.h"

namespace {

// SQLite's primary result code for a value larger than a read may take (SQLITE_TOOBIG).
constexpr int kTooBig = 18;

bool TooBig(const EADOError& e) { return (e.ErrorCode & 0xFF) == kTooBig; }

// Characters of an odd value, or of a subject, that a message quotes.
constexpr std::size_t QuotedChars = 40;

AnsiString Quoted(const AnsiString& Text) {
    // One line: a value of several lines would break the message apart.
    AnsiString line = TextEncoding::CutChars(Text, QuotedChars);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return "\"" + line + "\"";
}

AnsiString OversizedWhy() {
    return "einen Wert über " + SysUtils::IntToStr(TADOConnection::MaxValueBytes / (1024 * 1024)) + " MB";
}

// A value that Read could not turn into T: what it is, for the user.
AnsiString InvalidWhy(TField* Field) { return "den ungültigen Wert " + Quoted(Field->Value().AsString()); }

template <typename T>
AppointmentField<T> FieldOf(TField* Field, const char* Name, const OversizedColumns& Oversized, T (*Read)(TField*)) {
    if (!Field)
        return AppointmentField<T>::Failed(
            std::make_exception_ptr(EDatabaseError(AnsiString("Feld '") + Name + "' nicht gefunden")), true);
    if (!Oversized.empty() && Oversized.count(Field->FieldName())) return AppointmentField<T>::Odd(OversizedWhy());
    try {
        return AppointmentField<T>(Read(Field), Field->IsNull());
    } catch (const std::exception&) {
        return AppointmentField<T>::Odd(InvalidWhy(Field));
    }
}

TDateTime DateOf(TField* f) { return f->AsDateTime(); }
AnsiString TextOf(TField* f) { return f->AsString(); }
int NumberOf(TField* f) { return f->AsInteger(); }
bool FlagOf(TField* f) { return f->AsBoolean(); }

// One column of the result, looked up once per data set.
template <typename T>
struct Column {
    const char* name;
    T (*read)(TField*);
    TField* field = nullptr;

    void Find(const TDataSet& data) { field = data.FindField(name); }
    AppointmentField<T> Of(const OversizedColumns& Oversized) const { return FieldOf(field, name, Oversized, read); }
};

// How many appointments of anybody start between the bounds, counted in the index of StartTime
// alone: at least as many as the user's, so that their list takes its room once and is never moved
// while it fills, which would touch twice the memory. Only a hint: 0 when it cannot be counted.
std::size_t AppointmentsUpTo(TADOConnection* Connection, TDateTime From, TDateTime To) {
    try {
        TADODataSet count(nullptr);
        count.SetConnection(Connection);
        count.SetLockType(ltReadOnly);
        count.SetCommandText("select count(*) from termine where StartTime > ? AND StartTime < ?");
        count.SetParameters({Variant(From), Variant(To)});
        count.Open();
        return static_cast<std::size_t>(std::max<Int64>(0, count.Fields()->Fields(0)->AsLargeInt()));
    } catch (const std::exception&) {
        return 0;
    }
}

void ReadOnlyQuery(TADODataSet& Query, TADOConnection* Connection, const AnsiString& Text,
                   std::vector<Variant> Parameters) {
    Query.SetConnection(Connection);
    Query.SetLockType(ltReadOnly);
    // Each row straight to its reader: no second copy of the result is held.
    Query.SetCursorLocation(clUseServer);
    Query.SetCursorType(ctOpenForwardOnly);
    Query.SetCommandText(Text);
    Query.SetParameters(std::move(Parameters));
}

AnsiString Bracketed(const AnsiString& Name) { return "[" + Name + "]"; }

// The row of "termine" with Key, its oversized columns read as Null; false when it is gone.
// Each column is asked for alone to learn which of them is too large.
bool ReadRowWithout(TADOConnection* Connection, long long Key, const std::vector<AnsiString>& Names,
                    const std::function<void(TDataSet&, const OversizedColumns&, bool)>& Row) {
    OversizedColumns oversized;
    AnsiString columns;
    for (const AnsiString& name : Names) {
        TADODataSet probe(nullptr);
        ReadOnlyQuery(probe, Connection, "select " + Bracketed(name) + " from termine where rowid = ?", {Variant(Key)});
        try {
            probe.Open();
        } catch (const EADOError& e) {
            if (!TooBig(e)) throw;
            oversized.insert(name);
        }
        columns +=
            (columns.empty() ? "" : ", ") + (oversized.count(name) ? "NULL AS " + Bracketed(name) : Bracketed(name));
    }
    TADODataSet rest(nullptr);
    ReadOnlyQuery(rest, Connection, "select " + columns + " from termine where rowid = ?", {Variant(Key)});
    rest.Open();
    if (rest.Eof()) return false;
    Row(rest, oversized, true);
    return true;
}

// Rows of Condition, each read on its own: one value too large for a read costs only that value.
void ReadRowsOneByOne(TADOConnection* Connection, const AnsiString& Condition, const std::vector<Variant>& Parameters,
                      const std::function<void(TDataSet&, const OversizedColumns&, bool)>& Row) {
    std::vector<long long> keys;
    {
        TADODataSet ids(nullptr);
        ReadOnlyQuery(ids, Connection, "select rowid from termine where " + Condition + " order by StartTime",
                      Parameters);
        ids.Open();
        for (ids.First(); !ids.Eof(); ids.Next()) keys.push_back(ids.Fields()->Fields(0)->AsLargeInt());
    }
    std::vector<AnsiString> names;
    const OversizedColumns none;
    for (const long long key : keys) {
        {
            TADODataSet row(nullptr);
            ReadOnlyQuery(row, Connection, "select * from termine where rowid = ?", {Variant(key)});
            try {
                row.Open();
                if (!row.Eof()) Row(row, none, true);
                continue;
            } catch (const EADOError& e) {
                if (!TooBig(e)) throw;
            }
        }
        if (names.empty()) {
            TADODataSet shape(nullptr);
            ReadOnlyQuery(shape, Connection, "select * from termine where 0", {});
            shape.Open();
            for (int i = 0; i < shape.FieldCount(); ++i) names.push_back(shape.Fields()->Fields(i)->FieldName());
        }
        ReadRowWithout(Connection, key, names, Row);
    }
}

} // namespace

void ForEachAppointmentRow(
    TADOConnection* Connection, const AnsiString& Condition, const std::vector<Variant>& Parameters,
    const std::function<void()>& Restart,
    const std::function<void(TDataSet& Row, const OversizedColumns& Oversized, bool Fresh)>& Row) {
    std::exception_ptr tooBig;
    {
        TADODataSet query(nullptr);
        ReadOnlyQuery(query, Connection, "select * from termine where " + Condition + " order by StartTime",
                      Parameters);
        const OversizedColumns none;
        try {
            query.Open();
            bool fresh = true;
            for (query.First(); !query.Eof(); query.Next()) {
                Row(query, none, fresh);
                fresh = false;
            }
            query.Close();
            return;
        } catch (const EADOError& e) {
            if (!TooBig(e)) throw;
            tooBig = std::current_exception();
        }
    }
    // A value too large for any read stopped the query. The rows are read again, one by one; where
    // that cannot be done (a table without row numbers), the query's own failure stands.
    Restart();
    try {
        ReadRowsOneByOne(Connection, Condition, Parameters, Row);
    } catch (const std::exception&) {
        std::rethrow_exception(tooBig);
    }
}

AppointmentField<AnsiString> TextField(TField* Field, const char* Name, const OversizedColumns& Oversized) {
    return FieldOf(Field, Name, Oversized, TextOf);
}

AppointmentField<TDateTime> DateTimeField(TField* Field, const char* Name, const OversizedColumns& Oversized) {
    return FieldOf(Field, Name, Oversized, DateOf);
}

AnsiString OddValueText(const AppointmentField<AnsiString>& Subject, const AppointmentField<TDateTime>& Start,
                        const char* Column, const AnsiString& Why) {
    AnsiString row = "Der Termin";
    if (Subject.Readable() && !Subject.IsOdd() && !Subject.IsNull()) row += " " + Quoted(Subject.Value());
    if (Start.Readable() && !Start.IsOdd())
        row += " am " + SysUtils::FormatDateTime("dd.mm.yyyy 'um' hh:nn", Start.Value());
    return row + " hat in der Spalte \"" + Column + "\" " + Why + "; er wird ohne diesen Wert gezeigt.";
}

std::vector<Appointment> AppointmentsBetween(TADOConnection* Connection, const AnsiString& User, TDateTime From,
                                             TDateTime To) {
    Column<TDateTime> start{"StartTime", DateOf}, end{"EndTime", DateOf};
    Column<AnsiString> subject{"Subject", TextOf}, notes{"Notes", TextOf}, kind{"Terminart", TextOf},
        user{"Benutzer", TextOf}, address{"Adressnummer", TextOf};
    Column<int> kindNumber{"Terminart", NumberOf};
    Column<bool> alarm{"Alarm", FlagOf};
    std::vector<Appointment> out;
    bool counted = false;
    ForEachAppointmentRow(
        Connection, "(Benutzer = 'alle' OR Benutzer = ?) AND StartTime > ? AND StartTime < ?",
        {Variant(User), Variant(From), Variant(To)}, [&out] { out.clear(); },
        [&](TDataSet& row, const OversizedColumns& oversized, bool fresh) {
            if (fresh) {
                for (Column<AnsiString>* c : {&subject, &notes, &kind, &user, &address}) c->Find(row);
                start.Find(row);
                end.Find(row);
                kindNumber.Find(row);
                alarm.Find(row);
            }
            // Counted while the query holds the connection open, which would otherwise close in between.
            if (!counted) out.reserve(AppointmentsUpTo(Connection, From, To));
            counted = true;
            out.push_back(Appointment{start.Of(oversized), end.Of(oversized), subject.Of(oversized),
                                      notes.Of(oversized), kind.Of(oversized), kindNumber.Of(oversized),
                                      alarm.Of(oversized), user.Of(oversized), address.Of(oversized)});
        });
    return out;
}
