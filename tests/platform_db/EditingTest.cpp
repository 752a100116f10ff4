// Editing the task table through a data set, as the task window's list does.
#include <vector>

#include "DbFixture.h"

namespace {

// Each test starts from the same three task rows, with keys {A}, {B} and {C} in that order. The
// data set is closed and aimed at the whole Aufgaben table through the shared connection.
class Tasks : public dbtest::Db {
protected:
    void SetUp() override {
        Db::SetUp();
        // The rows go in as {A}, {B}, {C}, and RecNo, Keys() and every Locate below rely on that
        // order. Dates are day numbers with fractions. Row {B} has the only NULL Memo, which
        // LocateAndBookmarks finds with an empty Variant.
        Sql("insert into Aufgaben (Betreff, Memo, Fertig, Eingefuegt, ProzentFertig, FertigDatum, Prioritaet, Status, "
            "\"Key\") values "
            "('Steuer', 'Belege sammeln', 0, 46000, 10, 46014.5, 3, 2, '{A}'),"
            "('Fenster', NULL, 1, 46001, 100, 46002, 1, 1, '{B}'),"
            "('Garten', 'Hecke', 0, 46002, 0, 46030, 2, 0, '{C}')");
        // Only configured here, not opened, so a test can still change the command type, text or
        // lock type before its own Open.
        conn.SetConnectionString(connectionString());
        ds.SetConnection(&conn);
        // With cmdTable the command text is a table name, not SQL.
        ds.SetCommandType(cmdTable);
        ds.SetCommandText("Aufgaben");
    }

    // Collects Key from First to Eof and leaves the cursor at Eof. Because it moves the data set,
    // a pending insert or edit is posted on the way, as
    // MovingPostsAPendingChangeAndDropsAnUntouchedInsert relies on.
    std::vector<std::string> Keys() {
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("Key")->AsString());
        return out;
    }

    // Members are destroyed in reverse order, so ds goes before the connection it points to.
    TADOConnection conn{nullptr};
    TADODataSet ds{nullptr};
};

TEST_F(Tasks, NavigationFlagsFollowTheClassLibrary) {
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    ds.Last();
    // Last already sets Eof while {C} stays current; a further Next neither moves nor changes
    // RecNo.
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{C}");
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    // From record 2 only one step back is possible, so MoveBy returns the distance actually moved
    // (-1) and sets Bof.
    EXPECT_EQ(ds.MoveBy(-5), -1);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{A}");
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("Betreff")->AsString(), "Fenster");
    // There are only three records, so record 4 is refused with an exception rather than clamped.
    EXPECT_THROW(ds.SetRecNo(4), EDatabaseError);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"{A}", "{B}", "{C}"}));

    // The rows are removed behind the data set's back; only Requery makes it see the empty table,
    // where fields read as empty strings and Delete has nothing to remove.
    Sql("delete from Aufgaben");
    ds.Requery();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof() && ds.Bof());
    EXPECT_EQ(ds.FieldByName("Betreff")->AsString(), "");
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_F(Tasks, InsertEditDeleteRoundTrip) {
    ds.Open();
    ASSERT_TRUE(ds.CanModify());
    // Append puts the new record after the last one, so after Post it is record 4 of 4.
    ds.Append();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("Key")->SetAsString("{NEU}");
    ds.FieldByName("Betreff")->SetAsString("Betreff");
    ds.FieldByName("Memo")->SetAsString("Aufgabenstellung\r\n");
    ds.FieldByName("Prioritaet")->SetAsInteger(2);
    ds.FieldByName("Fertig")->SetAsBoolean(false);
    ds.FieldByName("FertigDatum")->SetAsDateTime(TDateTime(46010.25));
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.RecNo(), 4);
    // Columns left out take the table's defaults, and the data set shows them.
    EXPECT_EQ(ds.FieldByName("Status")->AsString(), "0");
    // Joining the columns with '|' checks four stored values in one comparison; the memo's CR LF
    // survives and false is stored as 0.
    EXPECT_EQ(Scalar("select Betreff || '|' || Memo || '|' || Prioritaet || '|' || Fertig from Aufgaben where \"Key\" "
                     "= '{NEU}'"),
              "Betreff|Aufgabenstellung\r\n|2|0");
    // Dates are numbers in the file, never text.
    EXPECT_EQ(Scalar("select typeof(FertigDatum) || ' ' || FertigDatum from Aufgaben where \"Key\" = '{NEU}'"),
              "real 46010.25");

    ASSERT_TRUE(ds.Locate("Key", Variant("{B}")));
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    // A text value assigned to a numeric column is stored as the number 40, which AsInteger reads
    // back.
    ds.FieldByName("ProzentFertig")->SetAsString("40");
    ds.FieldByName("Fertig")->SetAsBoolean(false);
    ds.Post();
    EXPECT_EQ(Scalar("select ProzentFertig || ',' || Fertig from Aufgaben where \"Key\" = '{B}'"), "40,0");
    EXPECT_EQ(ds.FieldByName("ProzentFertig")->AsInteger(), 40);

    ASSERT_TRUE(ds.Locate("Key", Variant("{A}")));
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 3);
    // Deleting {A}, the first record, makes {B} current; the count drops from 4 to 3.
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{B}"); // the next record becomes current
    EXPECT_EQ(Scalar("select count(*) from Aufgaben"), "3");
    EXPECT_EQ(Scalar("select count(*) from Aufgaben where \"Key\" = '{A}'"), "0");
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{C}"); // deleting the last goes to the one before

    // What was written is what a fresh data set reads.
    TADODataSet again(nullptr);
    again.SetConnectionString(connectionString());
    again.SetCommandText("select * from Aufgaben order by [Key] desc");
    again.Open();
    std::vector<std::string> keys;
    // No First is needed: a freshly opened data set is already on its first record.
    for (; !again.Eof(); again.Next()) keys.push_back(again.FieldByName("Key")->AsString());
    EXPECT_EQ(keys, (std::vector<std::string>{"{C}", "{B}"}));
}

