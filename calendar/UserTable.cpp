/*
 * Small statements on the users' table, each run on the caller's connection. CountRows opens a
 * read-only data set with User as its one parameter and returns how many rows it holds; EnsureRow
 * and RefreshRequested build on that count, while the inserts and updates go through Execute.
 */
#include "UserTable.h"

namespace UserTable {

namespace {
int CountRows(TADOConnection* Connection, const AnsiString& Statement, const AnsiString& User) {
    TADODataSet rows(nullptr);
    rows.SetConnection(Connection);
    rows.SetLockType(ltReadOnly);
    rows.SetCommandText(Statement);
    rows.SetParameters({Variant(User)});
    rows.Open();
    const int count = rows.RecordCount();
    rows.Close();
    return count;
}
} // namespace

void EnsureRow(TADOConnection* Connection, const AnsiString& User) {
    // A second call for the same user finds the row and adds nothing, so the table keeps one row
    // per user.
    if (CountRows(Connection, "select Benutzer from BenutzerEinstellungen where Benutzer = ?", User) >= 1) return;
    Connection->Execute("insert into BenutzerEinstellungen (Benutzer,NeedUpdate) Values(?,false)", {Variant(User)});
}

bool RefreshRequested(TADOConnection* Connection, const AnsiString& User) {
    return CountRows(Connection, "select Benutzer from BenutzerEinstellungen where Benutzer = ? AND  NeedUpdate = true",
                     User) > 0;
}

void ClearRefreshRequest(TADOConnection* Connection, const AnsiString& User) {
    // On a read-only connection this returns without any statement, so NeedUpdate stays true and
    // later checks still report a request.
    if (Connection->ReadOnly()) return;
    Connection->Execute("update BenutzerEinstellungen set NeedUpdate = false where Benutzer = ?", {Variant(User)});
}

} // namespace UserTable
