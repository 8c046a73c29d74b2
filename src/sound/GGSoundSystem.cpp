// The engine's calls: start and stop, events, instances, buses, VCAs and the
// listener. Every call takes the state's lock; the engine's thread
// (GGSoundVoice.cpp) takes the same lock for its passes.
#include "sound/GGSoundSystem.h"

#include "core/GGLog.h"
#include "sound/GGSoundState.h"

#include <algorithm>

namespace {

using State = GGSoundSystem::State;

// The longest an advance waits for new streams to be primed.
constexpr auto kPrimeWait = std::chrono::seconds(2);

// Caller must hold the lock. Returns null when the engine is not started, the slot is past the
// end, the slot is free, or the handle's generation no longer matches the slot's, so an old handle
// to a slot now used by another instance is refused.
GGSoundInstance* findInstance(State& state, GGEventInstance handle)
{
    if (!state.started || handle.slot >= state.instances.size())
        return nullptr;
    GGSoundInstance& instance = state.instances[handle.slot];
    return instance.used && instance.generation == handle.generation ? &instance : nullptr;
}

// Runs body on the live instance of handle under the lock.
template <class Body> GGSoundResult withInstance(State& state, GGEventInstance handle, Body body)
{
    // The lock is held across body as well, so body sees and changes the instance in one step with
    // respect to the engine's thread.
    const std::lock_guard lock(state.mutex);
    GGSoundInstance* instance = findInstance(state, handle);
    // Keeps "not started" apart from "bad handle" so callers can tell the two failures apart.
    if (!instance)
        return state.started ? GGSoundResult::InvalidHandle : GGSoundResult::Uninitialized;
    return body(*instance);
}

// Caller holds the lock. Created and Stopped instances are left alone. A Stopping instance asked
// again with AllowFadeOut stays Stopping, while any other mode cuts its fade short through
// finishVoice.
void stopInstanceLocked(State& state, GGSoundInstance& instance, GGStopMode mode)
{
    if (instance.state == GGPlaybackState::Stopped || instance.state == GGPlaybackState::Created)
        return;
    // A paused instance would never finish its fade, so it stops at once.
    if (mode == GGStopMode::AllowFadeOut && instance.description->event->fadeOut > 0 &&
        !instance.effectivePaused) {
        // Only the state changes here; the fade and the final stop are carried out by later passes
        // of tickInstances.
        instance.state = GGPlaybackState::Stopping;
        return;
    }
    finishVoice(state, instance);
}

// Empty when the device opened; else why sound plays silently.
std::string openDevice(State& state)
{
    // Null asks for the default output device.
    state.device = alcOpenDevice(nullptr);
    if (!state.device)
        return "no audio device";
    state.context = alcCreateContext(state.device, nullptr);
    // On either failure both handles are released and nulled, so hasOutput reports false and
    // closeDevice skips them.
    if (!state.context || !alcMakeContextCurrent(state.context)) {
        // The error is read before the device is closed, because alcGetError needs a live device.
        const std::string problem = "OpenAL context error " + std::to_string(alcGetError(state.device));
        if (state.context)
            alcDestroyContext(state.context);
        alcCloseDevice(state.device);
        state.context = nullptr;
        state.device = nullptr;
        return problem;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Asks for up to maxChannels sources but stops at the first failure, so the pool may be
    // smaller than asked for, or even empty.
    for (int i = 0; i < state.settings.maxChannels; ++i) {
        ALuint source = 0;
        // Clears any earlier error so the check below reflects only this alGenSources call.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
        state.sources.push_back(source);
    }
    // sourceUsed runs parallel to sources, one flag per pooled source, all free.
    state.sourceUsed.assign(state.sources.size(), false);
    // An empty string is what start reads as success.
    return {};
}

// Caller holds the lock and has already finished every voice. Sources and the banks' decoded
// buffers are deleted while the context is still current, then the context and the device are
// released; streamed samples have null entries and are skipped.
void closeDevice(State& state)
{
    if (!state.sources.empty())
        alDeleteSources(static_cast<ALsizei>(state.sources.size()), state.sources.data());
    state.sources.clear();
    state.sourceUsed.clear();
    for (const std::unique_ptr<GGSoundBankInfo>& bank : state.banks) {
        for (const std::unique_ptr<GGDecodedSample>& sample : bank->decoded) {
            if (sample && sample->buffer)
                alDeleteBuffers(1, &sample->buffer);
        }
    }
    if (state.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(state.context);
    }
    if (state.device)
        alcCloseDevice(state.device);
    state.context = nullptr;
    state.device = nullptr;
}

} // namespace

GGSoundSystem::GGSoundSystem() : m_state(std::make_unique<State>()) {}

// Stopping here joins the engine's thread before the state it points at is destroyed.
GGSoundSystem::~GGSoundSystem() { stop(); }

GGSoundResult GGSoundSystem::start(const GGSoundSettings& settings)
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    // A second start is refused with Uninitialized and leaves the running engine untouched.
    if (state.started)
        return GGSoundResult::Uninitialized;
    // Rejected before anything is opened, so a bad setting leaves the engine unstarted.
    if (settings.maxChannels < 1)
        return GGSoundResult::InvalidParam;
    state.settings = settings;
    // A missing device does not fail start: the engine runs without output and its voices play
    // silently.
    const std::string silent = openDevice(state);
    // The root bus is registered under its path in both maps so getBus("bus:/") finds it.
    state.buses[rootBusId()] = GGSoundBus{.path = "bus:/"};
    state.paths[rootBusId()] = "bus:/";
    state.started = true;
    state.quit = false;
    state.lastTick = std::chrono::steady_clock::now();
    // The thread starts while the lock is still held, so its first pass waits until the unlock
    // just below.
    state.thread = std::thread(runSoundThread, &state);
    lock.unlock();
    // Logged only after unlocking, in keeping with the rule that nothing calls out while holding
    // the lock.
    if (!silent.empty())
        logWarning("Sound output unavailable (%s); sounds play silently", silent.c_str());
    return GGSoundResult::Ok;
}

