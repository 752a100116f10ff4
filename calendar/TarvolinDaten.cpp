/*
 * Builds the calendar's HTML pages from template files, filling each template tag from the current
 * view, the loaded appointments and the holiday list. The constructor opens a read-only database
 * connection, creates five page producers wired to tag handlers, and then raises OnCreate, which
 * picks the design's template files from design.ini. The main page embeds the month or week frame,
 * and each frame renders day cells through a nested producer. Frame handlers write
 * View->DateOffset before the nested producer runs, and the day handler reads it. Appointments
 * come in through SetAppointments, which resets the per-appointment day cache. Odd values and
 * failures met along the way are collected into Failure.
 */
#include "TarvolinDaten.h"

#include <algorithm>
#include <cmath>

#include "Failures.h"
#include "Feiertage.h"
#include "Gemeinsam.h"
#include "IniFiles.h"
#include "Settings.h"
#include "TextEncoding.h"


namespace {

// Uses the short date format, so two times on one day give the same text.
AnsiString DateText(TDateTime d) { return SysUtils::DateToStr(d); }

// Compares by date text, so the times of day are ignored.
bool IsSameDay(TDateTime a, TDateTime b) { return DateText(a) == DateText(b); }

bool IsWeekend(TDateTime d) {
    // Day numbers 1 and 7 count as the weekend.
    const int dow = d.DayOfWeek();
    return dow == 1 || dow == 7;
}

// Text from other programs goes into the page as text, never as markup.
AnsiString EscapeHtml(const AnsiString& s, bool attribute) {
    // Attribute text is written inside double quotes (TITLE="..."), so only there must the quote
    // be escaped too.
    const char* const special = attribute ? "&<>\"" : "&<>";
    AnsiString out;
    out.reserve(s.size() + 16);
    std::size_t from = 0;
    // Each pass copies the plain run since the last special character and then its entity. For
    // example, "a<b" becomes "a&lt;b".
    for (std::size_t at = s.find_first_of(special); at != AnsiString::npos; at = s.find_first_of(special, from)) {
        out.append(s, from, at - from);
        switch (s[at]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // Only '"' remains here, because the search set holds nothing else.
        default: out += "&quot;"; break;
        }
        from = at + 1;
    }
    // Copies the tail after the last special character, or the whole string when there was none.
    out.append(s, from, AnsiString::npos);
    return out;
}

// Indexed by DayHeaderLink: 0 for today, 1 for a weekend day, 2 for any other day.
const char* const kMonthDayPrefixes[3] = {"<span id=\"header_day_active\" TITLE=\"Diesen Tag im Zorbelin-Terminplaner "
                                          "öffnen\" ><a class=\"Item\"  language=\"VBScript\" OnClick=\"OpenDay('",
                                          "<span id=\"header_day_we\" TITLE=\"Diesen Tag im Zorbelin-Terminplaner "
                                          "öffnen\" ><a class=\"Item\" language=\"VBScript\" OnClick=\"OpenDay('",
                                          "<span id=\"header_day\" TITLE=\"Diesen Tag im Zorbelin-Terminplaner "
                                          "öffnen\" ><a class=\"Item\"  language=\"VBScript\" OnClick=\"OpenDay('"};

// Same layout as the month prefixes. Only today's tooltip differs.
const char* const kWeekDayPrefixes[3] = {
    "<span id=\"header_day_active\" TITLE=\"Den heutigen Tag im Zorbelin-Terminplaner öffnen\" ><a class=\"Item\"  "
    "language=\"VBScript\" OnClick=\"OpenDay('",
    "<span id=\"header_day_we\" TITLE=\"Diesen Tag im Zorbelin-Terminplaner öffnen\" ><a class=\"Item\"  "
    "language=\"VBScript\" OnClick=\"OpenDay('",
    "<span id=\"header_day\" TITLE=\"Diesen Tag im Zorbelin-Terminplaner öffnen\" ><a class=\"Item\" "
    "language=\"VBScript\" OnClick=\"OpenDay('"};

// Characters of a subject a day shows; the rest is marked as left out.
constexpr std::size_t DaySubjectChars = 200;
// Upper bound on the characters of notes shown as an entry's tooltip.
constexpr std::size_t DayNotesChars = 2000;
// Entries a day shows; the rest are counted in one line, so the page stays small whatever the
// database holds.
constexpr int DayEntriesShown = 50;

} // namespace

