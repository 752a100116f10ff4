/*
 * Plays one mono 16-bit PCM buffer through the player and reports its end through the finished
 * callback, which the player's completion or a single-shot timer triggers. Start stops any earlier
 * speech first. Finish acts only while playing_ is set, so the callback fires at most once per
 * Start, and the destructor stops without calling it. The device flag is shared by every instance.
 */
#include "SpeechOutput.h"

#include <atomic>

namespace Agent::Detail {
namespace {
std::atomic<bool> deviceAllowed{true};
}

void SpeechOutput::SetDeviceAllowed(bool allowed) { deviceAllowed = allowed; }

SpeechOutput::SpeechOutput(std::function<void()> finished)
    : finished_(std::move(finished)), player_([this] { Finish(); }) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { Finish(); });
}

SpeechOutput::~SpeechOutput() { Stop(); }

void SpeechOutput::Start(const Pcm& pcm) {
    Stop();
    playing_ = true;
    const int duration = pcm.DurationMs();
    if (deviceAllowed && !pcm.samples.empty()) {
        MMSystem::WaveData wave;
        wave.Type = MMSystem::WaveData::SampleType::Int16;
        wave.Channels = 1;
        wave.SampleRate = pcm.sampleRate;
        wave.Samples.assign(reinterpret_cast<const char*>(pcm.samples.data()),
                            pcm.samples.size() * sizeof(std::int16_t));
        if (player_.Start(wave, false)) {
            // Should the device stall, the speech still ends a little after its time.
            timer_.start(duration + 1500);
            return;
        }
    }
    // Without the device, with empty samples or when the player fails to start, the timer alone
    // ends the speech after its duration.
    timer_.start(duration);
}

void SpeechOutput::Stop() {
    timer_.stop();
    player_.Stop();
    playing_ = false;
}

void SpeechOutput::Finish() {
    if (!playing_) return;
    Stop();
    if (finished_) finished_();
}

} // namespace Agent::Detail