void GGSoundSystem::stop()
{
    State& state = *m_state;
    {
        const std::lock_guard lock(state.mutex);
        if (!state.started)
            return;
        // quit is set under the lock so the thread sees it; the notify comes after the lock is
        // released.
        state.quit = true;
    }
    state.wake.notify_all();
    // Joined without the lock, since the thread needs it to finish its last pass.
    state.thread.join();
    const std::lock_guard lock(state.mutex);
    // finishVoice marks callbacks as due, but none are called: the instances are cleared below and
    // the thread is already gone.
    for (GGSoundInstance& instance : state.instances) {
        if (instance.used)
            finishVoice(state, instance);
    }
    // Must come before the banks are cleared, because closeDevice walks their decoded buffers.
    closeDevice(state);
    state.instances.clear();
    state.freeSlots.clear();
    state.events.clear();
    state.banks.clear();
    state.buses.clear();
    state.vcas.clear();
    state.paths.clear();
    // Once this is false, start may be called again on the same object.
    state.started = false;
}

bool GGSoundSystem::isStarted() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->started;
}

bool GGSoundSystem::hasOutput() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->device != nullptr;
}

int GGSoundSystem::bankCount() const
{
    const std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->banks.size());
}

std::string GGSoundSystem::lastError() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->lastError;
}

GGSoundResult GGSoundSystem::getEvent(std::string_view path, const GGEventDescription** out) const
{
    const State& state = *m_state;
    const std::lock_guard lock(state.mutex);
    *out = nullptr;
    if (!state.started)
        return GGSoundResult::Uninitialized;
    if (!path.starts_with("event:/"))
        return GGSoundResult::InvalidParam;
    const uint32_t id = soundPathId(path);
    const auto found = state.events.find(id);
    // With the path strings loaded, a path that only shares the id of an
    // event is not taken for it.
    const auto known = state.paths.find(id);
    // For example, if the path table maps the id to "event:/a" and the caller asks for "event:/b"
    // with the same id, the lookup fails; with no path string for that id, a matching id is
    // enough.
    if (found == state.events.end() || (known != state.paths.end() && known->second != path))
        return GGSoundResult::EventNotFound;
    *out = found->second;
    return GGSoundResult::Ok;
}

bool GGSoundSystem::is3D(const GGEventDescription* description) const
{
    return description && description->event->is3D;
}

bool GGSoundSystem::isOneShot(const GGEventDescription* description) const
{
    return description && !description->event->looping;
}

void GGSoundSystem::setEventCallback(const GGEventDescription* description,
                                     GGInstanceStoppedCallback callback)
{
    // Descriptions are handed out const, hence the cast; the callback is atomic, so it can be
    // stored without the lock. Only instances created afterwards pick it up, since createInstance
    // copies it.
    if (description)
        const_cast<GGEventDescription*>(description)->callback.store(callback);
}