// Post writes only the columns assigned since Edit, then reads the row back.
TEST_F(Tasks, OnlyChangedFieldsAreWritten) {
    ds.Open();
    ASSERT_TRUE(ds.Locate("Key", Variant("{C}")));
    ds.Edit();
    ds.FieldByName("Betreff")->SetAsString("Garten umgraben");
    // Another program changes another column of the same record meanwhile.
    Sql("update Aufgaben set ProzentFertig = 55 where \"Key\" = '{C}'");
    // Only Betreff is written, so the other program's ProzentFertig of 55 survives instead of
    // being overwritten with the old 0.
    ds.Post();
    EXPECT_EQ(Scalar("select Betreff || ',' || ProzentFertig from Aufgaben where \"Key\" = '{C}'"),
              "Garten umgraben,55");
    // The posted record is read back, so the data set shows the other program's change too.
    EXPECT_EQ(ds.FieldByName("ProzentFertig")->AsInteger(), 55);
    // Edit and Post without a change write nothing.
    Sql("update Aufgaben set Betreff = 'anderswo geändert' where \"Key\" = '{C}'");
    // Without an assignment there is nothing to write, so the other program's Betreff stays.
    ds.Edit();
    ds.Post();
    EXPECT_EQ(Scalar("select Betreff from Aufgaben where \"Key\" = '{C}'"), "anderswo geändert");
}

TEST_F(Tasks, MovingPostsAPendingChangeAndDropsAnUntouchedInsert) {
    ds.Open();
    ds.Edit();
    ds.FieldByName("Betreff")->SetAsString("Steuererklärung");
    // Moving while in dsEdit posts the pending change first.
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Scalar("select Betreff from Aufgaben where \"Key\" = '{A}'"), "Steuererklärung");

    // An inserted record stays unposted until the data set moves.
    ds.Insert();
    ds.FieldByName("Key")->SetAsString("{D}");
    EXPECT_EQ(Scalar("select count(*) from Aufgaben"), "3");
    // Locate moves the data set, which posts the insert: the count goes from 3 to 4.
    EXPECT_TRUE(ds.Locate("Key", Variant("{D}")));
    EXPECT_EQ(Scalar("select count(*) from Aufgaben"), "4");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"{A}", "{D}", "{B}", "{C}"}));

    // An appended record with no field assigned is dropped, not posted, when the data set moves:
    // both counts stay at 4.
    ds.Append();
    ds.Next();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(Scalar("select count(*) from Aufgaben"), "4");
}

TEST_F(Tasks, CancelRestoresTheRecord) {
    ds.Open();
    ds.Edit();
    ds.FieldByName("Betreff")->SetAsString("anders");
    EXPECT_EQ(ds.FieldByName("Betreff")->AsString(), "anders");
    // Cancel discards the edit buffer and shows the stored value again.
    ds.Cancel();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("Betreff")->AsString(), "Steuer");
    ds.Insert();
    ds.FieldByName("Betreff")->SetAsString("nie");
    // Cancelling an insert made on record 1 returns to {A}, and nothing reaches the table.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{A}");
    EXPECT_EQ(Scalar("select count(*) from Aufgaben"), "3");
    // Fields can be assigned only while editing.
    EXPECT_THROW(ds.FieldByName("Betreff")->SetAsString("x"), EDatabaseError);
}

