#pragma once
// Appointments of the table "termine" as values, and the one query that reads those of a user.
// Other programs write the table: a column may be missing and a value may be no valid one. A
// missing column fails only the appointments that need it, where they need it. A value that is no
// valid one (text in a number's column, a value beyond the size any read allows) is read as the
// type's empty value and says why, so that its appointment is still shown and rings, and the user
// is told which row and column are odd.
#include <exception>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "ADODB.h"

template <typename T>
class AppointmentField {
public:
    AppointmentField() = default;
    explicit AppointmentField(T Value, bool Null = false) : value_(std::move(Value)), null_(Null) {}
    // A field that could not be read: its column is missing, or its value is no valid one.
    static AppointmentField Failed(const std::exception_ptr& Error, bool ColumnMissing) {
        AppointmentField f;
        f.error_ = Error;
        f.missing_ = ColumnMissing;
        return f;
    }
    // A value there but not readable as T: it reads as T's empty value, and Why (German) says what
    // the database holds instead.
    static AppointmentField Odd(const AnsiString& Why) {
        AppointmentField f;
        f.odd_ = Why;
        return f;
    }

    // The value; raises what kept it from being read.
    const T& Value() const {
        if (error_) std::rethrow_exception(error_);
        return value_;
    }
    bool Readable() const { return !error_; }
    // The column is missing from the table (not only this value unreadable).
    bool ColumnMissing() const { return missing_; }
    // The database held Null (the value is then the type's empty one); raises only when the
    // column is missing.
    bool IsNull() const {
        if (missing_) std::rethrow_exception(error_);
        return null_;
    }
    // The value is no valid one and reads as the empty one; OddWhy says what it is instead.
    bool IsOdd() const { return !odd_.empty(); }
    const AnsiString& OddWhy() const { return odd_; }

private:
    T value_{};
    bool null_ = false;
    bool missing_ = false;
    std::exception_ptr error_;
    AnsiString odd_;
};

// One record of "termine", each field read as its database field gives it.
struct Appointment {
    AppointmentField<TDateTime> Start; // StartTime
    AppointmentField<TDateTime> End;   // EndTime
    AppointmentField<AnsiString> Subject;
    AppointmentField<AnsiString> Notes;
    // "Terminart" as text ("4": not shown) and as a number (5: a birthday).
    AppointmentField<AnsiString> Kind;
    AppointmentField<int> KindNumber;
    AppointmentField<bool> Alarm;
    AppointmentField<AnsiString> User;          // "Benutzer": a user's name, or "alle"
    AppointmentField<AnsiString> AddressNumber; // "Adressnummer" as text, the key into "adressen"
};

// The appointments of User and of "alle" whose StartTime lies strictly between From and To, ordered
// by StartTime. User and bounds are bound to the statement. A record whose fields cannot be read is
// returned all the same, its fields saying why; a failing query raises (EDatabaseError).
std::vector<Appointment> AppointmentsBetween(TADOConnection* Connection, const AnsiString& User, TDateTime From,
                                             TDateTime To);

// ---- reading rows of "termine" ---------------------------------------------------------------------

// The columns of one row whose value is larger than any read allows; they read as Null.
using OversizedColumns = std::set<AnsiString>;

// Hands every row of "termine" that Condition (SQL after "where", its placeholders bound to
// Parameters in order) selects to Row, in the order of StartTime, as the current record of a data
// set; Fresh says the data set is another than the previous row's (its fields are to be looked up
// again). A value too large to be read does not cost its row: the rows are then handed over once
// more from the first, after a call of Restart, each with such a column Null and named in
// Oversized. A failing query raises (EDatabaseError).
void ForEachAppointmentRow(
    TADOConnection* Connection, const AnsiString& Condition, const std::vector<Variant>& Parameters,
    const std::function<void()>& Restart,
    const std::function<void(TDataSet& Row, const OversizedColumns& Oversized, bool Fresh)>& Row);

// Field (nullptr when the column is missing) of the row as a text field.
AppointmentField<AnsiString> TextField(TField* Field, const char* Name, const OversizedColumns& Oversized);
// The same field as a date and time.
AppointmentField<TDateTime> DateTimeField(TField* Field, const char* Name, const OversizedColumns& Oversized);

// One German sentence for the user that names an appointment (by its subject where it has a
// readable one, and its start) and the column of it whose value is odd (Why: what it holds).
AnsiString OddValueText(const AppointmentField<AnsiString>& Subject, const AppointmentField<TDateTime>& Start,
                        const char* Column, const AnsiString& Why);
// What a Null subject is, as OddValueText takes it.
inline constexpr const char* NoSubjectWhy = "keinen Wert (keinen Betreff)";