// Produces a span that opens the day through OpenDay with its date text, labelled with the day of
// the month and a dot. For example, the 7th shows as "7.".
AnsiString DayHeaderLink(const char* const Prefixes[3], TDateTime Cell, bool IsToday) {
    Word y, m, d;
    SysUtils::DecodeDate(Cell, y, m, d);
    // Today takes precedence over the weekend: a Saturday that is today gets the active style.
    const char* prefix = IsToday ? Prefixes[0] : IsWeekend(Cell) ? Prefixes[1] : Prefixes[2];
    return AnsiString(prefix) + DateText(Cell) + "')\">" + SysUtils::IntToStr(d) + "." + "</a></span>";
}

TTarvolinDatenModul::TTarvolinDatenModul(TComponent* AOwner, ICalendarHost* Host, const TSettingsValue& Settings,
                                         Gemeinsam::TQuoteOfTheDay& Quotes)
    : TDataModule(AOwner), host_(Host), settings_(Settings), quotes_(Quotes) {
    // The connection is read-only, never prompts for a login and is not kept open between uses.
    ADOConnection = new TADOConnection(this);
    ADOConnection->SetMode(cmRead);
    ADOConnection->SetBusyTimeout(PageBusyTimeout);
    ADOConnection->SetLoginPrompt(false);
    ADOConnection->SetKeepConnection(false);
    ADODataSet_2 = new TADODataSet(this);
    ADODataSet_2->SetConnection(ADOConnection);

    // Adapts a member handler to the producer's OnHTMLTag callback, so each producer calls back
    // into this module.
    auto wire = [this](TPageProducer* producer, auto handler) {
        producer->OnHTMLTag = [this, handler](TObject* Sender, TTag Tag, const AnsiString& TagString,
                                              TStrings* TagParams, AnsiString& ReplaceText) {
            (this->*handler)(Sender, Tag, TagString, TagParams, ReplaceText);
        };
    };
    PageProducerHaupt = new TPageProducer(this);
    wire(PageProducerHaupt, &TTarvolinDatenModul::PageProducerHauptHTMLTag);
    PageProducerTag = new TPageProducer(this);
    wire(PageProducerTag, &TTarvolinDatenModul::PageProducerTagHTMLTag);
    PageProducerXtageTag = new TPageProducer(this);
    // The x-days day producer shares the day-cell handler, so both read the cell from
    // View->DateOffset.
    wire(PageProducerXtageTag, &TTarvolinDatenModul::PageProducerTagHTMLTag);
    PageProducerTarvolinWoche = new TPageProducer(this);
    wire(PageProducerTarvolinWoche, &TTarvolinDatenModul::PageProducerTarvolinWocheHTMLTag);
    PageProducerTarvolinMonat = new TPageProducer(this);
    wire(PageProducerTarvolinMonat, &TTarvolinDatenModul::PageProducerTarvolinMonatHTMLTag);

    // The host supplies the connection string, and the connection is opened here, before any page
    // is built.
    ADOConnection->SetConnectionString(host_->ConnectionString());
    ADOConnection->SetConnected(false);
    ADOConnection->SetConnected(true);

    // Assigned just before DoCreate, after all producers exist, because DataModuleCreate sets
    // their folders and files.
    OnCreate = [this](TObject* Sender) { DataModuleCreate(Sender); };
    DoCreate();
}

TTarvolinDatenModul::~TTarvolinDatenModul() {
    DoDestroy();
    // Only the holiday list this module made itself is deleted; one shared by the host is left
    // alone.
    delete ownHolidays_;
}

// The splash messages tell the user the templates are loading, around LoadDesign.
void TTarvolinDatenModul::DataModuleCreate(TObject*) {
    host_->SetSplashStatus("Vorlagen laden...");
    LoadDesign();
    host_->SetSplashStatus("Tarvolin erzeugen...");
}

