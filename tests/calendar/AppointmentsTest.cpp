/*
 * Tests for AppointmentsBetween, which returns the appointments of one user and of everybody whose
 * start lies strictly between two bounds, ordered by start. Each field of an Appointment reports
 * on its own whether it is null, holds an unreadable value ("odd", with a reason) or is missing
 * from the table. The fixture class wraps the call, and each test fills the termine table before
 * querying it.
 */
#include "Appointments.h"
#include "CalendarFixture.h"

using namespace caltest;

namespace {

using Lines = std::vector<std::string>;

class Appointments : public CalendarTest {
protected:
    // Each call opens a fresh connection in read mode from the fixture host's connection string.
    std::vector<Appointment> Between(const std::string& user, TDateTime from, TDateTime to) {
        TADOConnection connection(nullptr);
        connection.SetConnectionString(host.connectionString);
        connection.SetMode(cmRead);
        return AppointmentsBetween(&connection, user, from, to);
    }
    // Flattens the result to subjects so order and membership are checked in one comparison.
    static Lines Subjects(const std::vector<Appointment>& list) {
        Lines out;
        for (const Appointment& a : list) out.push_back(a.Subject.Value());
        return out;
    }
};

// Quotes and SQL text used as a user name, to check that the name is compared as plain text.
const std::string kHostile = "o'brien'; drop table termine; --";

} // namespace

TEST_F(Appointments, ThoseOfTheUserAndOfEverybodyStartingStrictlyBetweenTheBounds) {
    AddAppointment(D(2007, 3, 7), D(2007, 3, 7), "obere Grenze", "", 0, 0, "o'brien");
    AddAppointment(D(2007, 3, 6, 8), D(2007, 3, 6, 9), "Team", "", 0, 0, "Alle");
    AddAppointment(D(2007, 3, 5, 9), D(2007, 3, 5, 10.5), "Geburtstag", "Kuchen", 5, 1, "O'Brien", "12");
    AddAppointment(D(2007, 3, 5), D(2007, 3, 5), "untere Grenze", "", 0, 0, "o'brien");
    AddAppointment(D(2007, 3, 6, 9), D(2007, 3, 6, 9), "Annas", "", 0, 0, "anna");
    AddAppointment(D(2007, 3, 6, 10), D(2007, 3, 6, 10), "Nachbar", "", 0, 0, kHostile);

    // The entries starting exactly at midnight on 5 and 7 March fall outside the strict bounds.
    // Anna's and the hostile user's entries belong to others. That leaves "Geburtstag" (5 March
    // 9:00) and then everybody's "Team" (6 March 8:00), with "O'Brien" matching "o'brien"
    // regardless of case.
    const std::vector<Appointment> list = Between("o'brien", D(2007, 3, 5), D(2007, 3, 7));
    EXPECT_EQ(Subjects(list), (Lines{"Geburtstag", "Team"}));
    ASSERT_EQ(list.size(), 2u);
    const Appointment& a = list[0];
    EXPECT_EQ(double(a.Start.Value()), double(D(2007, 3, 5, 9)));
    EXPECT_EQ(double(a.End.Value()), double(D(2007, 3, 5, 10.5)));
    EXPECT_EQ(a.Notes.Value(), "Kuchen");
    EXPECT_EQ(a.Kind.Value(), "5");
    EXPECT_EQ(a.KindNumber.Value(), 5);
    EXPECT_TRUE(a.Alarm.Value());
    EXPECT_EQ(a.User.Value(), "O'Brien");
    EXPECT_EQ(a.AddressNumber.Value(), "12");
    EXPECT_FALSE(a.AddressNumber.IsNull());
    EXPECT_TRUE(list[1].AddressNumber.IsNull());
    EXPECT_EQ(list[1].AddressNumber.Value(), "");

    // A name holding SQL is a name.
    EXPECT_EQ(Subjects(Between(kHostile, D(2007, 3, 1), D(2007, 4, 1))), (Lines{"Team", "Nachbar"}));
    // Six rows remain, so the hostile name ran no statement.
    EXPECT_EQ(Query("select count(*) from termine"), "6");
}

TEST_F(Appointments, AValueThatCannotBeReadIsEmptyAndSaysWhyInItsOwnFieldOnly) {
    AddAppointment(D(2007, 3, 5, 9), D(2007, 3, 5, 10), "davor");
    // A raw insert stores an EndTime and a Terminart that are neither a date nor a number. The
    // start 39146.5 is expected to read as noon on 5 March 2007.
    Sql("insert into termine (StartTime, EndTime, Subject, Terminart, Alarm, Benutzer) "
        "values (39146.5, 'kein Datum', 'kaputt', 'vier', 0, 'anna')");
    AddAppointment(D(2007, 3, 5, 20), D(2007, 3, 5, 21), "danach");

    const std::vector<Appointment> list = Between("anna", D(2007, 3, 5), D(2007, 3, 6));
    // The broken row keeps its place by start, and its neighbours read normally.
    EXPECT_EQ(Subjects(list), (Lines{"davor", "kaputt", "danach"}));
    ASSERT_EQ(list.size(), 3u);
    const Appointment& bad = list[1];
    EXPECT_EQ(double(bad.Start.Value()), double(D(2007, 3, 5, 12)));
    EXPECT_FALSE(bad.Start.IsOdd());
    // What is no valid value reads as the empty one and says what it is.
    EXPECT_TRUE(bad.End.IsOdd());
    EXPECT_FALSE(bad.End.IsNull());
    EXPECT_EQ(double(bad.End.Value()), 0.0);
    EXPECT_EQ(bad.End.OddWhy(), "den ungültigen Wert \"kein Datum\"");
    EXPECT_TRUE(bad.Kind.IsOdd());
    EXPECT_EQ(bad.Kind.Value(), "");
    EXPECT_TRUE(bad.KindNumber.IsOdd());
    EXPECT_EQ(bad.KindNumber.Value(), 0);
    EXPECT_TRUE(bad.Notes.IsNull());
    EXPECT_FALSE(bad.Notes.IsOdd());
    EXPECT_FALSE(bad.Alarm.Value());
    EXPECT_FALSE(bad.Alarm.IsOdd());
    EXPECT_EQ(double(list[2].End.Value()), double(D(2007, 3, 5, 21)));
}

TEST_F(Appointments, AMissingColumnFailsTheFieldsOfIt) {
    AddAppointment(D(2007, 3, 5, 9), D(2007, 3, 5, 10), "ohne Notizen", "weg");
    // Only the Notes column is dropped, so Subject still reads while every access to Notes throws
    // an error naming the field.
    Sql("alter table termine drop column Notes");

    const std::vector<Appointment> list = Between("anna", D(2007, 3, 5), D(2007, 3, 6));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Subject.Value(), "ohne Notizen");
    EXPECT_FALSE(list[0].Notes.Readable());
    EXPECT_THROW(list[0].Notes.IsNull(), EDatabaseError);
    try {
        list[0].Notes.Value();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Feld 'Notes' nicht gefunden");
    }
}
