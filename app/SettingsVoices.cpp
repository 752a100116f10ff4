/*
 * Hands back the given source's voices unchanged; without one, lists every mode of a speech
 * control made only for this, whose modes count from 1.
 */
#include "SettingsVoices.h"

#include "DirectSS.h"

std::vector<TVoiceEntry> SettingsVoices::InstalledVoices(const TVoiceSource& Source) {
    if (Source) return Source();
    std::vector<TVoiceEntry> voices;
    TDirectSS speech(nullptr);
    for (int i = 1; i <= speech.ModeCount(); ++i) voices.push_back({speech.ModeName(i), speech.ModeID(i)});
    return voices;
}