TEST_F(Tasks, AFailedPostKeepsTheEdit) {
    ds.Open();
    ds.Append();
    // {A} is taken, so Post breaks the table's unique key.
    ds.FieldByName("Key")->SetAsString("{A}"); // the key exists already
    try {
        ds.Post();
        FAIL();
    } catch (const EADOError& e) {
        // Detail holds SQLite's own text, which names the UNIQUE constraint, while what() gives
        // the German message for the user.
        EXPECT_NE(e.Detail.find("UNIQUE"), std::string::npos) << e.Detail;
        EXPECT_NE(std::string(e.what()).find("gibt es in der Datenbank schon"), std::string::npos) << e.what();
    }
    // The record stays in dsInsert with its values, so the key can be corrected and Post tried
    // again.
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("Key")->SetAsString("{E}");
    ds.Post();
    EXPECT_EQ(Scalar("select count(*) from Aufgaben"), "4");

    // A record another program removed cannot be updated; the data set says so.
    ASSERT_TRUE(ds.Locate("Key", Variant("{B}")));
    // Edit still works on the record as the data set last read it; only Post finds that the row is
    // gone and throws.
    Sql("delete from Aufgaben where \"Key\" = '{B}'");
    ds.Edit();
    ds.FieldByName("Betreff")->SetAsString("weg");
    EXPECT_THROW(ds.Post(), EDatabaseError);
    ds.Cancel();
    // After Cancel, Delete of the vanished row is refused too.
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_F(Tasks, QueriesFindTheirRowsByPrimaryKey) {
    ds.SetCommandType(cmdText);
    // Status below 2 leaves {C} (0) and {B} (1); ordered by Betreff, "Fenster" ({B}) comes first.
    // [Key] is among the columns, so rows can be found again by key.
    ds.SetCommandText("select Betreff, [Key], Status from Aufgaben where Status < 2 order by Betreff");
    ds.Open();
    ASSERT_TRUE(ds.CanModify());
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("Betreff")->AsString(), "Fenster");
    ds.Edit();
    ds.FieldByName("Status")->SetAsInteger(3);
    ds.Post();
    // The change went to the row with key {B}, found by the key column of the query.
    EXPECT_EQ(Scalar("select Status from Aufgaben where \"Key\" = '{B}'"), "3");

    // Without the key among the fields, or with an expression, rows cannot be found again.
    ds.SetCommandText("select Betreff, Status from Aufgaben");
    ds.Open();
    EXPECT_FALSE(ds.CanModify());
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    // A computed column has no row behind it, so the result is read-only, yet its value 3 reads as
    // usual.
    ds.SetCommandText("select count(*) as n from Aufgaben");
    ds.Open();
    EXPECT_FALSE(ds.CanModify());
    EXPECT_EQ(ds.FieldByName("n")->AsString(), "3");

    ds.SetCommandText("select * from Aufgaben");
    // ltReadOnly refuses changes even when the key is present.
    ds.SetLockType(ltReadOnly);
    ds.Open();
    EXPECT_FALSE(ds.CanModify());
}

TEST_F(Tasks, LocateAndBookmarks) {
    ds.Open();
    // The field name matches regardless of case, but by default the value must match exactly, so
    // "garten" fails.
    EXPECT_TRUE(ds.Locate("betreff", Variant("Garten")));
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{C}");
    EXPECT_FALSE(ds.Locate("Betreff", Variant("garten")));
    // A failed Locate returns false and leaves the current record as it was.
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{C}"); // not found: the cursor stays
    EXPECT_TRUE(ds.Locate("Betreff", Variant("garten"), loCaseInsensitive));
    EXPECT_TRUE(ds.Locate("Betreff", Variant("Fen"), loPartialKey));
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{B}");
    // An integer Variant is compared with the integer column Prioritaet: 3 belongs to {A}.
    EXPECT_TRUE(ds.Locate("Prioritaet", Variant(3)));
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{A}");
    // An empty Variant matches a NULL value, and {B} is the row with a NULL Memo.
    EXPECT_TRUE(ds.Locate("Memo", Variant()));
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{B}");
    EXPECT_THROW(ds.Locate("Nichtda", Variant(1)), EDatabaseError);

    // The bookmark names {B}, the record Locate made current above.
    TBookmark mark = ds.GetBookmark();
    ds.First();
    ds.Insert(); // records before it move; the bookmark still names its record
    ds.FieldByName("Key")->SetAsString("{0}");
    ds.Post();
    // Even though the insert before it shifted every record number, the bookmark still reaches
    // {B}.
    ds.GotoBookmark(mark);
    EXPECT_EQ(ds.FieldByName("Key")->AsString(), "{B}");
    ds.Delete();
    // Once its record is deleted, the bookmark is reported invalid and going to it throws;
    // FreeBookmark still releases it.
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_THROW(ds.GotoBookmark(mark), EDatabaseError);
    ds.FreeBookmark(mark);
}