void TTarvolinDatenModul::LoadDesign() {
    try {
        const AnsiString programFolder = host_->ExeDir();
        TemplateDir = programFolder + "vorlagen\\";
        // Every path starts as the bare folder, so a failure before the ini is read leaves no file
        // name.
        HauptTemplate = MonatTemplate = TagTemplate = WocheTemplate = XtageTemplate = XtageTagTemplate = TemplateDir;
        // A name that leads out of the template folder names no template of the design.
        for (TPageProducer* producer : {PageProducerHaupt, PageProducerTag, PageProducerXtageTag,
                                        PageProducerTarvolinWoche, PageProducerTarvolinMonat})
            producer->SetHTMLFolder(TemplateDir);

        // A missing or unreadable design is the standard one (the request writes it so).
        AnsiString design = settings_.Design;

        TIniFile ini(programFolder + "Vorlagen\\design.ini");
        TStringList sections;
        // Find does a binary search, which needs a sorted list. A design name not among the ini
        // sections falls back to "Standard".
        sections.SetSorted(true);
        ini.ReadSections(&sections);
        int index;
        if (!sections.Find(design, index)) design = "Standard";

        // A key missing from the design's section falls back to the standard file name.
        HauptTemplate = TemplateDir + ini.ReadString(design, "haupt", "haupt.zbn");
        MonatTemplate = TemplateDir + ini.ReadString(design, "monat", "monat.zbn");
        TagTemplate = TemplateDir + ini.ReadString(design, "tag", "tag.zbn");
        WocheTemplate = TemplateDir + ini.ReadString(design, "woche", "woche.zbn");
        XtageTemplate = TemplateDir + ini.ReadString(design, "xtage", "xtage.zbn");
        XtageTagTemplate = TemplateDir + ini.ReadString(design, "xtagetag", "xtagetag.zbn");

        // Checks the four templates that get producers below. A path must exist and must resolve
        // inside the template folder.
        for (const AnsiString* path : {&HauptTemplate, &MonatTemplate, &TagTemplate, &XtageTagTemplate}) {
            if (!SysUtils::FileExists(*path) || SysUtils::ResolveInsideFolder(TemplateDir, *path).empty()) {
                // The build ends without a page; its result tells the user and ends the program.
                templatesMissing_ = true;
                // Leaves the producers without files; templatesMissing_ reports it.
                return;
            }
        }

        const std::pair<const AnsiString*, TPageProducer*> producers[] = {{&HauptTemplate, PageProducerHaupt},
                                                                          {&MonatTemplate, PageProducerTarvolinMonat},
                                                                          {&TagTemplate, PageProducerTag},
                                                                          {&XtageTagTemplate, PageProducerXtageTag}};
        // Each template path shows on the splash screen as it is assigned.
        for (const auto& [path, producer] : producers) {
            host_->SetSplashStatus(*path);
            producer->SetHTMLFile(*path);
        }
    } catch (const std::exception& e) {
        // The failure is only logged, so construction goes on with whatever was set so far.
        host_->WriteDebugLog(AnsiString("LoadDesign - Fehler -> ") + e.what());
    }
}

TFeiertage* TTarvolinDatenModul::Holidays() {
    // The host's list is preferred. Only without one is a private list made, once, and kept until
    // destruction.
    if (TFeiertage* shared = host_->Feiertage1()) return shared;
    if (!ownHolidays_) ownHolidays_ = new TFeiertage(nullptr);
    return ownHolidays_;
}

void TTarvolinDatenModul::CommonTagHandler(TObject* Sender, TTag Tag, const AnsiString& TagString, TStrings* TagParams,
                                           AnsiString& ReplaceText) {
    // Tags the page-specific handlers don't know go to the shared handler, which gets the build
    // time PageTime.
    Gemeinsam::CommonTagHandler(host_->ExeDir(), settings_, quotes_, PageTime, Sender, Tag, TagString, TagParams,
                                ReplaceText);
}

// ---- main page --------------------------------------------------------------------------------------

void TTarvolinDatenModul::PageProducerHauptHTMLTag(TObject* Sender, TTag Tag, const AnsiString& TagString,
                                                   TStrings* TagParams, AnsiString& ReplaceText) {
    // The geometry is set on every tag, so TRVX, TRVW and the month frame's WIDTH always see it.
    // For example, MainWindowWidth 1000 gives PageWidth 990.
    View->PageLeft = 0;
    View->PageTop = 5;
    View->PageWidth = MainWindowWidth - 10;
    View->PageHeight = MainWindowHeight - 40;
    using SysUtils::IntToStr;
    if (TagString == "FONTSIZE") ReplaceText = IntToStr(View->FontSize);
    else if (TagString == "FONTCOLOR") ReplaceText = View->FontColorHtml;
    else if (TagString == "FONT") ReplaceText = View->FontName;
    else if (TagString == "INFOCOLOR") ReplaceText = InfoColorHtml;
    else if (TagString == "BGCOLOR") ReplaceText = View->ColorKeyHtml;
    else if (TagString == "SCREENWIDTH") ReplaceText = IntToStr(ScreenWidth);
    else if (TagString == "SCREENHEIGHT") ReplaceText = IntToStr(ScreenHeight - 20);
    else if (TagString == "TRVX") ReplaceText = IntToStr(View->PageLeft);
    else if (TagString == "TRVY") ReplaceText = IntToStr(View->PageTop);
    else if (TagString == "TRVH") ReplaceText = IntToStr(View->PageHeight);
    else if (TagString == "TRVW") ReplaceText = IntToStr(View->PageWidth);
    else if (TagString == "KW") {
        // A week number of 0 leaves the tag empty.
        const int week = IsoWeekNumber(View->StartDate);
        if (week != 0) ReplaceText = "KW " + IntToStr(week);
    } else if (TagString == "BG1") ReplaceText = View->DaysColorHtml;
    else if (TagString == "DATUM") ReplaceText = SysUtils::FormatDateTime("dd.mm.yyyy", PageTime);
    else if (TagString == "MBHEIGHT") ReplaceText = ScreenHeight < 700 ? "580" : "695";
    else if (TagString == "MBTRVHEIGHT") ReplaceText = ScreenHeight < 700 ? "423" : "556";
    else if (TagString == "TARVOLIN")
        ReplaceText = (View->ViewMode == vmMonth ? PageProducerTarvolinMonat : PageProducerTarvolinWoche)->Content();
    else CommonTagHandler(Sender, Tag, TagString, TagParams, ReplaceText);
}

