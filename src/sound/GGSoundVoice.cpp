// How an instance is heard: a source from the fixed pool playing a shared
// buffer, or a queue of buffers fed by the engine's thread for a streamed
// sample; an instance without a source keeps time silently. The gain of a
// voice is the instance volume x the event volume x its volume parameters
// x the volumes of its bus and every bus above x the VCAs over those buses.
#include "core/GGReadStream.h"
#include "sound/GGSoundState.h"

#include <algorithm>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;
// The thread sleeps at most this long between passes. The wait's predicate only checks quit, so a
// notify without quit does not shorten it. Streamed buffers are therefore refilled at this
// cadence, while elapsed time comes from the steady clock rather than from this value.
constexpr auto kThreadTick = std::chrono::milliseconds(5);

float parameterFactor(const GGSoundInstance& instance, GGParameterTarget target)
{
    float factor = 1;
    const std::vector<GGBankParameter>& parameters = instance.description->event->parameters;
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].target == target)
            factor *= instance.parameters[i];
    }
    return factor;
}

// Takes the first free source in the pool. The result is -1 when every source is used, and the
// instance then keeps time silently for its whole run.
int takeSource(GGSoundSystem::State& state)
{
    for (size_t i = 0; i < state.sources.size(); ++i) {
        if (!state.sourceUsed[i]) {
            state.sourceUsed[i] = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The source is stopped and its buffer detached before the stream buffers are deleted, because
// OpenAL refuses to delete buffers still attached to a source. A nonzero first stream buffer marks
// buffers made by priming. A sourceless instance returns at once.
void releaseSource(GGSoundSystem::State& state, GGSoundInstance& instance)
{
    if (instance.source < 0)
        return;
    const ALuint source = state.sources[static_cast<size_t>(instance.source)];
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    state.sourceUsed[static_cast<size_t>(instance.source)] = false;
    instance.source = -1;
    if (instance.streamBuffers[0]) {
        alDeleteBuffers(kStreamBufferCount, instance.streamBuffers);
        std::fill(std::begin(instance.streamBuffers), std::end(instance.streamBuffers), 0);
    }
}

// A bank without a stream name keeps its bytes in memory, so the sample decodes from its offset
// and size within them. Otherwise the bank file is opened again for each streaming instance. On
// failure, message holds the reason and the result is null.
std::unique_ptr<GGVorbisStream> openSampleStream(const GGSoundBankInfo& bank, const GGBankSample& sample,
                                                 std::string& message)
{
    if (bank.streamName.empty())
        return GGVorbisStream::openMemory(std::span(bank.bytes).subspan(sample.offset, sample.size), message);
    GGStreamOpening opening = openStream(bank.streamName.c_str());
    if (!opening.stream) {
        message = "cannot open " + bank.streamName;
        return nullptr;
    }
    return GGVorbisStream::openFile(std::move(opening.stream), sample.offset, sample.size, message);
}

// Streams are opened and decoded without the lock, so the caller's thread
// never waits on a file read or the decoder: the thread takes the stream
// out of its instance (which marks it busy), works on it alone, and gives
// it back under the lock only when the instance still plays the same run.
struct StreamWork {
    // Slot and generation name the instance the work came from; the check in applyStreamWork also
    // relies on streamBusy.
    uint32_t slot = 0;
    uint32_t generation = 0;
    const GGSoundBankInfo* bank = nullptr;
    uint32_t sample = 0;
    bool looping = false;
    // Priming opens the stream and fills every stream buffer; later passes refill only the buffers
    // the source has processed.
    bool priming = false;
    std::unique_ptr<GGVorbisStream> stream;
    // Refills: the buffers the source has finished with, to fill again.
    std::vector<ALuint> buffers;
    // Decoded 16-bit samples, one piece for each buffer to fill, at most as many as are wanted.
    std::vector<std::vector<int16_t>> pieces;
    // Set when the decoder gives nothing more, after a looping stream's rewind has also failed.
    bool ended = false;
    double length = 0;
    std::string error;
};

// Runs under the lock. It picks sounding streamed instances that have no work out already. Priming
// needs no source, so a silent instance still opens its stream and learns its length. Setting
// streamBusy keeps the next pass from collecting the same instance twice.
void collectStreamWork(GGSoundSystem::State& state, std::vector<StreamWork>& work)
{
    for (size_t slot = 0; slot < state.instances.size(); ++slot) {
        GGSoundInstance& instance = state.instances[slot];
        const bool sounding =
            instance.state == GGPlaybackState::Playing || instance.state == GGPlaybackState::Stopping;
        if (!instance.used || !instance.streamed || instance.streamBusy || !sounding)
            continue;
        StreamWork item;
        item.slot = static_cast<uint32_t>(slot);
        item.generation = instance.generation;
        item.bank = instance.description->bank;
        item.sample = instance.sample;
        item.looping = instance.description->event->looping;
        item.priming = !instance.primed;
        if (!item.priming) {
            // A paused, sourceless or finished stream needs no refill; a finished stream lets its
            // last queued buffers drain.
            if (instance.source < 0 || instance.sourcePaused || instance.streamEnded)
                continue;
            const ALuint source = state.sources[static_cast<size_t>(instance.source)];
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            if (processed <= 0)
                continue;
            item.buffers.resize(static_cast<size_t>(processed));
            // Once unqueued, the buffers belong to the work item. If the run ends meanwhile,
            // releaseSource deletes them along with the rest of the instance's stream buffers.
            alSourceUnqueueBuffers(source, processed, item.buffers.data());
            item.stream = std::move(instance.stream);
        }
        instance.streamBusy = true;
        work.push_back(std::move(item));
    }
}

// Runs without the lock. Priming computes the length as frames over rate: 441000 frames at 44100
// Hz give 10 seconds. A refill decodes one piece per returned buffer.
void decodeStreamWork(StreamWork& item)
{
    if (item.priming) {
        const GGBankSample& sample = item.bank->contents.samples[item.sample];
        item.stream = openSampleStream(*item.bank, sample, item.error);
        if (!item.stream) {
            // The message names both the sample and the bank, so lastError can say which one was
            // refused.
            item.error = "sample " + sample.name + " of " + item.bank->name + ": " + item.error;
            return;
        }
        item.length = static_cast<double>(item.stream->totalFrames()) / item.stream->rate();
    }
    const size_t wanted = item.priming ? kStreamBufferCount : item.buffers.size();
    GGVorbisStream& stream = *item.stream;
    while (item.pieces.size() < wanted && !item.ended) {
        // One piece holds kStreamBufferFrames frames of interleaved samples and is trimmed to what
        // the read returned.
        std::vector<int16_t> piece(static_cast<size_t>(kStreamBufferFrames * stream.channels()));
        int64_t got = stream.read(piece);
        // A looping stream that runs out rewinds and reads again. A failed rewind, or a zero or
        // negative read, ends the stream.
        if (got == 0 && item.looping && stream.rewind())
            got = stream.read(piece);
        if (got <= 0) {
            item.ended = true;
            break;
        }
        piece.resize(static_cast<size_t>(got));
        item.pieces.push_back(std::move(piece));
    }
}

// Pieces are paired with buffers up to the shorter of the two. A short final pass therefore leaves
// the spare buffers unqueued. The size is given in bytes, two per sample.
void queuePieces(const GGVorbisStream& stream, ALuint source, std::span<const ALuint> buffers,
                 const std::vector<std::vector<int16_t>>& pieces)
{
    for (size_t i = 0; i < pieces.size() && i < buffers.size(); ++i) {
        alBufferData(buffers[i], stream.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     pieces[i].data(), static_cast<ALsizei>(pieces[i].size() * sizeof(int16_t)),
                     stream.rate());
        alSourceQueueBuffers(source, 1, &buffers[i]);
    }
}

// Runs under the lock. A decode error records lastError and finishes the voice, so the instance
// reports a stop. streamEnded stays set once set.
void applyStreamWork(GGSoundSystem::State& state, StreamWork& item)
{
    GGSoundInstance& instance = state.instances[item.slot];
    // Stopped, restarted or freed meanwhile: the work belongs to a run that
    // is over, and its buffers went with it.
    if (!instance.used || instance.generation != item.generation || !instance.streamBusy)
        return;
    instance.streamBusy = false;
    if (!item.error.empty()) {
        state.lastError = item.error;
        finishVoice(state, instance);
        return;
    }
    instance.streamEnded = instance.streamEnded || item.ended;
    if (item.priming) {
        instance.primed = true;
        instance.length = item.length;
    }
    instance.stream = std::move(item.stream);
    // A sourceless instance only needed the length and the stream, because it keeps time silently.
    if (instance.source < 0)
        return;
    const ALuint source = state.sources[static_cast<size_t>(instance.source)];
    // Priming generates the buffers and starts the source unless it is paused. For a short sample,
    // fewer pieces than buffers are queued.
    if (item.priming) {
        alGenBuffers(kStreamBufferCount, instance.streamBuffers);
        queuePieces(*instance.stream, source, instance.streamBuffers, item.pieces);
        if (!instance.effectivePaused)
            alSourcePlay(source);
        instance.sourcePaused = instance.effectivePaused;
        return;
    }
    queuePieces(*instance.stream, source, item.buffers, item.pieces);
    ALint sourceState = 0;
    ALint queued = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    // A source that ran dry before the next piece came is restarted.
    if (sourceState == AL_STOPPED && !instance.sourcePaused && queued > 0)
        alSourcePlay(source);
}

// This reports whether the run has ended. Silent or frame-clock voices advance position by elapsed
// × pitch: at pitch 2, a 3-second sample ends after 1.5 seconds. A paused or unprimed stream does
// not advance, since an unprimed length is still 0. With a source, the source must be stopped; a
// stream must also have ended and had every queued buffer processed, so a source that merely ran
// dry waiting for a refill is not counted as ended.
bool voiceHasEnded(GGSoundSystem::State& state, GGSoundInstance& instance, double elapsed)
{
    // On the frame clock every voice keeps time as a silent one does, so
    // when it ends does not depend on how far the device has mixed.
    if (instance.source < 0 || state.frameClock) {
        if (state.frameClock && instance.sourcePaused)
            return false;
        if (instance.effectivePaused || (instance.streamed && !instance.primed))
            return false;
        instance.position += elapsed * instance.pitch;
        return !instance.description->event->looping && instance.position >= instance.length;
    }
    if (instance.sourcePaused || (instance.streamed && !instance.primed))
        return false;
    const ALuint source = state.sources[static_cast<size_t>(instance.source)];
    ALint sourceState = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    if (sourceState != AL_STOPPED)
        return false;
    if (!instance.streamed)
        return true;
    ALint processed = 0;
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    return instance.streamEnded && processed == queued;
}

} // namespace

// Runs under the lock. Stopped callbacks are only collected into calls, so the caller can run them
// after unlocking. A paused Stopping instance keeps its fade where it is.
void tickInstances(GGSoundSystem::State& state, double elapsed, std::vector<StoppedCall>& calls)
{
    for (size_t slot = 0; slot < state.instances.size(); ++slot) {
        GGSoundInstance& instance = state.instances[slot];
        if (!instance.used)
            continue;
        if (instance.state == GGPlaybackState::Stopping && !instance.effectivePaused) {
            const float fadeOut = instance.description->event->fadeOut;
            // Fade drops by elapsed over fadeOut: with a 0.5 s fade-out and 0.1 s elapsed it loses
            // 0.2, so the voice finishes after half a second.
            instance.fade -= static_cast<float>(elapsed / fadeOut);
            if (instance.fade <= 0)
                finishVoice(state, instance);
            else if (instance.source >= 0)
                alSourcef(state.sources[static_cast<size_t>(instance.source)], AL_GAIN,
                          instance.baseGain * instance.fade);
        }
        if ((instance.state == GGPlaybackState::Playing || instance.state == GGPlaybackState::Stopping) &&
            voiceHasEnded(state, instance, elapsed))
            finishVoice(state, instance);
        // Notify is cleared even without a callback; the freeing pass in runSoundThread waits for
        // that.
        if (instance.notify) {
            instance.notify = false;
            if (instance.callback)
                calls.push_back({instance.callback,
                                 {static_cast<uint32_t>(slot), instance.generation},
                                 instance.userData});
        }
    }
}

// The root id is computed once, on first use.
uint32_t rootBusId()
{
    static const uint32_t id = soundPathId("bus:/");
    return id;
}

// An event whose bus is not loaded plays on the root bus, so the lookup in applyVoice always finds
// a bus.
uint32_t instanceBus(const GGSoundSystem::State& state, const GGSoundInstance& instance)
{
    const uint32_t bus = instance.description->event->busId;
    return state.buses.contains(bus) ? bus : rootBusId();
}

// True when the bus is the ancestor or has it somewhere up its parent chain. A parent id of 0
// marks the top, and an unknown id ends the walk.
bool busIsUnder(const GGSoundSystem::State& state, uint32_t bus, uint32_t ancestor)
{
    // The walk is bounded by the bus count, so a bank whose buses form a
    // loop cannot hang it.
    for (size_t step = 0; step <= state.buses.size(); ++step) {
        if (bus == ancestor)
            return true;
        const auto found = state.buses.find(bus);
        if (found == state.buses.end() || found->second.parentId == 0)
            return false;
        bus = found->second.parentId;
    }
    return false;
}

// A bus's effective volume is its own volume times every ancestor's. It is paused when any of them
// is paused. It is then multiplied once by each VCA that lists it or any bus above it. A bus at
// 0.5 under a parent at 0.8, with a VCA at 0.5 on the parent, ends at 0.2.
void refreshBuses(GGSoundSystem::State& state)
{
    for (auto& [id, bus] : state.buses) {
        float volume = 1;
        bool paused = false;
        uint32_t at = id;
        for (size_t step = 0; step <= state.buses.size(); ++step) {
            const auto found = state.buses.find(at);
            if (found == state.buses.end())
                break;
            volume *= found->second.volume;
            paused = paused || found->second.paused;
            if (found->second.parentId == 0)
                break;
            at = found->second.parentId;
        }
        const uint32_t busId = id;
        for (const auto& [vcaId, vca] : state.vcas) {
            const bool governs = std::any_of(vca.buses.begin(), vca.buses.end(), [&](uint32_t controlled) {
                return busIsUnder(state, busId, controlled);
            });
            if (governs)
                volume *= vca.volume;
        }
        bus.effectiveVolume = volume;
        bus.effectivePaused = paused;
    }
}

// Gain is kept at zero or above, and pitch at 0.01 or above, so silent time keeps moving and
// OpenAL gets a positive pitch. The source's gain includes the fade, so a fading voice keeps
// fading after an update.
void applyVoice(GGSoundSystem::State& state, GGSoundInstance& instance)
{
    const GGBankEvent& event = *instance.description->event;
    const GGSoundBus& bus = state.buses.at(instanceBus(state, instance));
    instance.baseGain =
        std::max(0.0f, instance.volume * event.volume * parameterFactor(instance, GGParameterTarget::Volume) *
                           bus.effectiveVolume);
    instance.pitch = std::max(0.01f, event.pitch * parameterFactor(instance, GGParameterTarget::Pitch));
    instance.effectivePaused = instance.paused || bus.effectivePaused;
    if (instance.source < 0)
        return;
    const ALuint source = state.sources[static_cast<size_t>(instance.source)];
    alSourcef(source, AL_GAIN, instance.baseGain * instance.fade);
    alSourcef(source, AL_PITCH, instance.pitch);
    if (event.is3D) {
        const GGSoundVector& p = instance.attributes.position;
        const GGSoundVector& v = instance.attributes.velocity;
        // z changes sign: see setListenerAttributes.
        alSource3f(source, AL_POSITION, p.x, p.y, -p.z);
        alSource3f(source, AL_VELOCITY, v.x, v.y, -v.z);
    }
    // An unprimed stream has nothing queued yet; its source is started by applyStreamWork, which
    // reads effectivePaused then.
    const bool primedOrStatic = !instance.streamed || instance.primed;
    if (primedOrStatic && instance.effectivePaused != instance.sourcePaused) {
        if (instance.effectivePaused)
            alSourcePause(source);
        else
            alSourcePlay(source);
        instance.sourcePaused = instance.effectivePaused;
    }
}

// A sample the bank has decoded plays from the shared buffer; any other sample streams. Every run
// flag is reset here, so a restart begins clean. applyVoice runs before the source setup so the
// gain and pause are known. A source is taken only when a device exists.
void startVoice(GGSoundSystem::State& state, GGSoundInstance& instance)
{
    const GGSoundBankInfo& bank = *instance.description->bank;
    const GGBankEvent& event = *instance.description->event;
    const GGDecodedSample* decoded = bank.decoded[instance.sample].get();
    instance.streamed = decoded == nullptr;
    instance.primed = false;
    instance.streamEnded = false;
    instance.position = 0;
    instance.length = decoded ? decoded->seconds : 0;
    instance.fade = 1;
    instance.sourcePaused = false;
    instance.source = state.device ? takeSource(state) : -1;
    applyVoice(state, instance);
    if (instance.source < 0)
        return;
    const ALuint source = state.sources[static_cast<size_t>(instance.source)];
    alSourcei(source, AL_SOURCE_RELATIVE, event.is3D ? AL_FALSE : AL_TRUE);
    if (event.is3D) {
        // The reference distance is kept above zero.
        alSourcef(source, AL_REFERENCE_DISTANCE, std::max(event.minDistance, 0.001f));
        alSourcef(source, AL_MAX_DISTANCE, event.maxDistance);
    } else {
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSource3f(source, AL_VELOCITY, 0, 0, 0);
    }
    // A streamed voice stops here; the engine's thread primes it and starts the source.
    if (!decoded)
        return;
    alSourcei(source, AL_LOOPING, event.looping ? AL_TRUE : AL_FALSE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(decoded->buffer));
    if (!instance.effectivePaused)
        alSourcePlay(source);
    instance.sourcePaused = instance.effectivePaused;
}

// Neither the slot nor the generation changes, so the handle still answers with Stopped. Clearing
// streamBusy makes any work still out for this run drop out in applyStreamWork.
void finishVoice(GGSoundSystem::State& state, GGSoundInstance& instance)
{
    releaseSource(state, instance);
    instance.stream.reset();
    instance.streamBusy = false;
    instance.state = GGPlaybackState::Stopped;
    instance.notify = true;
}

// Raising the generation makes every handle still held for this slot stale. The slot goes back to
// freeSlots with the instance reset to its defaults.
void freeInstance(GGSoundSystem::State& state, uint32_t slot)
{
    GGSoundInstance& instance = state.instances[slot];
    releaseSource(state, instance);
    const uint32_t generation = instance.generation + 1;
    instance = GGSoundInstance();
    instance.generation = generation;
    state.freeSlots.push_back(slot);
}

// Each pass collects stream work under the lock, decodes without it, and applies it under the lock
// again. It then measures the time since the last pass, ticks instances unless the frame clock is
// on, runs the collected callbacks unlocked, and frees released instances.
void runSoundThread(GGSoundSystem::State* state)
{
    std::vector<StreamWork> work;
    std::vector<StoppedCall> calls;
    std::unique_lock lock(state->mutex);
    while (!state->quit) {
        collectStreamWork(*state, work);
        if (!work.empty()) {
            lock.unlock();
            for (StreamWork& item : work)
                decodeStreamWork(item);
            lock.lock();
            for (StreamWork& item : work)
                applyStreamWork(*state, item);
            work.clear();
        }
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - state->lastTick).count();
        state->lastTick = now;
        // Notified after the work is applied, so a waiter sees this pass's primed streams.
        state->streamWorkDone.notify_all();
        if (!state->frameClock)
            tickInstances(*state, elapsed, calls);
        if (!calls.empty()) {
            lock.unlock();
            for (const StoppedCall& call : calls)
                call.callback(call.handle, call.userData);
            lock.lock();
            calls.clear();
        }
        // Released instances go once their callback has run, so the callback
        // could still read them.
        for (size_t slot = 0; slot < state->instances.size(); ++slot) {
            const GGSoundInstance& instance = state->instances[slot];
            if (instance.used && instance.released && instance.state == GGPlaybackState::Stopped &&
                !instance.notify)
                freeInstance(*state, static_cast<uint32_t>(slot));
        }
        state->wake.wait_for(lock, kThreadTick, [state] { return state->quit; });
    }
}
