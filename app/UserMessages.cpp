#include "UserMessages.h"

#include <utility>

#include "Dialogs.h"
#include "PendingWrites.h"
#include "Registry.h"
#include "Settings.h"

namespace {
AnsiString SettingsProblemText(const TRegistryProblem& P) {
    AnsiString lines;
    for (std::size_t i = 0; i < P.Lines.size() && i < 10; ++i)
        lines += (i ? ", " : "") + SysUtils::IntToStr(P.Lines[i]);
    if (P.Lines.size() > 10) lines += ", ...";
    const AnsiString file = "Die Einstellungsdatei \"" + P.FileName + "\"";
    switch (P.Kind) {
    case TRegistryProblem::rpLinesKeptAside:
        return file + " enthielt unlesbare Zeilen (Zeile " + lines +
               "). Alle lesbaren Einstellungen wurden "
               "übernommen; die Datei, wie sie war, liegt unter \"" +
               P.AsideName + "\".";
    case TRegistryProblem::rpFileKeptAside:
        return file + " konnte nicht gelesen werden; die Einstellungen beginnen leer. Die Datei liegt nun unter \"" +
               P.AsideName + "\".";
    case TRegistryProblem::rpValuesConverted:
        return file + " enthielt Werte, die kein UTF-8 waren (Zeile " + lines +
               "); sie wurden als Windows-1252 "
               "gelesen und als UTF-8 gespeichert. Die Datei, wie sie war, liegt unter \"" +
               P.AsideName + "\".";
    case TRegistryProblem::rpCannotChange: break;
    }
    return file + " enthält unlesbare Zeilen (Zeile " + lines +
           ") und kann nicht geändert werden. Es gelten die "
           "lesbaren Einstellungen; Änderungen werden nicht gespeichert.";
}

// A settings file that could not be read whole is explained to the user, without holding anything
// up; from another thread the message waits for the main thread. Told here while the messages are
// there.
void ShowSettingsProblem(const TRegistryProblem& Problem, TUserMessages* Messages, const TLifeToken::TGuard& Alive) {
    const AnsiString Text = SettingsProblemText(Problem);
    // A file damaged again and again is told of once at a time, with the latest copy kept.
    auto tell = [Text, File = Problem.FileName, Messages, Alive] {
        if (!Alive.Expired()) Messages->Tell(Text, File);
        else Dialogs::ShowMessageWithoutWaiting(Text);
    };
    if (Classes::IsMainThread()) tell();
    else Classes::QueueOnMainThread(tell);
}

// The changed values, named as stored (and, with Captions, as the settings dialog shows them), at most ten.
AnsiString NamesText(const std::vector<std::string>& Names, bool Captions) {
    AnsiString names;
    for (std::size_t i = 0; i < Names.size() && i < 10; ++i) {
        // What the settings dialog calls a value, so the user knows which change is meant.
        const AnsiString caption = Captions ? AnsiString(TSettings::CaptionOf(Names[i])) : AnsiString();
        names += (i ? ", \"" : "\"") + Names[i] + "\"" + (caption.empty() ? AnsiString() : " (" + caption + ")");
    }
    if (Names.size() > 10) names += " und " + SysUtils::IntToStr(static_cast<int>(Names.size() - 10)) + " weitere";
    return names;
}

AnsiString NotStoredText(const PendingWrites::TNotStored& N) {
    if (N.Reason == PendingWrites::TNotStored::nsKeptForDisk) {
        const bool one = N.Names.size() == 1;
        return AnsiString(one ? "Die Einstellung " : "Die Einstellungen ") + NamesText(N.Names, true) +
               (one ? " konnte" : " konnten") + " nicht gespeichert werden. " + N.Detail + " " +
               (one ? "Sie gilt" : "Sie gelten") + " trotzdem und " + (one ? "wird" : "werden") +
               " gespeichert, sobald der Datenträger es zulässt; weitere Änderungen ebenso.";
    }
    const AnsiString names = NamesText(N.Names, false);
    const AnsiString file = "Die Einstellungsdatei \"" + N.FileName + "\"";
    const AnsiString detail = N.Detail.empty() ? AnsiString() : " " + N.Detail;
    const AnsiString lost = names.empty() ? AnsiString(" Eine Änderung wurde nicht gespeichert.")
                                          : " Nicht gespeichert wurde: " + names + ".";
    switch (N.Reason) {
    case PendingWrites::TNotStored::nsLockHeld:
        return file + " ist seit über einer Minute von einem anderen Programm gesperrt." + lost;
    case PendingWrites::TNotStored::nsProgramEnds:
        return file + " war beim Beenden von einem anderen Programm gesperrt." + lost;
    case PendingWrites::TNotStored::nsDiskAtEnd:
        return file + " konnte bis zum Beenden nicht geschrieben werden." + detail + lost;
    case PendingWrites::TNotStored::nsCannotWrite:
    case PendingWrites::TNotStored::nsKeptForDisk: break;
    }
    return file + " konnte nicht geschrieben werden." + detail + lost;
}

// A change that could not be stored at all is told like a settings problem; at the program's end
// nobody is left to read a message, so it goes to the debug log.
void ShowNotStored(const PendingWrites::TNotStored& NotStored, TUserMessages* Messages,
                   const std::function<void(const AnsiString&)>& Log, const TLifeToken::TGuard& Alive) {
    const AnsiString Text = NotStoredText(NotStored);
    const bool ending = NotStored.Reason == PendingWrites::TNotStored::nsProgramEnds ||
                        NotStored.Reason == PendingWrites::TNotStored::nsDiskAtEnd;
    // A newer reason for the same file takes the place of one still waiting to be shown.
    const bool kept = NotStored.Reason == PendingWrites::TNotStored::nsKeptForDisk;
    const AnsiString subject = kept ? NotStored.FileName : "";
    auto tell = [Text, ending, kept, subject, Messages, Log, Alive] {
        const bool told = !Alive.Expired();
        // What the disk holds back is in the log too, as the change that was lost at the end would be.
        if (told && (ending || kept)) Log(Text + "\n");
        if (told && !ending) Messages->Tell(Text, subject);
        else if (!ending) Dialogs::ShowMessageWithoutWaiting(Text);
    };
    if (Classes::IsMainThread()) tell();
    else Classes::QueueOnMainThread(tell);
}

// A file that is not what its name claims (a FIFO, a device, a huge file) was left unread: the user
// hears of it once, and the program goes on as without the file.
void ShowRefusedFile(const SysUtils::EFileRefused& Refusal, TUserMessages* Messages, const TLifeToken::TGuard& Alive) {
    const AnsiString why =
        Refusal.Reason == SysUtils::EFileRefused::frNotRegular
            ? AnsiString("ist keine gewöhnliche Datei (sondern etwa eine benannte Pipe, ein Gerät oder ein Ordner)")
            : "ist größer als " + SysUtils::IntToStr(static_cast<int>(Refusal.MaxBytes >> 20)) + " MB";
    const AnsiString Text = "Die Datei \"" + Refusal.FileName + "\" " + why +
                            " und wird nicht gelesen; das Programm arbeitet ohne sie weiter.";
    auto tell = [Text, Messages, Alive] {
        if (!Alive.Expired()) Messages->Tell(Text);
        else Dialogs::ShowMessageWithoutWaiting(Text);
    };
    if (Classes::IsMainThread()) tell();
    else Classes::QueueOnMainThread(tell);
}
} // namespace