// ---- holidays ---------------------------------------------------------------------------------------

bool TTarvolinDatenModul::AddHolidaySpan(TDateTime ADate, bool TestOnly, TStrings* Lines) {
    // An empty name means the day is no holiday.
    const AnsiString name = Holidays()->IsItHolyday(ADate);
    if (name.empty()) return false;
    {
        TIniFile ini(host_->ExeDir() + "zorbelin.ini");
        // A holiday switched off under FEIERTAGENOTUSED in zorbelin.ini counts as none.
        if (ini.ReadBool("FEIERTAGENOTUSED", name, false)) return false;
    }
    // TestOnly answers whether a holiday would show, writing nothing.
    if (TestOnly) return true;
    Lines->Add("<font class=\"basefont\" style=\"font-size: " + SysUtils::IntToStr(View->FontSize) +
               "pt;color: " + View->WeekendColorHtml + ";\">");
    Lines->Add("  " + SysUtils::TrimRight(name));
    Lines->Add("</font>");
    return true;
}

// ---- day entries --------------------------------------------------------------------------------------

void TTarvolinDatenModul::SetAppointments(std::vector<Appointment> Value) {
    // Clears every cache tied to the old list. recordDays_ gets one unknown slot per appointment,
    // and lastDate_ -1 matches no real date key.
    appointments_ = std::move(Value);
    recordDays_.assign(appointments_.size(), RecordDay());
    dayTexts_.clear();
    lastDate_ = -1;
}

const TTarvolinDatenModul::RecordDay& TTarvolinDatenModul::RecordDayOf(std::size_t Index) {
    RecordDay& r = recordDays_[Index];
    // Marked known before the attempt, so a failing appointment is evaluated once and stays at day
    // -1.
    if (!r.known) {
        r.known = true;
        try {
            // A start that is no time places its appointment on no day.
            if (appointments_[Index].Start.IsOdd()) throw SysUtils::EConvertError("StartTime");
            const TDateTime start = appointments_[Index].Start.Value();
            r.start = start;
            // A date's text (the short date format, without a time) depends on its day alone, and
            // appointments of one day follow each other: the text is made once for them.
            Word y, m, d;
            SysUtils::DecodeDate(start, y, m, d);
            // The key is unique per calendar date because m < 13 and d < 32. For example,
            // 2024-03-05 gives (2024*13+3)*32+5 = 842085.
            const long date = (long(y) * 13 + m) * 32 + d;
            if (date != lastDate_) {
                // emplace returns the existing number for a text already seen, or gives a new text
                // the next number.
                lastDay_ = dayTexts_.emplace(DateText(start), static_cast<int>(dayTexts_.size())).first->second;
                lastDate_ = date;
            }
            r.day = lastDay_;
        } catch (const std::exception&) {
            // -1 matches no dayNumber, since day numbers start at 0, so this appointment shows on
            // no day.
            r.day = -1;
        }
    }
    return r;
}

