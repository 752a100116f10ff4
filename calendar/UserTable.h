#pragma once
// The users' table "BenutzerEinstellungen": a row per calendar user, whose NeedUpdate other programs
// set when they changed that user's appointments.
#include "ADODB.h"

namespace UserTable {

// Adds User's row (NeedUpdate false) when the table has none.
void EnsureRow(TADOConnection* Connection, const AnsiString& User);
// Another program asked for User's page to be built anew.
bool RefreshRequested(TADOConnection* Connection, const AnsiString& User);
// User's page has been built anew: the request is cleared. A database that is only read takes no
// change (the start noted why in the log).
void ClearRefreshRequest(TADOConnection* Connection, const AnsiString& User);

} // namespace UserTable
