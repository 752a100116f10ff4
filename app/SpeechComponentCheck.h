#pragma once
// The pieces the speaking character needs that are installed apart from the program: the character
// server, the speech library, at least one voice and at least one character. Before the first
// character is loaded they are checked in that order; the first missing one is explained in a small
// dialog with a link to where it can be had.
#include <functional>

#include "Classes.h"

// The pieces, in the order they are checked.
enum class TSpeechPiece { None, AgentServer, Sapi, Tts, Characters };

// What the checks ask of the desktop beside the character server; each one left empty asks the
// platform (a test sets its own on the character that runs the checks).
struct TSpeechProbes {
    std::function<bool()> SpeechLibrary;
    std::function<int()> VoiceCount;
    // Whether the package at Path counts as loadable.
    std::function<bool(const AnsiString& Path)> Character;
};

// The four checks; each answers true when the piece is there.
class TSpeechComponentCheck {
public:
    // MainWindow owns the temporary voice list of the voice check.
    explicit TSpeechComponentCheck(TComponent* MainWindow, TSpeechProbes Probes = {})
        : mainWindow_(MainWindow), probes_(std::move(Probes)) {}
    bool IsAgentServerInstalled();
    bool IsSapiInstalled();
    bool IsTtsEngineInstalled();
    bool AreAgentCharactersInstalled();
    // Runs the checks in order up to the first that fails; None when all passed.
    TSpeechPiece FirstMissing();
    // Shows the dialog that explains the missing Piece, modally.
    static void Tell(TSpeechPiece Piece);
    // Runs the checks in order; the first that fails shows its dialog modally. True when all passed.
    bool Run();

private:
    TComponent* mainWindow_;
    TSpeechProbes probes_;
};