void TTarvolinDatenModul::AddDayEntries(TDateTime Day, TStrings* Lines) {
    const TDateTime now = PageTime;
    // Speech, alarms and birthday mails only happen for today's cell.
    const bool dayIsToday = IsSameDay(Day, now);
    // The first build on a new day sends the day's birthday mails. Without a valid date of an
    // earlier build the settings' date is this build's own, so this is no such first build.
    const bool firstBuildToday = HasPreviousBuild && std::floor(double(PreviousBuild)) != std::floor(double(now));
    TStringList speech;
    // An appointment is on Day when the date texts agree; the texts are compared by their numbers.
    const int dayNumber = dayTexts_.emplace(DateText(Day), static_cast<int>(dayTexts_.size())).first->second;
    int shown = 0, more = 0;
    for (std::size_t i = 0; i < appointments_.size(); ++i) {
        const Appointment& a = appointments_[i];
        // A field that could not be read (a missing column, a value that is none) fails this
        // appointment where it is needed.
        try {
            const RecordDay& record = RecordDayOf(i);
            // A value that is no valid one reads as the empty one (no subject, no alarm, kind 0):
            // the appointment shows with the rest, and the user is told which value is odd.
            if (record.day == dayNumber && a.Kind.Value() != "4") {
                const TDateTime start(record.start);
                const bool alarm = a.Alarm.Value();
                // Only today's appointments with an alarm set the host's alarm flag.
                if (dayIsToday && alarm) host_->SetAlarmsPresent(true);
                // A subject of any length fills one line of the page, not the whole week.
                const AnsiString subject =
                    TextEncoding::CutChars(SysUtils::TrimRight(a.Subject.Value()), DaySubjectChars);
                // Without the end, or with one that is no time, the length is unknown: the entry
                // shows its start, which is known.
                bool allDay = false;
                // Alarm entries are never treated as all-day, so they always show their time.
                if (!alarm && !a.End.ColumnMissing() && !a.End.IsOdd()) {
                    // Times of day in whole milliseconds, so equal times on different dates are equal.
                    const int d = SysUtils::TimeOfDayMSecs(a.End.Value()) - SysUtils::TimeOfDayMSecs(start);
                    // Compares times of day only. Start 00:00 and end 23:59 give 86340000, which
                    // is all-day. Equal times give 0, also all-day. An end before the start gives
                    // a negative value, which is timed.
                    allDay = d > 69120000 || d == 0;
                }
                const AnsiString time = SysUtils::FormatDateTime("hh:mm", start);
                // The day is spoken whole, though the page shows only the first of a long one.
                if (dayIsToday && host_->AnnouncePending()) speech.Add(allDay ? subject : time + " Uhr - " + subject);
                // Beyond the bound an entry is only counted; its birthday mail still goes out.
                if (shown >= DayEntriesShown) {
                    ++more;
                } else {
                    // An entry goes into the page whole or not at all: half of one breaks the markup.
                    TStringList entry;
                    AnsiString title;
                    try {
                        if (a.Notes.IsOdd()) throw SysUtils::EConvertError("Notes");
                        // The notes show as the entry's tooltip: a page of them is enough.
                        title = TextEncoding::CutChars(SysUtils::Trim(a.Notes.Value()), DayNotesChars);
                        if (title.empty()) title = "... kein Zusatztext vorhanden";
                    } catch (const std::exception&) {
                        title = "...kein Zusatztext vorhanden";
                    }
                    // The tooltip is escaped as an attribute and the subject as text. The time
                    // comes from FormatDateTime and is written as it is.
                    entry.Add("<p TITLE=\"" + EscapeHtml(title, true) + "\" >");
                    if (allDay) {
                        entry.Add(EscapeHtml(subject, false));
                    } else {
                        entry.Add(time);
                        entry.Add("Uhr " + EscapeHtml(subject, false));
                    }
                    entry.Add("</p>");
                    Lines->AddStrings(&entry);
                    ++shown;
                }
                // Runs for counted-only entries too, so their odd values are reported as well.
                NoteOddValues(a);
                // Kind number 5 is the birthday kind that sends mail, and only in the first build
                // of today's cell.
                if (firstBuildToday && host_->MailOnBirthday() && dayIsToday && a.KindNumber.Value() == 5)
                    SendBirthdayMail(a);
            }
        } catch (const std::exception& e) {
            // This appointment is left out; the walk goes on, and the user hears why.
            if (DatabaseLocked(e)) LockMet = true;
            if (firstFailure_.empty()) firstFailure_ = DescribeFailure(e);
        }
    }
    // Runs after each day, so Failure always reflects everything gathered so far.
    ComposeFailure();
    if (more > 0) {
        Lines->Add("<p>");
        // One hidden entry reads "weiterer Termin"; more use the plural.
        Lines->Add("… und " + SysUtils::IntToStr(more) + (more == 1 ? " weiterer Termin" : " weitere Termine"));
        Lines->Add("</p>");
    }
    const AnsiString text = speech.Text();
    // Set only when today's cell added speech, so other days never replace the announcement.
    if (!text.empty()) host_->SetAnnouncementText(text);
}

