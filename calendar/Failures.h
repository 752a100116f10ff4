#pragma once
// What went wrong, in words for the user: the page builder and the start-up tell the user why the
// calendar cannot be shown, not just that it cannot.
#include <exception>
#include <vector>

#include "SysUtils.h"

// One German sentence naming the cause of E (a missing table or column, a damaged, empty or
// foreign database file, a file that cannot be read, settings that cannot be saved), followed in
// brackets by the database's German words or the file concerned. No English reaches the user.
AnsiString DescribeFailure(const std::exception& E);
// The technical words behind E (SQLite's own, the library's), for the debug log only.
AnsiString FailureDetail(const std::exception& E);
// Another program holds the database (SQLite's busy or locked): the same statement succeeds once
// it lets go.
bool DatabaseLocked(const std::exception& E);

// The problems of one page build in one text for the user, each as a paragraph of its own.
AnsiString JoinProblems(const std::vector<AnsiString>& Problems);

// A cause the user is told of once while it lasts, not at every rebuild; a build without trouble
// ("") lets the next cause be told again.
class TToldOnce {
public:
    // Whether Text is to be told now: it is not empty and differs from what was told last.
    bool Changed(const AnsiString& Text) {
        if (Text == last_) return false;
        last_ = Text;
        return !Text.empty();
    }

private:
    AnsiString last_;
};
