/*
 * Provides the fixture and loop helpers that the speech tests share. EnsureApplication creates one
 * QApplication for the whole process. WithServer::SetUp then turns audio output off, copies the
 * shipped Figuren into a fresh TempDir, points the program folder there and registers a
 * RecordingSink with a new server. A test calls LoadShipped before it uses character, and it sees
 * events only while RunUntil or WaitIdle turn the loop. TearDown resets the shared random source
 * and releases character before server.
 */
#pragma once
// A character server in a temporary program folder with its own registry, the shipped character
// copied into its "Figuren", no audio device, and a sink that records what the server reports.
#include <QApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AgentServer.h"
#include "Character.h"
#include "Forms.h"
#include "SpeechOutput.h"
#include "SysUtils.h"
#include "TempDir.h"
#include "TestTime.h"

namespace speechtest {

// The QApplication is never deleted and its argc and argv are static, because Qt uses them for the
// application's whole life; Initialize runs on every call.
inline void EnsureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "platform_speech_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    Application->Initialize();
}

// Turns the event loop and sleeps 2 ms between checks of pred, giving up after timeoutMs; tests
// treat true as pred having held.
inline bool RunUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return testsupport::PollUntil(pred, timeoutMs, [] {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
}

// Runs the loop for a while.
inline void RunFor(int ms) {
    RunUntil([] { return false; }, ms);
}

// Turns each notification into a string of its id and values, such as visible flag and cause, so
// that tests compare whole sequences; idleStarts counts idle starts only.
class RecordingSink : public Agent::IAgentNotifySink {
public:
    void VisibleState(std::int32_t id, bool visible, std::int32_t cause) override {
        events.push_back("Visible " + std::to_string(id) + " " + (visible ? "1 " : "0 ") + std::to_string(cause));
    }
    void Idle(std::int32_t id, bool start) override {
        events.push_back(std::string("Idle ") + std::to_string(id) + (start ? " 1" : " 0"));
        if (start) ++idleStarts;
    }
    void DblClick(std::int32_t id, int x, int y) override {
        events.push_back("DblClick " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    std::vector<std::string> events;
    int idleStarts = 0;
};

class WithServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override {
        // With no device, speech still takes the time of its samples, as the speech tests check.
        Agent::Detail::SpeechOutput::SetDeviceAllowed(false);
        std::filesystem::create_directories(dir.path() / "Figuren");
        for (const auto& entry : std::filesystem::directory_iterator(ZB_SHIPPED_FIGUREN))
            std::filesystem::copy_file(entry.path(), dir.path() / "Figuren" / entry.path().filename());
        // The program folder is set before the server is created.
        SysUtils::SetProgramFolder(dir.str());
        server = Agent::CreateAgentServer();
        ASSERT_TRUE(server);
        sink = std::make_shared<RecordingSink>();
        ASSERT_EQ(server->Register(sink, sinkId), Agent::S_OK);
    }

    void TearDown() override {
        // The random source is shared across tests, so it is reset here; character is released
        // before server.
        Agent::Detail::SetRandomSource(nullptr);
        character.reset();
        server.reset();
        SysUtils::SetProgramFolder("");
    }

    std::string ShippedPackage() const { return dir.file("Figuren/eulalia.acp"); }

    // Loads the shipped character; the test's character then is `character`.
    void LoadShipped() {
        std::int32_t req = 0;
        ASSERT_EQ(server->Load(ShippedPackage(), characterId, req), Agent::S_OK);
        std::shared_ptr<Agent::IAgentCharacterEx> c;
        ASSERT_EQ(server->GetCharacterEx(characterId, c), Agent::S_OK);
        character = std::dynamic_pointer_cast<Agent::Detail::Character>(c);
        ASSERT_TRUE(character);
    }

    // Waits for a new idle start counted from this call, not for the idle state itself.
    bool WaitIdle(int timeoutMs = 8000) {
        const int before = sink->idleStarts;
        return RunUntil([&] { return sink->idleStarts > before; }, timeoutMs);
    }

    testsupport::TempDir dir;
    // Members are initialized in order, and registry uses dir's path, so dir must stay declared
    // above it.
    testsupport::ScopedEnv registry{"ZORBELIN_REGISTRY", dir.file("registry")};
    std::shared_ptr<Agent::IAgentEx> server;
    std::shared_ptr<RecordingSink> sink;
    std::shared_ptr<Agent::Detail::Character> character;
    std::int32_t sinkId = -1;
    std::int32_t characterId = 0;
};

} // namespace speechtest