// Counts each notification a data link receives and keeps the last field and the last scroll
// distance. Only DataSetChanged also calls the base class after counting.
class CountingLink : public TDataLink {
public:
    int active = 0, editing = 0, changed = 0, scrolled = 0, recordChanged = 0;
    TField* lastField = nullptr;
    int lastDistance = 0;

protected:
    void ActiveChanged() override { ++active; }
    void EditingChanged() override { ++editing; }
    void DataSetChanged() override {
        ++changed;
        TDataLink::DataSetChanged();
    }
    void DataSetScrolled(int Distance) override {
        ++scrolled;
        lastDistance = Distance;
    }
    void RecordChanged(TField* Field) override {
        ++recordChanged;
        lastField = Field;
    }
};

// The link is attached to the source before the source gets the data set, so it first reports
// inactive and becomes active on Open.
TEST_F(Tasks, DataSourceTellsItsLinks) {
    TDataSource source(nullptr);
    CountingLink link;
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    EXPECT_FALSE(link.Active());
    std::vector<std::string> events;
    // These handlers only log events; the last lines check that they ran.
    ds.AfterScroll = [&](TDataSet*) { events.push_back("scroll"); };
    ds.AfterPost = [&](TDataSet*) { events.push_back("post"); };
    ds.BeforeDelete = [&](TDataSet* d) { events.push_back("delete " + d->FieldByName("Key")->AsString()); };

    ds.Open();
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.active, 1);
    ds.Next();
    ds.Next();
    // Two single steps give two scroll notices, each with distance 1.
    EXPECT_EQ(link.scrolled, 2);
    EXPECT_EQ(link.lastDistance, 1);
    ds.First();
    // First from record 3 is reported as one scroll of -2.
    EXPECT_EQ(link.lastDistance, -2);

    ds.Edit();
    EXPECT_TRUE(link.Editing());
    ds.FieldByName("Betreff")->SetAsString("x");
    // Assigning a field tells the links which field changed.
    EXPECT_EQ(link.lastField, ds.FieldByName("Betreff"));
    int changedBefore = link.changed;
    ds.Post();
    EXPECT_FALSE(link.Editing());
    // Two editing changes: one on entering dsEdit and one on leaving it at Post.
    EXPECT_EQ(link.editing, 2);
    EXPECT_GT(link.changed, changedBefore);
    // After First the current record is {A}, which BeforeDelete logs as "delete {A}".
    ds.Delete();

    // While controls are disabled nothing reaches the links; enabling reports one change.
    int scrolledBefore = link.scrolled;
    changedBefore = link.changed;
    // Disabling is counted: the two calls need two EnableControls before the links hear anything
    // again.
    ds.DisableControls();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
    }
    ds.EnableControls();
    // The first EnableControls only undoes one of the two disables, so nothing has been sent yet.
    EXPECT_EQ(link.changed, changedBefore);
    ds.EnableControls();
    EXPECT_EQ(link.scrolled, scrolledBefore);
    // The walk produced no scroll notices; only the final EnableControls sends one DataSetChanged.
    EXPECT_EQ(link.changed, changedBefore + 1);

    // A disabled data source makes its links inactive.
    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    // Disabling the source is reported as a second active change, and the scroll that follows is
    // not passed on.
    EXPECT_EQ(link.active, 2);
    ds.Next();
    EXPECT_EQ(link.scrolled, scrolledBefore);
    source.SetEnabled(true);
    EXPECT_TRUE(link.Active());

    // AutoEdit lets a link start editing; without it the link cannot.
    EXPECT_TRUE(link.Edit());
    ds.Cancel();
    source.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(ds.State(), dsBrowse);

    ds.Close();
    EXPECT_FALSE(link.Active());
    // Open already fires AfterScroll, so "scroll" is the first event logged.
    EXPECT_EQ(events.front(), "scroll");
    EXPECT_NE(std::find(events.begin(), events.end(), "post"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "delete {A}"), events.end());
}

// Frees the data set first, then the source, then the link, and each remaining object is left
// without a pointer to the freed one.
TEST_F(Tasks, ClosingAndFreeingInAnyOrder) {
    auto* source = new TDataSource(nullptr);
    auto* link = new CountingLink;
    link->SetDataSource(source);
    {
        TADODataSet local(nullptr);
        local.SetConnection(&conn);
        local.SetCommandText("select * from Aufgaben");
        source->SetDataSet(&local);
        local.Open();
        EXPECT_TRUE(link->Active());
    }
    // At the end of the scope the destroyed data set has been cleared from the source, and the
    // link is no longer active.
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_FALSE(link->Active());
    delete source;
    // Deleting the source clears the link's data source, so the link can be deleted after it.
    EXPECT_EQ(link->DataSource(), nullptr);
    delete link;
}

} // namespace