void TTarvolinDatenModul::NoteOddValues(const Appointment& A) {
    auto note = [this](const AnsiString& Text) {
        // The set drops repeated messages, and the vector keeps them in first-seen order for
        // ComposeFailure.
        if (oddValuesNoted_.insert(Text).second) oddValues_.push_back(Text);
    };
    // A readable but null subject is reported, though it isn't marked odd.
    if (A.Subject.Readable() && A.Subject.IsNull()) note(OddValueText(A.Subject, A.Start, "Subject", NoSubjectWhy));
    const std::pair<const char*, const AnsiString*> odd[] = {
        {"Subject", &A.Subject.OddWhy()},
        {"Notes", &A.Notes.OddWhy()},
        {"EndTime", &A.End.OddWhy()},
        {"Terminart", A.KindNumber.IsOdd() ? &A.KindNumber.OddWhy() : &A.Kind.OddWhy()},
        {"Alarm", &A.Alarm.OddWhy()},
        {"Adressnummer", &A.AddressNumber.OddWhy()}};
    for (const auto& [column, why] : odd)
        if (!why->empty()) note(OddValueText(A.Subject, A.Start, column, *why));
}

// Rebuilt from scratch on each call, so repeated calls never append twice.
void TTarvolinDatenModul::ComposeFailure() {
    // The first few are named; a database full of them is counted, so the message stays short.
    constexpr std::size_t named = 3;
    Failure = firstFailure_;
    for (std::size_t i = 0; i < oddValues_.size() && i < named; ++i)
        Failure += (Failure.empty() ? "" : " ") + oddValues_[i];
    if (oddValues_.size() > named) {
        const std::size_t more = oddValues_.size() - named;
        // For example, five odd values name three, then add " Dazu kommen 2 weitere ungültige
        // Werte."
        Failure += " Dazu " + AnsiString(more == 1 ? "kommt " : "kommen ") + SysUtils::IntToStr(Int64(more)) +
                   (more == 1 ? " weiterer ungültiger Wert." : " weitere ungültige Werte.");
    }
}

void TTarvolinDatenModul::SendBirthdayMail(const Appointment& Birthday) {
    // Only a number is looked up; anything else is logged and sends nothing, and a failing query
    // never ends the program.
    const AnsiString number = SysUtils::Trim(Birthday.AddressNumber.Value());
    Int64 id;
    // A blank number logs the same message as a missing address.
    if (number.empty()) {
        host_->WriteDebugLog("BM_Keine_EMailAdresse");
        return;
    }
    if (!SysUtils::TryStrToInt64(number, id)) {
        host_->WriteDebugLog("Geburtstagsmail: keine gültige Adressnummer \"" + number + "\"");
        return;
    }
    AnsiString address;
    bool found = false;
    try {
        ADODataSet_2->Close();
        ADODataSet_2->SetCommandText("select * from adressen where AdressenNr = ?");
        // The id is passed as a parameter and never spliced into the SQL text.
        ADODataSet_2->SetParameters({Variant(static_cast<long long>(id))});
        ADODataSet_2->Open();
        ADODataSet_2->First();
        // Only the first matching row is used.
        if (!ADODataSet_2->Eof()) {
            found = true;
            try {
                address = ADODataSet_2->FieldByName("EmailAdresse1")->AsString();
            } catch (const std::exception&) {
                // A missing column leaves the address empty but still counts as found, so the host
                // is called with an empty address.
                address.clear();
            }
        }
        ADODataSet_2->Close();
    } catch (const std::exception& e) {
        if (DatabaseLocked(e)) LockMet = true;
        host_->WriteDebugLog(AnsiString("Datanbank-Fehler: ") + e.what());
        try {
            // Closing can fail too; that failure is swallowed so the first one's log and return
            // stand.
            ADODataSet_2->Close();
        } catch (const std::exception&) {
        }
        return;
    }
    if (!found) {
        // A birthday whose address is gone.
        host_->WriteDebugLog("BM_Keine_EMailAdresse");
        return;
    }
    host_->SendBirthdayMail(address);
}

// ---- day cells ------------------------------------------------------------------------------------------

AnsiString TTarvolinDatenModul::DayText(TDateTime Cell, bool ShowsAppointments) {
    TStringList lines;
    // The holiday line comes before the entries.
    AddHolidaySpan(Cell, false, &lines);
    // A cell without appointments is empty, holiday name included.
    if (!ShowsAppointments) return "";
    AddDayEntries(Cell, &lines);
    return lines.Text();
}

