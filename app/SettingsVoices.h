#pragma once
// The installed text-to-speech voices as the settings dialog lists them.
#include <functional>
#include <vector>

#include "SysUtils.h"

// One voice: its name as listed and the id the settings store.
struct TVoiceEntry {
    AnsiString Name;
    AnsiString ModeID;
};

namespace SettingsVoices {
// Where the voices come from; the dialog is handed one (tests hand their own).
using TVoiceSource = std::function<std::vector<TVoiceEntry>()>;
// The voices of Source; without one, those of the speech control (TDirectSS), numbered from 1 there
// and from 0 here.
std::vector<TVoiceEntry> InstalledVoices(const TVoiceSource& Source = {});
} // namespace SettingsVoices
