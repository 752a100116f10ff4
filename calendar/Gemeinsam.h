#pragma once
// The tags every template may use: today's date, the quote of the day, the template folder and the
// navigation images as file URLs, the navigation labels and three values of the settings.
#include <functional>
#include <mutex>

#include "Classes.h"
#include "HTTPProd.h"

struct TSettingsValue;

namespace Gemeinsam {

// The quote of the day: drawn from "quotes.txt" at most every twelve hours, so it lives as long as
// the program (TSettings keeps the program's one) and serves one page build after another.
class TQuoteOfTheDay {
public:
    // The quote at Now; ProgramFolder is the folder of the program with a trailing delimiter.
    AnsiString Quote(const AnsiString& ProgramFolder, TDateTime Now);
    // As at the program's start: no quote drawn yet.
    void Reset();
    // Where the draw comes from: Next returns the generator's next value; empty seeds the runtime's
    // generator with the time, as srand/rand.
    void SetRandom(std::function<int()> Next);

private:
    std::mutex mutex_;
    bool started_ = false;
    TDateTime lastQuoteTime_;
    AnsiString quoteOfTheDay_ = "quotes.txt ??";
    std::function<int()> random_;
};

// Sets ReplaceText for the common tags and leaves it empty for any other. ProgramFolder is the
// folder of the program with a trailing delimiter; Settings the settings the page is built with, Now
// the time it is built for.
void CommonTagHandler(const AnsiString& ProgramFolder, const TSettingsValue& Settings, TQuoteOfTheDay& Quotes,
                      TDateTime Now, TObject* Sender, TTag Tag, const AnsiString& TagString, TStrings* TagParams,
                      AnsiString& ReplaceText);

// The URL of a file or folder of the template folder, named as it is on disk.
AnsiString TemplateURL(const AnsiString& ProgramFolder, const AnsiString& Name);

} // namespace Gemeinsam
