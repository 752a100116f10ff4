// Speech through espeak-ng: voices, synthesis, and speech that takes its time without a device.
#include <QElapsedTimer>

#include "CharacterWindow.h"
#include "DirectSS.h"
#include "SpeechEngine.h"
#include "SpeechTestSupport.h"

using namespace speechtest;
using Agent::Detail::SpeechEngine;

namespace {
class Speech : public WithServer {};
} // namespace

TEST(Voices, ListHasGermanAndCountsFromOne) {
    ASSERT_TRUE(Agent::SpeechLibraryAvailable());
    TDirectSS ss(nullptr);
    // Mode numbers run from 1 to ModeCount; 0 and n + 1 lie outside that range and give empty
    // strings.
    const int n = ss.ModeCount();
    ASSERT_GT(n, 0);
    bool german = false;
    for (int i = 1; i <= n; ++i) {
        EXPECT_FALSE(ss.ModeName(i).empty()) << i;
        EXPECT_FALSE(ss.ModeID(i).empty()) << i;
        if (ss.ModeID(i) == "de") german = true;
    }
    EXPECT_TRUE(german);
    EXPECT_EQ(ss.ModeID(0), "");
    EXPECT_EQ(ss.ModeName(n + 1), "");
    // A second TDirectSS lists the voices in the same order.
    TDirectSS again(nullptr);
    EXPECT_EQ(again.ModeID(1), ss.ModeID(1)) << "a stable order";
    EXPECT_EQ(again.ModeID(n), ss.ModeID(n));
}

TEST(Voices, GermanSentenceGivesSamplesOfASensibleLength) {
    // Synthesize returns raw samples with their rate; this short sentence must last between 0.8
    // and 6 seconds.
    const Agent::Detail::Pcm pcm = SpeechEngine::Instance().Synthesize("Guten Morgen, heute ist Montag.", "de");
    ASSERT_FALSE(pcm.samples.empty());
    EXPECT_GT(pcm.sampleRate, 8000);
    EXPECT_GT(pcm.DurationMs(), 800);
    EXPECT_LT(pcm.DurationMs(), 6000);
    const auto loudest = std::max_element(pcm.samples.begin(), pcm.samples.end());
    EXPECT_GT(*loudest, 1000) << "not silence";
    // Faster speech is shorter.
    const Agent::Detail::Pcm fast = SpeechEngine::Instance().Synthesize("Guten Morgen, heute ist Montag.", "de", 400);
    EXPECT_LT(fast.DurationMs(), pcm.DurationMs());
    // An unknown voice id gives no samples rather than an error status.
    EXPECT_TRUE(SpeechEngine::Instance().Synthesize("Hallo", "xx-nichts").samples.empty());
}

TEST_F(Speech, VoiceSelection) {
    LoadShipped();
    EXPECT_EQ(character->VoiceId(), "de");
    // Mode ids come in braces, and the voice id is the text inside them; empty braces are refused.
    EXPECT_EQ(character->SetTTSModeID("{en-gb}"), Agent::S_OK);
    EXPECT_EQ(character->VoiceId(), "en-gb");
    EXPECT_LT(character->SetTTSModeID("{keine-stimme}"), 0);
    EXPECT_LT(character->SetTTSModeID("{}"), 0);
    EXPECT_EQ(character->VoiceId(), "en-gb") << "a failed choice keeps the voice";
    // SetLanguageID takes a language number: 7 gives de, 0x0c gives a fr- voice, and 0x3ff gives
    // none.
    EXPECT_EQ(character->SetLanguageID(7), Agent::S_OK);
    EXPECT_EQ(character->VoiceId(), "de");
    EXPECT_EQ(character->SetLanguageID(0x0c), Agent::S_OK) << "French has regional voices only";
    EXPECT_EQ(character->VoiceId().substr(0, 3), "fr-");
    EXPECT_LT(character->SetLanguageID(0x3ff), 0);
}

TEST_F(Speech, SpeechEndsAfterItsDurationWithoutADevice) {
    LoadShipped();
    std::int32_t req = 0;
    character->Show(true, req);
    ASSERT_TRUE(WaitIdle());
    QElapsedTimer clock;
    clock.start();
    character->Speak("Sie haben heute Termine.", "", req);
    bool mouthMoved = false, balloon = false;
    const int before = sink->idleStarts;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (character->Balloon()->isVisible() && character->Balloon()->Text() == "Sie haben heute Termine.")
                balloon = true;
            if (character->Window()->Mouth().rfind("schnabel_", 0) == 0) mouthMoved = true;
            // Within one loop, the predicate records whether the balloon showed the text and
            // whether a mouth picture appeared.
            return sink->idleStarts > before;
        },
        10000));
    EXPECT_TRUE(balloon);
    EXPECT_TRUE(mouthMoved) << "the beak moves while she speaks";
    EXPECT_EQ(character->Window()->Mouth(), "") << "and closes after";
    // LastSpeechMs is the length of the synthesized sound; with no device, the request must still
    // last at least that long.
    EXPECT_GT(character->LastSpeechMs(), 500);
    EXPECT_GE(clock.elapsed(), character->LastSpeechMs()) << "the request lasts as long as the speech";
    EXPECT_FALSE(character->Balloon()->Thought());
}

TEST_F(Speech, BalloonCanBeSwitchedOff) {
    // The third setting, false, switches the balloon off; it is written before the character is
    // loaded.
    Agent::Detail::WriteOutputSettings({175, 100, false});
    LoadShipped();
    std::int32_t req = 0;
    character->Show(true, req);
    character->Speak("Hallo", "", req);
    bool balloon = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            balloon = balloon || character->Balloon()->isVisible();
            return sink->idleStarts > 0;
        },
        8000));
    EXPECT_FALSE(balloon);
    EXPECT_GT(character->LastSpeechMs(), 0) << "but the voice speaks";
}

// What was said to its end is heard, in order; speech cut short and the balloon alone are not.
TEST_F(Speech, EachTextSaidToItsEndIsHeardInOrder) {
    LoadShipped();
    std::vector<std::string> heard;
    // OnSpoken is called for each text heard to its end; the thought in between never triggers it.
    character->OnSpoken = [&](const std::string& text) { heard.push_back(text); };
    std::int32_t req = 0;
    character->Show(true, req);
    character->Speak("Eins", "", req);
    character->Think("Gedacht", req);
    character->Speak("Zwei", "", req);
    ASSERT_TRUE(WaitIdle(20000));
    EXPECT_EQ(heard, (std::vector<std::string>{"Eins", "Zwei"}));

    const std::string cut = "Drei ist ein ziemlich langer Satz, der nicht zu Ende gesagt wird.";
    character->Speak(cut, "", req);
    // Being said: synthesized, its sound running.
    ASSERT_TRUE(RunUntil([&] { return character->LastSpokenText() == cut && character->LastSpeechMs() > 0; }, 10000));
    character->StopAll(Agent::STOP_TYPE_ALL);
    ASSERT_TRUE(WaitIdle(20000));
    // Still two: the sentence that was cut off is not reported.
    EXPECT_EQ(heard.size(), 2u);
    // Cleared because the lambda refers to heard, a local of this test.
    character->OnSpoken = nullptr;
}
