/*
 * Plays one block of samples through the default audio output with Qt Multimedia, once or looped,
 * and reports the end through the Finished callback. Start builds the format from the wave, feeds
 * the samples from an in-memory QBuffer to a QAudioSink and records any failure in failure_. The
 * sink's stateChanged signal drives StateChanged, which either restarts a loop or tears everything
 * down through Stop and then calls Finished.
 */
#include "SamplePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <atomic>

namespace Vcl::Detail {

namespace {
std::atomic<bool> noOutputForTests{false};
}

QAudioDevice OutputDevice() {
    // A null device makes Start fail with NoOutput, the same as on a machine without output.
    if (noOutputForTests) return {};
    return QMediaDevices::defaultAudioOutput();
}

void SetNoOutputForTests(bool NoOutput) { noOutputForTests = NoOutput; }

SamplePlayer::SamplePlayer(std::function<void()> Finished) : finished_(std::move(Finished)) {}

// Playback is cut off without calling Finished.
SamplePlayer::~SamplePlayer() { Stop(); }

bool SamplePlayer::Start(const MMSystem::WaveData& Wave, bool Loop) {
    // Any current sound is cut off and its sink and buffer are freed first; Finished is not called
    // for it.
    Stop();
    failure_ = Failure::None;
    const QAudioDevice device = OutputDevice();
    if (device.isNull()) {
        failure_ = Failure::NoOutput;
        return false;
    }
    QAudioFormat format;
    format.setChannelCount(Wave.Channels);
    format.setSampleRate(Wave.SampleRate);
    using T = MMSystem::WaveData::SampleType;
    format.setSampleFormat(Wave.Type == T::UInt8   ? QAudioFormat::UInt8
                           : Wave.Type == T::Int16 ? QAudioFormat::Int16
                           : Wave.Type == T::Int32 ? QAudioFormat::Int32
                                                   : QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        failure_ = Failure::Format;
        return false;
    }
    buffer_ = new QBuffer;
    buffer_->setData(Wave.Samples.data(), static_cast<int>(Wave.Samples.size()));
    buffer_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format);
    loop_ = Loop;
    // Connected against context_, so that Stop can cut exactly this link with
    // disconnect(&context_).
    QObject::connect(sink_, &QAudioSink::stateChanged, &context_, [this](QAudio::State state) { StateChanged(state); });
    // The sink may report a state change before start returns. StateChanged ignores such reports,
    // and the error check below reports them as OutputFailed.
    starting_ = true;
    sink_->start(buffer_);
    starting_ = false;
    if (sink_->error() != QAudio::NoError) {
        Stop();
        failure_ = Failure::OutputFailed;
        return false;
    }
    return true;
}

void SamplePlayer::StateChanged(int state) {
    // A failure while starting is Start's to answer.
    if (!sink_ || starting_) return;
    if (state == QAudio::IdleState) {
        // The end of the samples: start over when looping.
        if (loop_) {
            buffer_->seek(0);
            sink_->start(buffer_);
            return;
        }
    } else if (state != QAudio::StoppedState || sink_->error() == QAudio::NoError) {
        return;
    }
    // While the sink is still delivering its signal, Stop passes the sink and buffer to
    // deleteLater instead of deleting them.
    ++inSignal_;
    Stop();
    --inSignal_;
    // Last: the owner may start the next sound here, or go.
    if (finished_) finished_();
}

void SamplePlayer::Stop() {
    if (sink_) {
        // sink_ is cleared and disconnected before stop(), so any state change that stop() emits
        // does not reach StateChanged.
        QAudioSink* sink = sink_;
        sink_ = nullptr;
        sink->disconnect(&context_);
        sink->stop();
        if (inSignal_) sink->deleteLater();
        else delete sink;
    }
    if (buffer_) {
        if (inSignal_) buffer_->deleteLater();
        else delete buffer_;
        buffer_ = nullptr;
    }
    loop_ = false;
}

bool SamplePlayer::Playing() const {
    if (!sink_) return false;
    const QAudio::State state = sink_->state();
    // An idle looping sink still counts as playing, because StateChanged rewinds it at once.
    return state == QAudio::ActiveState || state == QAudio::SuspendedState || (state == QAudio::IdleState && loop_);
}

} // namespace Vcl::Detail
