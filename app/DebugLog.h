#pragma once
// The program's debug log, a plain text file nobody but the user reads. The first line written in a
// run empties the file, every later one is appended; each line ends with its newline. A cause that
// lasts (a settings folder that stays full, met at every tick of the clock) is written once: a line
// equal to the last one written for its cause is dropped until the cause says something else.
#include <map>
#include <mutex>
#include <string>

#include "SysUtils.h"

class TDebugLog {
public:
    // Writes Text as a line of the log FileName (its newline added when missing). Its cause is the
    // text before the first ": " or " -> " (how the program's lines name where they come from), else
    // the whole text. Empty texts are not written. Any thread.
    void Write(const AnsiString& FileName, const AnsiString& Text);
    // The same with the cause named by the caller.
    void Write(const AnsiString& FileName, const AnsiString& Cause, const AnsiString& Text);

    // The cause of a line as the first form takes it.
    static AnsiString CauseOf(const AnsiString& Text);

private:
    std::mutex mutex_;
    bool first_ = true;
    // The last line written for each cause.
    std::map<std::string, std::string> last_;
};
