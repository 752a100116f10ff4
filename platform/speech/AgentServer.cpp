// The character server: loads character packages from the characters folder, hands out their
// characters and forwards their notifications to the registered sinks.
#include "AgentServer.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "AgentDialogs.h"
#include "Character.h"
#include "Registry.h"
#include "SpeechEngine.h"
#include "SysUtils.h"
#include "VclPrivate.h"

namespace Agent {
namespace Detail {

// Starts from the OutputSettings defaults and returns them unchanged when no server key is set or
// the key cannot be opened. Each value is read in its own try block, so one unreadable or wrongly
// typed value keeps its default without losing the others. Rate is clamped to 80..450 and volume
// to 0..100.
OutputSettings ReadOutputSettings() {
    OutputSettings s;
    const std::string key = ServerKey();
    TRegistry reg;
    if (key.empty() || !reg.OpenKeyReadOnly(key)) return s;
    try {
        if (reg.ValueExists("Sprechtempo")) s.rate = std::clamp(reg.ReadInteger("Sprechtempo"), 80, 450);
    } catch (...) {
    }
    try {
        if (reg.ValueExists("Lautstaerke")) s.volume = std::clamp(reg.ReadInteger("Lautstaerke"), 0, 100);
    } catch (...) {
    }
    try {
        if (reg.ValueExists("Sprechblase")) s.balloon = reg.ReadBool("Sprechblase");
    } catch (...) {
    }
    return s;
}

// Creates the key if needed and clamps with the same ranges as ReadOutputSettings, so a round trip
// never stores a value the reader would alter.
void WriteOutputSettings(const OutputSettings& s) {
    const std::string key = ServerKey();
    TRegistry reg;
    if (key.empty() || !reg.OpenKey(key, true)) return;
    reg.WriteInteger("Sprechtempo", std::clamp(s.rate, 80, 450));
    reg.WriteInteger("Lautstaerke", std::clamp(s.volume, 0, 100));
    reg.WriteBool("Sprechblase", s.balloon);
}

// Scans only the top level of the characters folder for regular files ending in .acp, in any
// letter case. An error while opening or stepping through the folder ends the scan with whatever
// was found so far. Sorting keeps the first entry, which serves as the fallback default, stable.
std::vector<std::string> CharacterPackages() {
    std::vector<std::string> files;
    std::error_code ec;
    const std::filesystem::path folder(CharactersFolder());
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        if (SysUtils::LowerCase(it->path().extension().string()) == ".acp") files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The stored path is used only while the file still exists. Otherwise the result is the
// alphabetically first package, or an empty string when there is none.
std::string DefaultCharacterPath() {
    std::string chosen;
    try {
        const std::string key = ServerKey();
        TRegistry reg;
        if (!key.empty() && reg.OpenKeyReadOnly(key)) chosen = reg.ReadString("Standardfigur");
    } catch (...) {
        chosen.clear();
    }
    if (!chosen.empty() && SysUtils::FileExists(chosen)) return chosen;
    const std::vector<std::string> packages = CharacterPackages();
    return packages.empty() ? std::string() : packages.front();
}

void SetDefaultCharacterPath(const std::string& path) {
    const std::string key = ServerKey();
    TRegistry reg;
    if (!key.empty() && reg.OpenKey(key, true)) reg.WriteString("Standardfigur", path);
}

namespace {

// Each Server::Load call replaces this with the error text from that load; LastCharacterLoadError
// reads it.
std::string& LoadError() {
    static std::string error;
    return error;
}

// Owns the loaded characters by id and gives all of them one notifier, so they share its
// request-id counter and its sinks.
class Server : public IAgentEx {
public:
    // Unloads every character, hiding its windows, even when callers still hold shared pointers
    // obtained from GetCharacterEx.
    ~Server() override {
        for (auto& entry : characters_) entry.second->Unload();
    }

    // An empty key loads the default package. Ids start at 1 and only grow, so an unloaded id is
    // never handed out again. The request id comes from the same counter that numbers queued
    // requests.
    HRESULT Load(const std::string& key, std::int32_t& characterId, std::int32_t& requestId) override {
        const std::string path = key.empty() ? DefaultCharacterPath() : key;
        std::string error;
        std::unique_ptr<CharacterPackage> package = CharacterPackage::Load(path, error);
        LoadError() = error;
        if (!package) return E_FAIL;
        const std::int32_t id = ++lastCharacterId_;
        characters_[id] = std::make_shared<Character>(id, std::move(package), notifier_);
        characterId = id;
        requestId = notifier_->NextRequestId();
        return S_OK;
    }

    HRESULT Unload(std::int32_t characterId) override {
        auto it = characters_.find(characterId);
        if (it == characters_.end()) return E_INVALIDARG;
        // Callers may still hold the character; after Unload, its HRESULT methods return E_FAIL.
        it->second->Unload();
        characters_.erase(it);
        return S_OK;
    }

    HRESULT GetCharacterEx(std::int32_t characterId, std::shared_ptr<IAgentCharacterEx>& character) override {
        auto it = characters_.find(characterId);
        if (it == characters_.end()) return E_INVALIDARG;
        character = it->second;
        return S_OK;
    }

    HRESULT Register(std::shared_ptr<IAgentNotifySink> sink, std::int32_t& sinkId) override {
        if (!sink) return E_INVALIDARG;
        sinkId = notifier_->Register(std::move(sink));
        return S_OK;
    }

    // An id that is not registered gives E_INVALIDARG.
    HRESULT Unregister(std::int32_t sinkId) override { return notifier_->Unregister(sinkId) ? S_OK : E_INVALIDARG; }

    HRESULT ShowDefaultCharacterProperties(int x, int y, bool useDefaultPosition) override {
        RunCharacterChooser(x, y, useDefaultPosition);
        return S_OK;
    }

    HRESULT ShowOutputProperties() override {
        RunOutputDialog();
        return S_OK;
    }

private:
    std::shared_ptr<Notifier> notifier_ = std::make_shared<Notifier>();
    std::map<std::int32_t, std::shared_ptr<Character>> characters_;
    std::int32_t lastCharacterId_ = 0;
};

// Empty until SetAgentServerFactory installs a factory.
AgentServerFactory& Factory() {
    static AgentServerFactory factory;
    return factory;
}

} // namespace
} // namespace Detail

std::shared_ptr<IAgentEx> CreateAgentServer() {
    // An installed factory replaces the built-in server entirely, including the window-system
    // check below. That check needs a QApplication, because qobject_cast fails for a plain
    // QCoreApplication.
    if (Detail::Factory()) return Detail::Factory()();
    // The character is a window: without a window system there is no server.
    if (!Vcl::Detail::EnsureQtApp() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_shared<Detail::Server>();
}

// Returns the previous factory so a caller can restore it; installing an empty one brings back the
// built-in server.
AgentServerFactory SetAgentServerFactory(AgentServerFactory factory) {
    AgentServerFactory old = std::move(Detail::Factory());
    Detail::Factory() = std::move(factory);
    return old;
}

namespace {
// Named once at start; read by whichever thread reads the settings.
std::mutex serverKeyLock;
std::string& ServerKeyText() {
    static std::string key;
    return key;
}
} // namespace

// The lock guards both the write here and the copy ServerKey returns. An empty key makes every
// registry helper in this file skip reading and writing.
void SetServerKey(const std::string& key) {
    std::lock_guard<std::mutex> guard(serverKeyLock);
    ServerKeyText() = key;
}

std::string ServerKey() {
    std::lock_guard<std::mutex> guard(serverKeyLock);
    return ServerKeyText();
}

// ProgramFolder's text is joined without a separator, so it must already end with one.
std::string CharactersFolder() { return SysUtils::ProgramFolder() + "Figuren"; }

// Loads the package fully and then discards it; unlike Server::Load, it leaves
// LastCharacterLoadError unchanged.
bool CanLoadCharacter(const std::string& path) {
    std::string error;
    return Detail::CharacterPackage::Load(path, error) != nullptr;
}

std::string LastCharacterLoadError() { return Detail::LoadError(); }

bool SpeechLibraryAvailable() { return Detail::SpeechEngine::Instance().Available(); }

} // namespace Agent
