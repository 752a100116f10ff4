/*
 * Fills the page's common template tags from today's date, the template folder, fixed labels and
 * three settings values. TQuoteOfTheDay keeps one quote under a mutex and draws a new line from
 * the quotes file once more than half a day has passed since the last draw. CommonTagHandler asks
 * it with the build's own time, so one TQuoteOfTheDay handed from build to build keeps the quote
 * steady between draws.
 */
#include "Gemeinsam.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "Settings.h"
#include "TextEncoding.h"

namespace Gemeinsam {

AnsiString TQuoteOfTheDay::Quote(const AnsiString& ProgramFolder, TDateTime Now) {
    std::lock_guard<std::mutex> lock(mutex_);
    const TDateTime now = Now;
    if (!started_) {
        started_ = true;
        // A first call dates the last draw one day back, so that call always draws.
        lastQuoteTime_ = TDateTime(double(now) - 1);
    }
    // Half a day in TDateTime units: after a draw at 08:00, a call at 19:00 keeps the quote and
    // one at 20:01 draws again.
    if (double(lastQuoteTime_) < double(now) - 0.5) {
        // Stamped before the file is read, so a missing or refused file is not tried again for
        // twelve hours.
        lastQuoteTime_ = now;
        const AnsiString file = ProgramFolder + "vorlagen\\quotes.txt";
        TStringList lines;
        try {
            lines.SetText(TextEncoding::DecodeText(SysUtils::ReadFileBytes(file)));
        } catch (const SysUtils::EFileRefused& e) {
            // Something else under the name is told of once, and the page goes on as without it.
            SysUtils::TellRefusedFile(e);
        } catch (const SysUtils::EInOutError&) {
            // Only a missing file is passed over; one that exists but fails to read throws to the
            // caller.
            if (SysUtils::FileExists(file)) throw;
        }
        // A file without a line leaves nothing to choose: the previous quote stays.
        if (lines.Count() > 0) {
            int value;
            if (random_) {
                value = random_();
            } else {
                std::srand(static_cast<unsigned>(std::time(nullptr)));
                value = std::rand();
            }
            // The remainder is negative when the generator returns a negative value: -7 over 5
            // lines gives -2, which is moved to 3.
            int index = value % lines.Count();
            if (index < 0) index += lines.Count();
            quoteOfTheDay_ = lines.Strings(index);
        }
    }
    return quoteOfTheDay_;
}

// The next Quote draws at once, whatever its time; until a line is drawn, the placeholder is
// returned.
void TQuoteOfTheDay::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    quoteOfTheDay_ = "quotes.txt ??";
}

void TQuoteOfTheDay::SetRandom(std::function<int()> Next) {
    std::lock_guard<std::mutex> lock(mutex_);
    random_ = std::move(Next);
}

namespace {

// A value of the settings the page is built with as it stands: Fallback when it could not be read,
// "" when the settings could not be read at all.
AnsiString SettingText(const TSettingsValue& Settings, const char* Name, const AnsiString& Value,
                       const AnsiString& Fallback) {
    // Problem is set only when Read failed as a whole, so none of the fields came from the key.
    if (!Settings.Problem.empty()) return "";
    return Settings.WasRead(Name) ? Value : Fallback;
}

} // namespace

AnsiString TemplateURL(const AnsiString& ProgramFolder, const AnsiString& Name) {
    return SysUtils::FileNameToURL(SysUtils::ResolvePath(ProgramFolder + "vorlagen/" + Name));
}

void CommonTagHandler(const AnsiString& ProgramFolder, const TSettingsValue& Settings, TQuoteOfTheDay& Quotes,
                      TDateTime Now, TObject*, TTag, const AnsiString& TagString, TStrings*, AnsiString& ReplaceText) {
    const TDateTime today = Now;
    // Sender, Tag and TagParams are not used; a tag matching none of these names leaves
    // ReplaceText as it was passed in.
    if (TagString == "ACT_DAY") {
        Word y, m, d;
        SysUtils::DecodeDate(today, y, m, d);
        // The day has no leading zero: the 5th gives "5".
        ReplaceText = SysUtils::IntToStr(d);
    } else if (TagString == "ACT_DAYTEXT") {
        ReplaceText = SysUtils::FormatDateTime("dddd", today);
    } else if (TagString == "ACT_MONTH") {
        ReplaceText = SysUtils::FormatDateTime("mmmm", today);
    } else if (TagString == "ACT_YEAR") {
        ReplaceText = SysUtils::FormatDateTime("yyyy", today);
    } else if (TagString == "QOTD") {
        ReplaceText = Quotes.Quote(ProgramFolder, Now);
    } else if (TagString == "TEMPLATE_PATH") {
        // An empty name gives the URL of the template folder itself.
        ReplaceText = TemplateURL(ProgramFolder, "");
    } else if (TagString == "BGHEADER") {
        ReplaceText = TemplateURL(ProgramFolder, "headerbg.gif");
    } else if (TagString == "BACKIMG") {
        ReplaceText = TemplateURL(ProgramFolder, "back.gif");
    } else if (TagString == "FORWARDIMG") {
        ReplaceText = TemplateURL(ProgramFolder, "forward.gif");
    } else if (TagString == "HOMEIMG") {
        ReplaceText = TemplateURL(ProgramFolder, "home.gif");
    } else if (TagString == "RESIZEIMG") {
        ReplaceText = TemplateURL(ProgramFolder, "resize.gif");
    } else if (TagString == "BACK") {
        ReplaceText = "Zurück";
    } else if (TagString == "HOME") {
        ReplaceText = "Heute";
    } else if (TagString == "NEXT") {
        ReplaceText = "Vor";
    } else if (TagString == "OBJECTCOLOR") {
        ReplaceText = SettingText(Settings, "BackgroundColor", SysUtils::IntToStr(Settings.BackgroundColor),
                                  SysUtils::IntToStr(SettingDefault::BackgroundColor));
    } else if (TagString == "OBJECTFONT") {
        // An unread font gives TagDefault::Font, not the field's own default.
        ReplaceText = SettingText(Settings, "Font", Settings.Font, TagDefault::Font);
    } else if (TagString == "OBJECTFONTCOLOR") {
        ReplaceText = SettingText(Settings, "FontColor", SysUtils::IntToStr(Settings.FontColor),
                                  SysUtils::IntToStr(SettingDefault::FontColor));
    }
}

} // namespace Gemeinsam
