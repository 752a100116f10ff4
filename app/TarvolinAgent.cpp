/*
 * Forwards the agent calls to the speaking character, and each call does nothing, or answers false
 * or null, when there is no character. The chooser and property calls hold a TForcedCharacter on
 * AgentForceLoad for the rest of the call, so Load brings the character even while the user has it
 * switched off.
 */
#include "TarvolinAgent.h"

#include <optional>

#include "Dialogs.h"
#include "SpeakingCharacter.h"

bool TarvolinAgent::Start(bool Force, bool Show) {
    if (!character_) return false;
    // A forced load serves this call only; afterwards the user's switch decides again.
    std::optional<TForcedCharacter> forced;
    if (Force) forced.emplace(character_->AgentForceLoad);
    return character_->Load(Show);
}

std::shared_ptr<Agent::IAgentCharacterEx> TarvolinAgent::Character() const {
    // Null unless the character is both present and loaded.
    return character_ && character_->AgentLoaded ? character_->AgentCharacter : nullptr;
}

void TarvolinAgent::ResetIdle() {
    if (character_) character_->AgentIdleTicks = 0;
}

std::int32_t& TarvolinAgent::RequestId() {
    // The reference stays writable without a character: it then points at this object's own
    // counter.
    return character_ ? character_->AgentRequestId : requestIdWithoutCharacter_;
}

void TarvolinAgent::ShowDefaultCharacterProperties() {
    if (!character_) return;
    // The chooser and the output settings work while the character is switched off.
    const TForcedCharacter forced(character_->AgentForceLoad);
    character_->Load();
    if (character_->AgentLoaded && character_->AgentServer)
        character_->AgentServer->ShowDefaultCharacterProperties(0, 0, true);
}

void TarvolinAgent::ShowPropertySheet() {
    if (!character_) return;
    const TForcedCharacter forced(character_->AgentForceLoad);
    character_->Load();
    if (!character_->AgentLoaded) return;
    // A missing server or a negative answer from it leads to the same hint.
    if (!character_->AgentServer || character_->AgentServer->ShowOutputProperties() < 0)
        Dialogs::ShowMessage("Evtl. ist der MS-Agent bei Ihnen nicht installiert!");
}

void TarvolinAgent::Reload() {
    if (!character_) return;
    // A loaded character is saved and unloaded first, so Load starts from scratch.
    if (character_->AgentLoaded) character_->SaveAndUnload();
    character_->Load();
}