TUserMessages::TUserMessages(std::function<void(const AnsiString&)> WriteDebugLog) : log_(std::move(WriteDebugLog)) {
    // While the messages are there, the files' problems come here; after, straight to the user.
    TRegistry::SetProblemHandler(
        [this, alive = life_.Guard()](const TRegistryProblem& Problem) { ShowSettingsProblem(Problem, this, alive); });
    PendingWrites::SetNotStoredHandler(
        [this, log = log_, alive = life_.Guard()](const PendingWrites::TNotStored& NotStored) {
            ShowNotStored(NotStored, this, log, alive);
        });
    SysUtils::SetRefusedFileHandler([this, alive = life_.Guard()](const SysUtils::EFileRefused& Refusal) {
        ShowRefusedFile(Refusal, this, alive);
    });
}

void TUserMessages::Tell(const AnsiString& Text, const AnsiString& Subject) {
    if (open_ && Text == openText_) return;
    for (Waiting& waiting : waiting_) {
        if (waiting.text == Text) return;
        if (!Subject.empty() && waiting.subject == Subject) {
            waiting.text = Text;
            return;
        }
    }
    waiting_.push_back({Subject, Text});
    ShowNext();
}

void TUserMessages::Hold() {
    hold_ = true;
    heldTicks_ = 0;
}

void TUserMessages::Release() {
    hold_ = false;
    ShowNext();
}

void TUserMessages::Tick() {
    if (hold_ && ++heldTicks_ > 6) Release();
}

void TUserMessages::ShowNext() {
    if (hold_ || open_ || waiting_.empty()) return;
    const Waiting next = waiting_.front();
    waiting_.pop_front();
    open_ = true;
    openText_ = next.text;
    try {
        Dialogs::ShowMessageWithoutWaiting(next.text, [this, alive = life_.Guard()] {
            // The next one comes once this one has quite gone, outside its close.
            Classes::QueueOnMainThread([this, alive] {
                if (alive.Expired()) return;
                open_ = false;
                openText_.clear();
                ShowNext();
            });
        });
    } catch (...) {
        // A message that could not be shown stays first in line for the next Tell or tick: an open
        // flag left set would keep every later message back for good.
        open_ = false;
        openText_.clear();
        waiting_.push_front(next);
        throw;
    }
}
