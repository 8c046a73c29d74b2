// Loading banks into the engine. A streamed bank is read through the file
// layer up to its sample data; short samples are then read and decoded, and
// streamed ones are left for the engine's thread, which opens the bank again
// by a name fixed here on the caller's thread (a loose file's full path, or
// the archive entry), so it never walks the search paths itself.
#include "core/GGArchive.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGReadStream.h"
#include "sound/GGSoundState.h"

#include <cstring>

namespace {

using State = GGSoundSystem::State;

// The bank header is taken as 12 bytes whose last four hold the chunk count that readTables walks.
constexpr size_t kBankHeaderSize = 12;
// Each chunk starts with a four-byte tag, compared against "DATA", followed by a four-byte
// little-endian body size.
constexpr size_t kChunkHeaderSize = 8;

// Assembles four bytes least significant first; for example 01 02 00 00 gives 0x0201, which is
// 513.
uint32_t littleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Appends exactly count bytes to out, looping because a stream read may return fewer than asked; a
// read of zero or less ends it with false, and out keeps the zero-filled tail that resize added.
bool readExactly(GGReadStream& stream, std::vector<uint8_t>& out, size_t count)
{
    const size_t at = out.size();
    out.resize(at + count);
    size_t done = 0;
    while (done < count) {
        const int64_t got = readStream(stream, std::span(out).subspan(at + done, count - done));
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// The bank's bytes up to (not into) its sample data.
GGSoundResult readTables(GGReadStream& stream, int64_t fileSize, std::vector<uint8_t>& out)
{
    // A file shorter than the header cannot hold a bank at all.
    if (fileSize < static_cast<int64_t>(kBankHeaderSize) || !readExactly(stream, out, kBankHeaderSize))
        return GGSoundResult::FileEndOfData;
    const uint32_t chunkCount = littleEndian32(out.data() + 8);
    for (uint32_t i = 0; i < chunkCount; ++i) {
        // When not even a chunk header fits before the file's end, whatever has been read is
        // returned as Ok; readSoundBank then judges the bank against fileSize and gives the
        // message. With fileSize 12 and a count of 3, 12 + 8 > 12 stops at once.
        if (static_cast<int64_t>(out.size() + kChunkHeaderSize) > fileSize)
            return GGSoundResult::Ok;
        if (!readExactly(stream, out, kChunkHeaderSize))
            return GGSoundResult::FileEndOfData;
        // The DATA chunk's eight header bytes stay in out, but its body is not read; installBank
        // later seeks to the offsets of short samples, and streamed ones are read by the engine's
        // thread.
        if (std::memcmp(out.data() + out.size() - kChunkHeaderSize, "DATA", 4) == 0)
            return GGSoundResult::Ok;
        // The size is the last four bytes just appended, which is the header that was read above.
        const uint32_t size = littleEndian32(out.data() + out.size() - 4);
        // The reader names a chunk that overruns the file; stop reading here.
        if (static_cast<int64_t>(size) > fileSize - static_cast<int64_t>(out.size()))
            return GGSoundResult::Ok;
        if (!readExactly(stream, out, size))
            return GGSoundResult::FileEndOfData;
    }
    return GGSoundResult::Ok;
}

// Keeps "name: message" in lastError, which reportRefusal copies into the warning, and passes the
// result through so that callers can return it directly.
GGSoundResult refuse(State& state, const char* name, GGSoundResult result, const std::string& message)
{
    state.lastError = std::string(name) + ": " + message;
    return result;
}

// Decodes the bank's short samples, gives them buffers, and enters its
// events, buses, VCAs and paths. Called with the lock held; the bank is
// refused whole when any part of it is.
GGSoundResult installBank(State& state, std::unique_ptr<GGSoundBankInfo> bank, GGReadStream* stream)
{
    const GGSoundBankContents& contents = bank->contents;
    // Every check and decode comes before the first write to the path, bus, VCA and event tables,
    // so a refused bank leaves them as they were.
    for (const GGBankEvent& event : contents.events) {
        if (state.events.contains(event.id))
            return refuse(state, bank->name.c_str(), GGSoundResult::EventAlreadyLoaded,
                          "event " + std::to_string(event.id) + " is already loaded from another bank");
    }
    // One slot per sample, by index; slots of streamed Vorbis samples stay empty.
    bank->decoded.resize(contents.samples.size());
    for (size_t i = 0; i < contents.samples.size(); ++i) {
        const GGBankSample& sample = contents.samples[i];
        // Streamed Wave samples are still decoded here; only streamed Vorbis samples are left for
        // the engine's thread.
        if (sample.streamed && sample.codec == GGSampleCodec::Vorbis)
            continue;
        std::vector<uint8_t> fileBytes;
        std::span<const uint8_t> bytes;
        // A stream is passed only when just the tables were read, so the sample must be fetched by
        // its offset from the start of the bank.
        if (stream) {
            if (!seekStream(*stream, sample.offset) || !readExactly(*stream, fileBytes, sample.size))
                return refuse(state, bank->name.c_str(), GGSoundResult::FileEndOfData,
                              "sample " + sample.name + " cannot be read");
            bytes = fileBytes;
        } else {
            // The header's contract has readSoundBank check every sample against the file size, so
            // this subspan stays inside bytes that were read whole.
            bytes = std::span(bank->bytes).subspan(sample.offset, sample.size);
        }
        GGPcm pcm;
        const GGDecodeResult result = decodeSample(sample.codec, bytes, pcm);
        if (result.result != GGSoundResult::Ok)
            return refuse(state, bank->name.c_str(), result.result,
                          "sample " + sample.name + ": " + result.message);
        // The frames live in OpenAL's buffer from here on; silent voices
        // need only the length.
        auto decoded = std::make_unique<GGDecodedSample>();
        // Length from frames and rate, for example 44100 frames at 22050 Hz gives 2.0 seconds.
        decoded->seconds = static_cast<double>(pcm.frames()) / pcm.rate;
        // Without a device no buffer is made and only the length is kept.
        if (state.device) {
            alGenBuffers(1, &decoded->buffer);
            // decodeSample only yields one or two channels, so anything other than 2 is mono; the
            // size is in bytes, two per sample.
            alBufferData(decoded->buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                         pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)),
                         pcm.rate);
        }
        bank->decoded[i] = std::move(decoded);
    }
    // A later bank's path for the same id replaces the earlier one.
    for (const GGBankPath& path : contents.paths)
        state.paths[path.id] = path.path;
    for (const GGBankBus& bus : contents.buses) {
        // operator[] creates the bus or overwrites the parent and volume of a bus with the same id
        // from an earlier bank.
        GGSoundBus& entry = state.buses[bus.id];
        entry.parentId = bus.parentId;
        entry.volume = bus.volume;
        // Only paths already known are found; unlike events, buses and VCAs entered before their
        // strings bank keep an empty path.
        const auto path = state.paths.find(bus.id);
        entry.path = path != state.paths.end() ? path->second : std::string();
    }
    for (const GGBankVCA& vca : contents.vcas) {
        GGSoundVCA& entry = state.vcas[vca.id];
        entry.volume = vca.volume;
        entry.buses = vca.buses;
        const auto path = state.paths.find(vca.id);
        entry.path = path != state.paths.end() ? path->second : std::string();
    }
    for (const GGBankEvent& event : contents.events) {
        auto description = std::make_unique<GGEventDescription>();
        // Both pointers lead into the bank, which stays alive in state.banks; state.events keeps a
        // plain pointer while bank->events owns the description.
        description->bank = bank.get();
        description->event = &event;
        const auto path = state.paths.find(event.id);
        description->path = path != state.paths.end() ? path->second : std::string();
        state.events[event.id] = description.get();
        bank->events.push_back(std::move(description));
    }
    // Paths of events from banks loaded before their strings bank.
    for (auto& [id, description] : state.events) {
        if (description->path.empty() && state.paths.contains(id))
            description->path = state.paths[id];
    }
    // Moving the unique_ptr does not move the bank itself, so the pointers taken above stay valid.
    state.banks.push_back(std::move(bank));
    return GGSoundResult::Ok;
}

GGSoundResult loadBankFileLocked(State& state, const char* name, GGBankLoading loading)
{
    // Returned without a lastError; reportRefusal does not log this case.
    if (!state.started)
        return GGSoundResult::Uninitialized;
    GGStreamOpening opening = openStream(name);
    if (!opening.stream) {
        refuse(state, name, GGSoundResult::FileNotFound, "file not found");
        return GGSoundResult::FileNotFound;
    }
    GGReadStream& stream = *opening.stream;
    auto bank = std::make_unique<GGSoundBankInfo>();
    bank->name = name;
    std::vector<uint8_t> tables;
    GGSoundResult result = GGSoundResult::Ok;
    if (loading == GGBankLoading::Whole) {
        // A whole load takes the file's full size in one read, sample data included.
        if (!readExactly(stream, bank->bytes, static_cast<size_t>(opening.size)))
            result = GGSoundResult::FileEndOfData;
    } else {
        // streamName is set even when this read fails, but the bank is then dropped below.
        result = readTables(stream, opening.size, tables);
        if (usingArchives()) {
            // Inside an archive the entry name is what the engine's thread reopens; for loose
            // files the full path is resolved now, and the bare name is used when none is found.
            bank->streamName = name;
        } else {
            const std::optional<std::string> path = findFilePath(name);
            bank->streamName = path ? *path : std::string(name);
        }
    }
    if (result != GGSoundResult::Ok) {
        refuse(state, name, result, "the file ends early");
        closeStream(std::move(opening.stream));
        return result;
    }
    const bool whole = loading == GGBankLoading::Whole;
    // The full file size goes with the bytes, so chunks that were not read are judged against the
    // real file.
    GGBankReadResult read =
        readSoundBank(whole ? std::span<const uint8_t>(bank->bytes) : std::span<const uint8_t>(tables),
                      static_cast<uint64_t>(opening.size));
    if (read.result != GGSoundResult::Ok) {
        refuse(state, name, read.result, read.message);
        closeStream(std::move(opening.stream));
        return read.result;
    }
    bank->contents = std::move(read.contents);
    // installBank gets the stream only for a tables-only load; it is closed afterwards in every
    // case.
    result = installBank(state, std::move(bank), whole ? nullptr : opening.stream.get());
    closeStream(std::move(opening.stream));
    return result;
}

GGSoundResult loadBankMemoryLocked(State& state, std::span<const uint8_t> bytes, const char* name)
{
    if (!state.started)
        return GGSoundResult::Uninitialized;
    auto bank = std::make_unique<GGSoundBankInfo>();
    bank->name = name;
    // The bytes are copied, so the caller's span need not outlive this call.
    bank->bytes.assign(bytes.begin(), bytes.end());
    GGBankReadResult read = readSoundBank(bank->bytes);
    if (read.result != GGSoundResult::Ok) {
        refuse(state, name, read.result, read.message);
        return read.result;
    }
    bank->contents = std::move(read.contents);
    const GGSoundResult result = installBank(state, std::move(bank), nullptr);
    return result;
}

// The warning goes out once the lock is released: a warning may itself play
// a sound.
GGSoundResult reportRefusal(const State& state, GGSoundResult result, std::unique_lock<std::mutex>& lock)
{
    if (result == GGSoundResult::Ok || result == GGSoundResult::Uninitialized)
        return result;
    // Copied while still locked, because another thread could overwrite lastError once the lock is
    // released.
    const std::string message = state.lastError;
    // unique_lock tracks that it no longer owns the mutex, so its destructor in the caller does
    // not unlock again.
    lock.unlock();
    logWarning("Sound bank %s (%s)", message.c_str(), soundResultMessage(result));
    return result;
}

} // namespace

GGSoundResult GGSoundSystem::loadBankFile(const char* name, GGBankLoading loading)
{
    // The lock is held for the whole load, including file reading and decoding.
    std::unique_lock lock(m_state->mutex);
    return reportRefusal(*m_state, loadBankFileLocked(*m_state, name, loading), lock);
}

GGSoundResult GGSoundSystem::loadBankMemory(std::span<const uint8_t> bytes, const char* name)
{
    std::unique_lock lock(m_state->mutex);
    return reportRefusal(*m_state, loadBankMemoryLocked(*m_state, bytes, name), lock);
}
