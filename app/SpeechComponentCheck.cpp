/*
 * Finds the first piece of the speech setup that is not installed, checking the character server,
 * the speech library, the voices and the characters in that fixed order. FirstMissing stops at the
 * first check that fails, so a later check only runs once every earlier piece was found. The last
 * three checks ask a probe from TSpeechProbes when one is set and the platform otherwise. Tell
 * maps a piece to its explanation dialog, and Run chains the two steps.
 */
#include "SpeechComponentCheck.h"

#include <memory>

#include "AgentServer.h"
#include "DirectSS.h"
#include "FehlerMeldungAGENT.h"
#include "FehlerMeldungAGENTS.h"
#include "FehlerMeldungSAPI.h"
#include "FehlerMeldungTTS.h"
#include "SysUtils.h"

// No probe stands in for this check: it always asks the platform for a server.
bool TSpeechComponentCheck::IsAgentServerInstalled() { return Agent::CreateAgentServer() != nullptr; }

bool TSpeechComponentCheck::IsSapiInstalled() {
    return probes_.SpeechLibrary ? probes_.SpeechLibrary() : Agent::SpeechLibraryAvailable();
}

bool TSpeechComponentCheck::IsTtsEngineInstalled() {
    if (probes_.VoiceCount) return probes_.VoiceCount() > 0;
    // The voice list is made only to count its modes, and it is freed when the check returns.
    std::unique_ptr<TDirectSS> voices = std::make_unique<TDirectSS>(mainWindow_);
    return voices->ModeCount() > 0;
}

// Only a package the server can load is a character: a Windows character file or a broken package
// would pass the check and then fail to load at every request.
bool TSpeechComponentCheck::AreAgentCharactersInstalled() {
    TStringList found;
    const AnsiString folder = SysUtils::IncludeTrailingPathDelimiter(Agent::CharactersFolder());
    FehlerMeldung::GetFileList(folder, "*.acp", &found, false);
    for (int i = 0; i < found.Count(); ++i) {
        const AnsiString path = folder + found.Strings(i);
        // The first package that loads ends the search; an empty folder, or one where none loads,
        // answers false.
        if (probes_.Character ? probes_.Character(path) : Agent::CanLoadCharacter(path)) return true;
    }
    return false;
}

TSpeechPiece TSpeechComponentCheck::FirstMissing() {
    if (!IsAgentServerInstalled()) return TSpeechPiece::AgentServer;
    if (!IsSapiInstalled()) return TSpeechPiece::Sapi;
    if (!IsTtsEngineInstalled()) return TSpeechPiece::Tts;
    if (!AreAgentCharactersInstalled()) return TSpeechPiece::Characters;
    return TSpeechPiece::None;
}

void TSpeechComponentCheck::Tell(TSpeechPiece Piece) {
    std::unique_ptr<TFehlerMeldung> dialog;
    switch (Piece) {
    // None leaves dialog unset and shows nothing.
    case TSpeechPiece::None: return;
    case TSpeechPiece::AgentServer: dialog = std::make_unique<TFehlerMeldungAGENT>(nullptr); break;
    case TSpeechPiece::Sapi: dialog = std::make_unique<TFehlerMeldungSAPI>(nullptr); break;
    case TSpeechPiece::Tts: dialog = std::make_unique<TFehlerMeldungTTS>(nullptr); break;
    case TSpeechPiece::Characters: dialog = std::make_unique<TFehlerMeldungAGENTS>(nullptr); break;
    }
    dialog->ShowModal();
}

bool TSpeechComponentCheck::Run() {
    const TSpeechPiece missing = FirstMissing();
    Tell(missing);
    return missing == TSpeechPiece::None;
}
