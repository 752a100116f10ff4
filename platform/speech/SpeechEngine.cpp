/*
 * Runs every espeak-ng call on one worker thread, which takes closures in order from a queue
 * guarded by a mutex. Start posts a closure and returns; Call posts one and blocks the caller on a
 * promise for its result. The library is set up lazily, at most once, by the first task that needs
 * it, and shut down when the worker leaves its loop. In synchronous mode espeak_Synth hands its
 * samples to Collect, which appends them to the job passed as user data and can stop synthesis
 * once the job is cancelled. Destroying the singleton engine lets every queued task run before the
 * thread joins.
 */
#include "SpeechEngine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <thread>

#include "SysUtils.h"
#include "VoiceNames.h"

namespace Agent::Detail {

struct SpeechEngine::Worker {
    // Guards tasks and stopping, the only state shared between threads.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread thread;
    // Touched only on the worker thread.
    bool triedInit = false;
    int sampleRate = 0;
    std::vector<Voice> voices;

    // mutex, wake, tasks and stopping are declared before thread, so they exist when Run starts.
    Worker() : thread([this] { Run(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void Post(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back(std::move(task));
        }
        wake.notify_all();
    }

    // Must not be called from a task on the worker: the worker would then wait on itself. The
    // promise sits in a shared_ptr because std::function needs a copyable closure and std::promise
    // is move-only.
    template <typename T>
    T Call(std::function<T()> f) {
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> result = promise->get_future();
        Post([promise, f] { promise->set_value(f()); });
        return result.get();
    }

    void Run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                // Breaks only once stopping is set and the queue is empty, so every posted task
                // runs.
                if (tasks.empty()) break;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
        // Shut down only after a successful start-up.
        if (sampleRate > 0) espeak_Terminate();
    }

    static int Collect(short* wav, int count, espeak_EVENT* events) {
        // user_data is the job given to espeak_Synth in Synthesize.
        auto* job = events ? static_cast<SpeechJob*>(events->user_data) : nullptr;
        if (!job) return 0;
        if (wav && count > 0) job->pcm.samples.insert(job->pcm.samples.end(), wav, wav + count);
        // A nonzero return tells espeak-ng to stop synthesising this text.
        return job->cancelled.load() ? 1 : 0;
    }

    bool Init() {
        if (!triedInit) {
            triedInit = true;
            // What espeak_Initialize does, but a missing voice data folder is reported instead of
            // ending the process.
            espeak_ng_InitializePath(nullptr);
            espeak_ng_ERROR_CONTEXT context = nullptr;
            const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
            espeak_ng_ClearErrorContext(&context);
            if (status != ENS_OK || espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
                return false;
            // A rate of 0 or less counts as failure and leaves sampleRate 0, which Init reports
            // from then on.
            sampleRate = espeak_ng_GetSampleRate();
            if (sampleRate <= 0) {
                sampleRate = 0;
                return false;
            }
            espeak_SetSynthCallback(&Worker::Collect);
            const espeak_VOICE** list = espeak_ListVoices(nullptr);
            for (int i = 0; list && list[i]; ++i) {
                const espeak_VOICE* v = list[i];
                // languages: a priority byte, then a language code, repeated; the first is the voice's own.
                if (!v->languages || !v->languages[0] || !v->name) continue;
                // Skips the priority byte, leaving the first language code.
                const std::string id = v->languages + 1;
                if (id.empty()) continue;
                Voice voice{GermanVoiceName(id, v->name), id};
                const bool known =
                    std::any_of(voices.begin(), voices.end(), [&](const Voice& o) { return o.id == voice.id; });
                // The first voice listed for each language code wins.
                if (!known) voices.push_back(voice);
            }
            // The program speaks German: its voice comes first, the others follow in German order.
            std::sort(voices.begin(), voices.end(), [](const Voice& a, const Voice& b) {
                // "de" before everything else; ties are broken by name, then by code.
                if ((a.id == "de") != (b.id == "de")) return a.id == "de";
                if (const int c = SysUtils::AnsiCompareText(a.name, b.name)) return c < 0;
                return a.id < b.id;
            });
        }
        return sampleRate > 0;
    }

    void Synthesize(SpeechJob& job) {
        // Clears the samples so that no old ones remain.
        job.pcm.samples.clear();
        if (!Init()) {
            job.failed = true;
            return;
        }
        job.pcm.sampleRate = sampleRate;
        // First by voice name, then by language code given in an otherwise zeroed voice
        // description.
        if (espeak_SetVoiceByName(job.voice.c_str()) != EE_OK) {
            espeak_VOICE wanted;
            std::memset(&wanted, 0, sizeof wanted);
            wanted.languages = job.voice.c_str();
            if (espeak_SetVoiceByProperties(&wanted) != EE_OK) {
                job.failed = true;
                return;
            }
        }
        // Rate is held in espeak-ng's range, volume in 0–200.
        espeak_SetParameter(espeakRATE, std::clamp(job.rate, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
        espeak_SetParameter(espeakVOLUME, std::clamp(job.volume, 0, 200), 0);
        const espeak_ERROR e =
            espeak_Synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &job);
        job.failed = e != EE_OK;
    }
};

SpeechEngine::SpeechEngine() : worker_(std::make_unique<Worker>()) {}
SpeechEngine::~SpeechEngine() = default;

SpeechEngine& SpeechEngine::Instance() {
    static SpeechEngine engine;
    return engine;
}

bool SpeechEngine::Available() {
    Worker* w = worker_.get();
    // Blocks until the worker has tried to start up.
    return w->Call<bool>([w] { return w->Init(); });
}

std::vector<Voice> SpeechEngine::Voices() {
    Worker* w = worker_.get();
    return w->Call<std::vector<Voice>>([w] {
        w->Init();
        // Returned by value, so the caller never touches the worker's vector.
        return w->voices;
    });
}

bool SpeechEngine::HasVoice(const std::string& id) {
    // Copies the whole voice list on each call.
    for (const Voice& v : Voices())
        if (v.id == id) return true;
    return false;
}

void SpeechEngine::Start(const std::shared_ptr<SpeechJob>& job) {
    Worker* w = worker_.get();
    // The captured shared_ptr keeps the job alive even if the caller drops it.
    w->Post([w, job] {
        // A text that cannot be synthesised (no memory for a long one) fails alone; its waiter is
        // told it is done, and the voice's thread goes on.
        try {
            // A job cancelled before its turn is skipped.
            if (!job->cancelled.load()) w->Synthesize(*job);
        } catch (...) {
            job->failed = true;
        }
        // Set in every case, after pcm and failed are written; the atomic store lets a poller that
        // sees done read them.
        job->done.store(true);
    });
}

Pcm SpeechEngine::Synthesize(const std::string& text, const std::string& voice, int rate, int volume) {
    auto job = std::make_shared<SpeechJob>();
    job->text = text;
    job->voice = voice;
    job->rate = rate;
    job->volume = volume;
    Worker* w = worker_.get();
    // Waits behind any jobs queued by Start. A failure shows in the returned samples alone, since
    // job->failed is not returned.
    w->Call<bool>([w, job] {
        w->Synthesize(*job);
        job->done.store(true);
        return true;
    });
    return job->pcm;
}

} // namespace Agent::Detail