void TTarvolinDatenModul::PageProducerTagHTMLTag(TObject* Sender, TTag Tag, const AnsiString& TagString,
                                                 TStrings* TagParams, AnsiString& ReplaceText) {
    // Colour and size are answered before the cell is worked out, since they don't depend on it.
    if (TagString == "FONTCOLOR") {
        ReplaceText = View->FontColorHtml;
        return;
    }
    if (TagString == "FONTSIZE") {
        ReplaceText = SysUtils::IntToStr(View->FontSize);
        return;
    }
    // DateOffset was set by the frame handler that started this producer.
    const TDateTime cell(double(View->StartDate) + View->DateOffset);
    const bool today = IsSameDay(cell, PageTime);
    if (TagString == "DAYOFWEEK") {
        ReplaceText = SysUtils::FormatDateTime("dddd", cell) + "</a></span>";
    } else if (TagString == "DAY") {
        // Both day producers use the month prefixes, whichever frame called them.
        ReplaceText = DayHeaderLink(kMonthDayPrefixes, cell, today);
    } else if (TagString == "BGCOLORDAY") {
        const AnsiString& colour = today ? View->TodayColorHtml : View->DaysColorHtml;
        if (!colour.empty()) ReplaceText = "bgcolor=" + colour;
    } else if (TagString == "BGCOLORCLASS") {
        if (today) {
            if (!View->TodayColorHtml.empty()) ReplaceText = "table_day_today";
        } else if (!View->DaysColorHtml.empty()) ReplaceText = "table_day2";
    } else if (TagString == "FONTDATECOLOR") {
        ReplaceText = IsWeekend(cell) ? View->WeekendColorHtml : View->FontColorHtml;
    } else if (TagString == "DAYTEXT") {
        // DateOf gives today's midnight, so today's cell still shows its appointments.
        ReplaceText = DayText(cell, ShowPastAppointments || double(cell) >= double(SysUtils::DateOf(PageTime)));
    } else {
        CommonTagHandler(Sender, Tag, TagString, TagParams, ReplaceText);
    }
}

// ---- week and x-days frames --------------------------------------------------------------------------------

void TTarvolinDatenModul::PageProducerTarvolinWocheHTMLTag(TObject* Sender, TTag Tag, const AnsiString& TagString,
                                                           TStrings* TagParams, AnsiString& ReplaceText) {
    View->DateOffset = 0;
    // A missing DATEOFFSET parameter means the first day of the frame.
    View->DateOffset = SysUtils::StrToIntDef(TagParams ? TagParams->Values("DATEOFFSET") : "", 0);
    const TDateTime cell(double(View->StartDate) + View->DateOffset);
    const bool today = IsSameDay(cell, PageTime);
    using SysUtils::IntToStr;
    if (TagString == "XTAGE") {
        // Without any settings the days view has a number of its own; a stored 0 or fewer leave it
        // empty.
        const int n = settings_.KeyFound ? settings_.xTage : TagDefault::xTage;
        // Each pass moves the offset and renders one day cell through the day handler. For
        // example, n = 3 gives cells for offsets 0, 1 and 2, joined together.
        for (int i = 0; i < n; ++i) {
            View->DateOffset = i;
            ReplaceText += PageProducerXtageTag->Content();
        }
    } else if (TagString == "DAYOFWEEK") {
        const AnsiString name = SysUtils::FormatDateTime("dddd", cell);
        ReplaceText = today ? "<b>" + name + "</b>" : name;
    } else if (TagString == "DAY") {
        ReplaceText = DayHeaderLink(kWeekDayPrefixes, cell, today);
    } else if (TagString == "KW") {
        // The week number comes from CalendarDate, not from StartDate.
        ReplaceText = "KW " + IntToStr(IsoWeekNumber(View->CalendarDate));
    } else if (TagString == "DATUMLONG") {
        ReplaceText = SysUtils::FormatDateTime("dddd, 'der' d mmmm yyyy", PageTime);
    } else if (TagString == "DATUM") {
        ReplaceText = SysUtils::FormatDateTime("dddd, d.m.yyyy", PageTime);
    } else if (TagString == "BGCOLOR") {
        ReplaceText = View->DaysColorHtml;
    } else if (TagString == "BGCOLORHEADER") {
        if (!View->DaysColorHtml.empty()) ReplaceText = "bgcolor=" + View->DaysColorHtml;
    } else if (TagString == "BGCOLORDAY") {
        const AnsiString& colour = today ? View->TodayColorHtml : View->DaysColorHtml;
        if (!colour.empty()) ReplaceText = "bgcolor=" + colour;
    } else if (TagString == "BGCOLORCLASS") {
        if (today) {
            if (!View->TodayColorHtml.empty()) ReplaceText = "table_day_today";
        } else if (!View->DaysColorHtml.empty()) ReplaceText = "table_day2";
    } else if (TagString == "DAYCOLOR") {
        ReplaceText = today ? View->TodayColorHtml : View->DaysColorHtml;
    } else if (TagString == "FONTCOLOR") {
        ReplaceText = View->FontColorHtml;
    } else if (TagString == "FONTSIZE") {
        ReplaceText = IntToStr(View->FontSize);
    } else if (TagString == "FONTDATECOLOR") {
        ReplaceText = IsWeekend(cell) ? View->WeekendColorHtml : View->FontColorHtml;
    } else if (TagString == "DAYTEXT") {
        // For a midnight cell this matches the day handler. At 14:00, yesterday's midnight falls
        // before PageTime - 1 and is hidden, while today's is shown.
        ReplaceText = DayText(cell, ShowPastAppointments || double(cell) >= double(PageTime) - 1);
    } else {
        CommonTagHandler(Sender, Tag, TagString, TagParams, ReplaceText);
    }
}

