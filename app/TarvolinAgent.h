#pragma once
// The program's speaking character as the settings dialog uses it: the main window's, handed to the
// dialog by the window that opens it; a dialog opened without one has no character to work with.
#include <cstdint>
#include <memory>

#include "AgentServer.h"

class TSpeakingCharacter;

class TarvolinAgent {
public:
    explicit TarvolinAgent(TSpeakingCharacter* Character = nullptr) : character_(Character) {}

    // Starts the character at (0, 0); Force loads it even when it is switched off (for this call only);
    // Show shows it. True when it runs.
    bool Start(bool Force, bool Show = true);
    // Unloads the character when it runs and starts it again, shown, so a new choice takes effect.
    void Reload();
    // The loaded character, or null.
    std::shared_ptr<Agent::IAgentCharacterEx> Character() const;
    // Counts as speech activity, so the idle character is not hidden meanwhile.
    void ResetIdle();
    // The character's id of its last request, which the next one overwrites.
    std::int32_t& RequestId();
    // The server's default-character chooser and its output settings, each after starting the character.
    void ShowDefaultCharacterProperties();
    void ShowPropertySheet();

private:
    TSpeakingCharacter* character_;
    // The request ids the dialog's own requests write without a character.
    std::int32_t requestIdWithoutCharacter_ = 0;
};