GGSoundResult GGSoundSystem::createInstance(const GGEventDescription* description, GGEventInstance* out)
{
    State& state = *m_state;
    const std::lock_guard lock(state.mutex);
    *out = {};
    if (!state.started)
        return GGSoundResult::Uninitialized;
    if (!description)
        return GGSoundResult::InvalidParam;
    uint32_t slot = 0;
    // Freed slots are reused first, last freed first; otherwise the table grows up to
    // kMaxInstances (4096), and past that creation fails with Memory.
    if (!state.freeSlots.empty()) {
        slot = state.freeSlots.back();
        state.freeSlots.pop_back();
    } else if (state.instances.size() < kMaxInstances) {
        slot = static_cast<uint32_t>(state.instances.size());
        // Growing the vector may move every instance, so references into instances taken before
        // this are no longer valid.
        state.instances.emplace_back();
    } else {
        return GGSoundResult::Memory;
    }
    GGSoundInstance& instance = state.instances[slot];
    instance.used = true;
    instance.description = description;
    instance.callback = description->callback.load();
    // One value per event parameter, in the event's order, which setParameter and the Parameter
    // pick rule both index by.
    for (const GGBankParameter& parameter : description->event->parameters)
        instance.parameters.push_back(parameter.initial);
    *out = {slot, instance.generation};
    return GGSoundResult::Ok;
}