// ---- month frame ----------------------------------------------------------------------------------------------

void TTarvolinDatenModul::PageProducerTarvolinMonatHTMLTag(TObject* Sender, TTag Tag, const AnsiString& TagString,
                                                           TStrings* TagParams, AnsiString& ReplaceText) {
    static const char* const weekdays[7] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                            "Freitag", "Samstag",  "Sonntag"};
    // WD1 to WD7 name Monday to Sunday without touching DateOffset.
    if (TagString.size() == 3 && TagString.compare(0, 2, "WD") == 0 && TagString[2] >= '1' && TagString[2] <= '7') {
        ReplaceText = weekdays[TagString[2] - '1'];
        return;
    }
    View->DateOffset = 0;
    // Here a missing DATEOFFSET gives -1, which the DAY tag treats as no cell.
    View->DateOffset = SysUtils::StrToIntDef(TagParams ? TagParams->Values("DATEOFFSET") : "", -1);
    const TDateTime cell(double(View->StartDate) + View->DateOffset);
    const TDateTime now = PageTime;
    if (TagString == "WIDTH") {
        // For example, PageWidth 990 gives 990/7 - 4 = 137.
        ReplaceText = SysUtils::IntToStr(View->PageWidth / 7 - 4);
    } else if (TagString == "FONTDATECOLOR") {
        // Offsets 5 and above, the WD6 and WD7 columns of the first row, use the weekend colour.
        ReplaceText = View->DateOffset >= 5 ? View->WeekendColorHtml : View->FontColorHtml;
    } else if (TagString == "MONTH") {
        // A date one week after the grid's start names the month, because the first grid days may
        // belong to the month before.
        ReplaceText = SysUtils::FormatDateTime("mmmm yyyy", TDateTime(double(View->StartDate) + 7));
    } else if (TagString == "DAY") {
        if (View->DateOffset == -1) return;
        Word sy, sm, sd, cy, cm, cd;
        SysUtils::DecodeDate(TDateTime(double(View->StartDate) + 7), sy, sm, sd);
        SysUtils::DecodeDate(cell, cy, cm, cd);
        // A valid ShownMonth overrides the month but keeps the reference year. For example, a
        // reference date of 2024-03-08 with ShownMonth 0 gives 2024*12+3.
        const int shown = sy * 12 + (ShownMonth >= 1 && ShownMonth <= 12 ? ShownMonth : sm);
        const int month = cy * 12 + cm;
        // Days of other months show only when full weeks are wanted.
        if (month != shown && !View->ShowFullWeeksInMonthView) return;
        if (month >= shown && View->DateOffset < 35) {
            ReplaceText = PageProducerTag->Content();
            // FiveRowFlag carries between calls, so DAY tags must arrive in offset order. Each
            // cell of the first five rows sets it.
            FiveRowFlag = true;
            return;
        }
        // A sixth row whose first cell (offset 35) is in the next month is left out entirely.
        if (month > shown && FiveRowFlag) return;
        // A sixth-row cell in the shown month clears the flag, so the rest of that row shows too.
        FiveRowFlag = false;
        ReplaceText = PageProducerTag->Content();
    } else if (TagString == "BGCOLOR") {
        // The whole column of today's weekday is highlighted, not just today's cell.
        const bool todaysColumn = now.DayOfWeek() == cell.DayOfWeek();
        const AnsiString& colour = todaysColumn ? View->TodayColorHtml : View->DaysColorHtml;
        if (!colour.empty()) ReplaceText = "bgcolor=" + colour;
    } else if (TagString == "DATUMLONG") {
        ReplaceText = SysUtils::FormatDateTime("dddd, 'der' d mmmm yyyy", now);
    } else if (TagString == "DATUM") {
        ReplaceText = SysUtils::FormatDateTime("dddd, d.m.yyyy", now);
    } else {
        CommonTagHandler(Sender, Tag, TagString, TagParams, ReplaceText);
    }
}