GGSoundResult GGSoundSystem::startInstance(GGEventInstance handle)
{
    State& state = *m_state;
    return withInstance(state, handle, [&](GGSoundInstance& instance) {
        // Restarting an instance that is still sounding cuts it at once and clears notify, so no
        // stopped callback is issued for the play it interrupts.
        if (instance.state == GGPlaybackState::Playing || instance.state == GGPlaybackState::Stopping) {
            finishVoice(state, instance);
            instance.notify = false;
        }
        GGEventDescription& description = *const_cast<GGEventDescription*>(instance.description);
        const GGBankEvent& event = *description.event;
        const uint32_t count = static_cast<uint32_t>(event.samples.size());
        uint32_t pick = 0;
        switch (event.pick) {
        // The generator has a fixed seed, so the sequence of random picks is the same in every
        // run.
        case GGPickRule::Random: pick = static_cast<uint32_t>(state.random() % count); break;
        // The counter lives on the description and is shared by all its instances: with three
        // samples, successive starts pick 0, 1, 2, 0, and so on.
        case GGPickRule::Sequential: pick = description.nextSequential++ % count; break;
        case GGPickRule::Parameter:
            // If several parameters target Choice, the last one wins. Its value is clamped to [0,
            // count - 1] and truncated: with three samples, 1.7 picks 1 and 5 picks 2.
            for (size_t i = 0; i < event.parameters.size(); ++i) {
                if (event.parameters[i].target == GGParameterTarget::Choice)
                    pick = static_cast<uint32_t>(
                        std::clamp(instance.parameters[i], 0.0f, static_cast<float>(count - 1)));
            }
            break;
        }
        instance.sample = event.samples[pick];
        instance.state = GGPlaybackState::Playing;
        instance.notify = false;
        // Effective bus volumes and pauses are brought up to date first, so the new voice starts
        // with them.
        refreshBuses(state);
        startVoice(state, instance);
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::stopInstance(GGEventInstance handle, GGStopMode mode)
{
    State& state = *m_state;
    return withInstance(state, handle, [&](GGSoundInstance& instance) {
        stopInstanceLocked(state, instance, mode);
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::releaseInstance(GGEventInstance handle)
{
    State& state = *m_state;
    return withInstance(state, handle, [&](GGSoundInstance& instance) {
        // A started instance is only marked here; its slot stays in use for now.
        instance.released = true;
        // Never started: nothing will call back, so it goes now.
        if (instance.state == GGPlaybackState::Created)
            freeInstance(state, handle.slot);
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::setPaused(GGEventInstance handle, bool paused)
{
    State& state = *m_state;
    return withInstance(state, handle, [&](GGSoundInstance& instance) {
        instance.paused = paused;
        // Applied at once to a voice that is sounding; a Created instance just keeps the flag
        // until it starts.
        if (instance.state != GGPlaybackState::Created && instance.state != GGPlaybackState::Stopped)
            applyVoice(state, instance);
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::setVolume(GGEventInstance handle, float volume)
{
    // Written this way so NaN is rejected along with negative values.
    if (!(volume >= 0))
        return GGSoundResult::InvalidParam;
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        // Only stored; the voice hears it at the next applyVoice, for example when update runs its
        // pass.
        instance.volume = volume;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::getVolume(GGEventInstance handle, float* volume) const
{
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        *volume = instance.volume;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::setParameter(GGEventInstance handle, std::string_view name, float value)
{
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        const std::vector<GGBankParameter>& parameters = instance.description->event->parameters;
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (parameters[i].name == name) {
                // Clamped to the parameter's range: with a range of 0 to 1, a value of 2 is stored
                // as 1. An unknown name falls through to EventNotFound.
                instance.parameters[i] = std::clamp(value, parameters[i].minimum, parameters[i].maximum);
                return GGSoundResult::Ok;
            }
        }
        return GGSoundResult::EventNotFound;
    });
}

GGSoundResult GGSoundSystem::set3DAttributes(GGEventInstance handle, const GGSound3DAttributes& attributes)
{
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        // Stored only; it reaches the voice later, when applyVoice next runs.
        instance.attributes = attributes;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::setUserData(GGEventInstance handle, void* userData)
{
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        instance.userData = userData;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::getUserData(GGEventInstance handle, void** userData) const
{
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        *userData = instance.userData;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::setCallback(GGEventInstance handle, GGInstanceStoppedCallback callback)
{
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        // Replaces the callback copied from the description at creation, for this instance only.
        instance.callback = callback;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::getPlaybackState(GGEventInstance handle, GGPlaybackState* playback) const
{
    return withInstance(*m_state, handle, [&](GGSoundInstance& instance) {
        *playback = instance.state;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::getBus(std::string_view path, uint32_t* bus) const
{
    const std::lock_guard lock(m_state->mutex);
    *bus = 0;
    if (!m_state->started)
        return GGSoundResult::Uninitialized;
    const uint32_t id = soundPathId(path);
    const auto found = m_state->buses.find(id);
    // Both the id and the stored path must match, so a different path that happens to share the id
    // is not taken for the bus; on failure the output stays 0.
    if (found == m_state->buses.end() || found->second.path != path)
        return GGSoundResult::EventNotFound;
    *bus = id;
    return GGSoundResult::Ok;
}

namespace {

// Takes the lock, checks that the engine is started, and gives InvalidHandle for an id the map
// lacks; body runs under the lock.
template <class Map, class Body> GGSoundResult withEntry(State& state, Map& map, uint32_t id, Body body)
{
    const std::lock_guard lock(state.mutex);
    if (!state.started)
        return GGSoundResult::Uninitialized;
    const auto found = map.find(id);
    if (found == map.end())
        return GGSoundResult::InvalidHandle;
    return body(found->second);
}

// Applies bus and VCA changes to every sounding instance at once, so a pause
// is heard before the next update.
void applyAll(State& state)
{
    // Effective bus and VCA values are recomputed first so that applyVoice uses them; Created and
    // Stopped instances are skipped.
    refreshBuses(state);
    for (GGSoundInstance& instance : state.instances) {
        if (instance.used &&
            (instance.state == GGPlaybackState::Playing || instance.state == GGPlaybackState::Stopping))
            applyVoice(state, instance);
    }
}

} // namespace

GGSoundResult GGSoundSystem::setBusPaused(uint32_t bus, bool paused)
{
    State& state = *m_state;
    return withEntry(state, state.buses, bus, [&](GGSoundBus& entry) {
        entry.paused = paused;
        applyAll(state);
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::setBusVolume(uint32_t bus, float volume)
{
    if (!(volume >= 0))
        return GGSoundResult::InvalidParam;
    State& state = *m_state;
    return withEntry(state, state.buses, bus, [&](GGSoundBus& entry) {
        entry.volume = volume;
        applyAll(state);
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::getBusVolume(uint32_t bus, float* volume) const
{
    State& state = *m_state;
    return withEntry(state, state.buses, bus, [&](GGSoundBus& entry) {
        *volume = entry.volume;
        // The bus's own volume, not the effective volume inherited through its parents.
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::stopAllEvents(uint32_t bus, GGStopMode mode)
{
    State& state = *m_state;
    return withEntry(state, state.buses, bus, [&](GGSoundBus&) {
        for (GGSoundInstance& instance : state.instances) {
            // Covers each instance whose bus is the given bus or lies under it, as busIsUnder
            // judges; the bus itself must exist, or the call fails with InvalidHandle.
            if (instance.used && busIsUnder(state, instanceBus(state, instance), bus))
                stopInstanceLocked(state, instance, mode);
        }
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::getVCA(std::string_view path, uint32_t* vca) const
{
    const std::lock_guard lock(m_state->mutex);
    *vca = 0;
    if (!m_state->started)
        return GGSoundResult::Uninitialized;
    const uint32_t id = soundPathId(path);
    const auto found = m_state->vcas.find(id);
    // Matches on both id and path, like getBus, and leaves the output 0 on failure.
    if (found == m_state->vcas.end() || found->second.path != path)
        return GGSoundResult::EventNotFound;
    *vca = id;
    return GGSoundResult::Ok;
}

GGSoundResult GGSoundSystem::setVCAVolume(uint32_t vca, float volume)
{
    if (!(volume >= 0))
        return GGSoundResult::InvalidParam;
    State& state = *m_state;
    return withEntry(state, state.vcas, vca, [&](GGSoundVCA& entry) {
        entry.volume = volume;
        applyAll(state);
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::getVCAVolume(uint32_t vca, float* volume) const
{
    State& state = *m_state;
    return withEntry(state, state.vcas, vca, [&](GGSoundVCA& entry) {
        *volume = entry.volume;
        return GGSoundResult::Ok;
    });
}

GGSoundResult GGSoundSystem::setListenerAttributes(const GGSound3DAttributes& attributes)
{
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->started)
        return GGSoundResult::Uninitialized;
    // With no device the listener is simply not set, and the call still returns Ok.
    if (m_state->device) {
        const GGSound3DAttributes& a = attributes;
        // The engine's coordinates are left-handed (x right, y up, z into the
        // screen); OpenAL's are right-handed, so z changes sign on the way.
        const ALfloat orientation[6] = {a.forward.x, a.forward.y, -a.forward.z, a.up.x, a.up.y, -a.up.z};
        alListener3f(AL_POSITION, a.position.x, a.position.y, -a.position.z);
        alListener3f(AL_VELOCITY, a.velocity.x, a.velocity.y, -a.velocity.z);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    return GGSoundResult::Ok;
}

GGSoundResult GGSoundSystem::update()
{
    State& state = *m_state;
    const std::lock_guard lock(state.mutex);
    if (!state.started)
        return GGSoundResult::Uninitialized;
    // Pushes current volumes and pauses to every sounding voice; it does not move time or tick
    // instances.
    applyAll(state);
    return GGSoundResult::Ok;
}

void GGSoundSystem::setFrameClock(bool on)
{
    const std::lock_guard lock(m_state->mutex);
    // While on, advance drives the instances' clock.
    m_state->frameClock = on;
}

GGSoundResult GGSoundSystem::advance(double seconds)
{
    State& state = *m_state;
    std::vector<StoppedCall> calls;
    {
        std::unique_lock lock(state.mutex);
        if (!state.started)
            return GGSoundResult::Uninitialized;
        // Without the frame clock, advance does nothing and returns Ok.
        if (!state.frameClock)
            return GGSoundResult::Ok;
        // A stream's length is known once it is primed; waiting here (the
        // thread primes within a tick) makes its end fall on the same frame
        // in every run. A stream that cannot be read never primes: the wait
        // is bounded and the stream then keeps time as it can.
        const auto unprimed = [&state] {
            return std::any_of(state.instances.begin(), state.instances.end(), [](const GGSoundInstance& i) {
                return i.used && i.streamed && !i.primed && i.state == GGPlaybackState::Playing;
            });
        };
        if (unprimed()) {
            state.wake.notify_all();
            // The predicate form releases the lock while waiting, so the engine's thread can
            // prime; it returns once nothing is left unprimed or after two seconds at most,
            // whichever comes first.
            state.streamWorkDone.wait_for(lock, kPrimeWait, [&] { return !unprimed(); });
        }
        // Time moves by exactly the caller's seconds, not by wall time.
        tickInstances(state, seconds, calls);
    }
    // Called after the lock is released, so a callback may call back into the engine without
    // deadlocking on the non-recursive mutex.
    for (const StoppedCall& call : calls)
        call.callback(call.handle, call.userData);
    return GGSoundResult::Ok;
}
