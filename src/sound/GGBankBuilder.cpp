// The bank builder and lister of the asset tool. The description is value
// text; every path, bus reference and file is checked before anything is
// written, and a message names the first mistake.
#include "sound/GGBankBuilder.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGJson.h"
#include "core/GGString.h"
#include "sound/GGSoundBank.h"
#include "sound/GGSoundDecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

// The file read from the builder's directory, and also the prefix refuse() puts before every
// message that does not already start with it.
constexpr const char* kDescription = "bank.json";

// One row of a name table: the word written in bank.json and the enum value it stands for, kept as
// a byte so one lookup serves both enums.
struct NamedValue {
    std::string_view name;
    uint8_t value;
};

// Words accepted for an event's "pick"; listSoundBank reads the same table back through nameOf.
constexpr NamedValue kPickRules[] = {{"random", static_cast<uint8_t>(GGPickRule::Random)},
                                     {"sequential", static_cast<uint8_t>(GGPickRule::Sequential)},
                                     {"parameter", static_cast<uint8_t>(GGPickRule::Parameter)}};
constexpr NamedValue kTargets[] = {{"volume", static_cast<uint8_t>(GGParameterTarget::Volume)},
                                   {"pitch", static_cast<uint8_t>(GGParameterTarget::Pitch)},
                                   {"choice", static_cast<uint8_t>(GGParameterTarget::Choice)}};

// Linear search by name; an unknown word gives nullopt, which each caller turns into a refusal
// message.
std::optional<uint8_t> valueNamed(std::span<const NamedValue> table, std::string_view name)
{
    for (const NamedValue& row : table) {
        if (row.name == name)
            return row.value;
    }
    return std::nullopt;
}

// The reverse lookup used by the listing; a value absent from the table prints as "?" instead of
// failing.
std::string_view nameOf(std::span<const NamedValue> table, uint8_t value)
{
    for (const NamedValue& row : table) {
        if (row.value == value)
            return row.name;
    }
    return "?";
}

// A null string becomes "", which the path, bus and file checks then refuse.
std::string text(const GGString* string) { return string ? std::string(string->view()) : std::string(); }

// The fallback is used whenever getString finds no string under the key.
std::string stringValue(const GGDictionary* dictionary, const char* key, const char* fallback)
{
    const GGString* value = dictionary->getString(key, nullptr);
    return value ? text(value) : std::string(fallback);
}

// Collects one build. The sounds contents (events, samples) and the strings contents (buses, VCAs,
// paths) are filled side by side, with m_pathOfId shared by every path kind so colliding ids are
// caught across kinds. Each read step returns false after refuse() has stored the message, and
// build() stops at the first false.
class Builder {
  public:
    explicit Builder(std::string directory) : m_directory(std::move(directory)) {}

    // Buses are read before VCAs and events because both look their buses up through isBus. The
    // root "bus:/" is registered first, with parent 0 and volume 1, so it can be the default bus
    // of an event and the parent of every top-level bus. On failure the returned build carries
    // only the error, with empty bank bytes and zero counts.
    GGBankBuild build()
    {
        GGData* data = loadDataFromFile((m_directory + "/" + kDescription).c_str(), 0, 0, -1);
        if (!data)
            return fail(std::string(kDescription) + " cannot be read");
        const GGDictionary* root = asDictionary(parseData(data, nullptr));
        if (!root)
            return fail(std::string(kDescription) + " is not a dictionary");
        m_strings.kind = GGBankKind::Strings;
        addPath("bus:/");
        m_strings.buses.push_back({soundPathId("bus:/"), 0, 1});
        if (!readBuses(root->getDictionary("buses", nullptr)) ||
            !readVCAs(root->getDictionary("vcas", nullptr)) ||
            !readEvents(root->getDictionary("events", nullptr)))
            return std::move(m_result);
        // The sounds bank gets the raw file bytes in m_data, index for index with
        // m_sounds.samples; the strings bank has no sample data.
        m_result.sounds = writeSoundBank(m_sounds, m_data);
        m_result.strings = writeSoundBank(m_strings, {});
        m_result.eventCount = m_sounds.events.size();
        m_result.sampleCount = m_sounds.samples.size();
        m_result.busCount = m_strings.buses.size();
        m_result.vcaCount = m_strings.vcas.size();
        m_result.pathCount = m_strings.paths.size();
        return std::move(m_result);
    }

  private:
    // Used where the caller returns the whole build rather than a bool.
    GGBankBuild fail(std::string message)
    {
        refuse(std::move(message));
        return std::move(m_result);
    }
    // Keeps the first mistake; the build stops there.
    bool refuse(std::string message)
    {
        // Messages from the top of build() already start with the file name; the rest get it
        // prefixed, giving e.g. "bank.json: bus bus:/a: volume must be 0 or more".
        m_result.error = message.starts_with(kDescription) ? std::move(message)
                                                           : std::string(kDescription) + ": " + message;
        return false;
    }

    // Banks refer to everything by 32-bit id, so two paths with the same id could not be told
    // apart. A second path hashing to an id already taken is refused, and the first holder is
    // named in the message.
    bool addPath(const std::string& path)
    {
        const uint32_t id = soundPathId(path);
        const auto [at, added] = m_pathOfId.emplace(id, path);
        if (!added)
            return refuse(path + " has the same id as " + at->second + "; rename one of them");
        m_strings.paths.push_back({id, path});
        return true;
    }

    bool checkPath(const std::string& path, std::string_view prefix)
    {
        // Refused: a wrong prefix, the bare prefix with no name, a trailing slash, an empty
        // segment such as "bus:/a//b", and anything longer than the 16-bit length a bank's text
        // field can state (Writer::text would cut it short).
        if (!path.starts_with(prefix) || path.size() == prefix.size() || path.back() == '/' ||
            path.find("//") != std::string::npos || path.size() > UINT16_MAX)
            return refuse("\"" + path + "\" is not a path of the form " + std::string(prefix) + "name");
        return true;
    }

    // A bus entry whose value is not a dictionary still declares the bus, with volume 1.
    bool readBuses(const GGDictionary* buses)
    {
        if (!buses)
            return true;
        // Parents first: a shorter path sorts before the paths below it.
        std::vector<std::pair<std::string, const GGDictionary*>> sorted;
        for (const GGDictionary::Entry& entry : *buses)
            sorted.emplace_back(text(entry.key.get()), asDictionary(entry.value.get()));
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [path, settings] : sorted) {
            if (!checkPath(path, "bus:/"))
                return false;
            // The parent is everything before the last slash. Index 4 is the slash inside "bus:/",
            // so "bus:/music" has parent "bus:/", while "bus:/music/lead" (last slash at 10) has
            // parent "bus:/music".
            const size_t slash = path.rfind('/');
            const std::string parent = slash == 4 ? std::string("bus:/") : path.substr(0, slash);
            if (!isBus(parent))
                return refuse("bus " + path + ": its parent " + parent + " is not declared");
            const float volume = settings ? settings->getFloat("volume", 1) : 1;
            // Written negated so that NaN, for which every comparison is false, is refused too.
            if (!(volume >= 0))
                return refuse("bus " + path + ": volume must be 0 or more");
            if (!addPath(path))
                return false;
            // The parent is stored by id; readSoundBank later checks that this id is among the
            // bank's buses.
            m_strings.buses.push_back({soundPathId(path), soundPathId(parent), volume});
        }
        return true;
    }

    // Only a path already registered by addPath counts; the prefix test keeps a registered VCA or
    // event path from passing as a bus.
    bool isBus(const std::string& path) const
    {
        return path.starts_with("bus:/") && m_pathOfId.contains(soundPathId(path));
    }

    // VCAs are taken in the dictionary's own order. Each needs a dictionary, and its "buses" list
    // may be absent, giving a VCA with no buses. A list entry that is not a string reads as "" and
    // is refused as undeclared.
    bool readVCAs(const GGDictionary* vcas)
    {
        if (!vcas)
            return true;
        for (const GGDictionary::Entry& entry : *vcas) {
            const std::string path = text(entry.key.get());
            const GGDictionary* settings = asDictionary(entry.value.get());
            if (!checkPath(path, "vca:/"))
                return false;
            if (!settings)
                return refuse("vca " + path + " needs a dictionary with its buses");
            GGBankVCA vca{soundPathId(path), settings->getFloat("volume", 1), {}};
            if (!(vca.volume >= 0))
                return refuse("vca " + path + ": volume must be 0 or more");
            if (const GGArray* buses = settings->getArray("buses", nullptr)) {
                for (GGObject* bus : *buses) {
                    const std::string busPath = text(asString(bus));
                    if (!isBus(busPath))
                        return refuse("vca " + path + ": bus \"" + busPath + "\" is not declared");
                    vca.buses.push_back(soundPathId(busPath));
                }
            }
            // Registered last, so a VCA refused for a bad bus leaves no path behind.
            if (!addPath(path))
                return false;
            m_strings.vcas.push_back(std::move(vca));
        }
        return true;
    }

    // The index of the file in the sample table, adding it the first time.
    std::optional<uint32_t> sampleFor(const std::string& event, const std::string& file, bool streamed)
    {
        // A file named by several events is stored once and shared by index. A sample record has a
        // single streamed flag, so events that disagree about it are refused.
        const auto known = m_sampleOfFile.find(file);
        if (known != m_sampleOfFile.end()) {
            if (m_sounds.samples[known->second].streamed != streamed) {
                refuse("event " + event + ": " + file + " is streamed by one event and not by another");
                return std::nullopt;
            }
            return known->second;
        }
        // The codec comes from the extension alone, compared case-sensitively, so "a.OGG" is
        // refused.
        GGSampleCodec codec;
        if (file.ends_with(".ogg")) {
            codec = GGSampleCodec::Vorbis;
        } else if (file.ends_with(".wav")) {
            codec = GGSampleCodec::Wave;
        } else {
            refuse("event " + event + ": " + file + " is neither .ogg nor .wav");
            return std::nullopt;
        }
        if (streamed && codec != GGSampleCodec::Vorbis) {
            refuse("event " + event + ": only .ogg files stream (" + file + ")");
            return std::nullopt;
        }
        const std::string path = m_directory + "/" + file;
        const std::optional<GGOpenedFile> opened = openForReading(path.c_str());
        if (!opened) {
            refuse("event " + event + ": " + file + " cannot be read");
            return std::nullopt;
        }
        // The size is checked before the vector is sized from it.
        if (opened->size > INT32_MAX) {
            refuse("event " + event + ": " + file + " is larger than 2 GB");
            return std::nullopt;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(opened->size));
        if (readFileAt(opened->handle, 0, bytes) != opened->size) {
            refuse("event " + event + ": " + file + " cannot be read");
            return std::nullopt;
        }
        GGPcm pcm;
        // Decoding only proves the file plays; the PCM is dropped and the bank keeps the encoded
        // bytes.
        const GGDecodeResult decoded = decodeSample(codec, bytes, pcm);
        if (decoded.result != GGSoundResult::Ok) {
            refuse("event " + event + ": " + file + ": " + decoded.message);
            return std::nullopt;
        }
        // Bank offsets and sizes are 32-bit, so the running total of all distinct files must stay
        // at or below UINT32_MAX minus 1<<24, which is 16777216 bytes short of it.
        m_sampleTotal += bytes.size();
        if (m_sampleTotal > UINT32_MAX - (1u << 24)) {
            refuse("the sound files add up to more than a bank can hold (4 GB)");
            return std::nullopt;
        }
        // Offset and size stay 0 here; writeSoundBank fills both from m_data, which must stay
        // index-aligned with m_sounds.samples for that.
        m_sounds.samples.push_back({file, codec, streamed, 0, 0});
        m_data.push_back(std::move(bytes));
        const uint32_t index = static_cast<uint32_t>(m_sounds.samples.size() - 1);
        m_sampleOfFile[file] = index;
        return index;
    }

    // Each entry becomes one parameter, in dictionary order. "drives" defaults to volume, "min" to
    // 0, "max" to 1 and "value" to the maximum, so {"min": 0, "max": 10} starts at 10.
    bool readParameters(const std::string& path, const GGDictionary* parameters, GGBankEvent& event)
    {
        if (!parameters)
            return true;
        for (const GGDictionary::Entry& entry : *parameters) {
            const std::string name = text(entry.key.get());
            const GGDictionary* settings = asDictionary(entry.value.get());
            if (!settings)
                return refuse("event " + path + ": parameter " + name + " needs a dictionary");
            const std::optional<uint8_t> target =
                valueNamed(kTargets, stringValue(settings, "drives", "volume"));
            if (!target)
                return refuse("event " + path + ": parameter " + name +
                              " drives \"volume\", \"pitch\" or \"choice\", not \"" +
                              stringValue(settings, "drives", "") + "\"");
            GGBankParameter parameter{name, static_cast<GGParameterTarget>(*target),
                                      settings->getFloat("min", 0), settings->getFloat("max", 1), 0};
            parameter.initial = settings->getFloat("value", parameter.maximum);
            // Negated so that a NaN bound is refused as well.
            if (!(parameter.minimum <= parameter.maximum))
                return refuse("event " + path + ": parameter " + name + " has min above max");
            event.parameters.push_back(std::move(parameter));
        }
        return true;
    }

    // Checks path, settings, bus (default "bus:/"), pick (default random), numbers, files and
    // parameters in that order, and registers the path only once all of them have passed.
    bool readEvent(const std::string& path, const GGDictionary* settings)
    {
        if (!checkPath(path, "event:/"))
            return false;
        if (!settings)
            return refuse("event " + path + " needs a dictionary of settings");
        GGBankEvent event;
        event.id = soundPathId(path);
        const std::string bus = stringValue(settings, "bus", "bus:/");
        if (!isBus(bus))
            return refuse("event " + path + ": bus \"" + bus + "\" is not declared");
        event.busId = soundPathId(bus);
        const std::optional<uint8_t> pick = valueNamed(kPickRules, stringValue(settings, "pick", "random"));
        if (!pick)
            return refuse("event " + path + ": pick is \"random\", \"sequential\" or \"parameter\"");
        event.pick = static_cast<GGPickRule>(*pick);
        event.looping = settings->getBool("loop", false);
        event.is3D = settings->getBool("3d", false);
        event.volume = settings->getFloat("volume", 1);
        event.pitch = settings->getFloat("pitch", 1);
        event.minDistance = settings->getFloat("min", 1);
        event.maxDistance = settings->getFloat("max", 20);
        event.fadeOut = settings->getFloat("fadeout", 0);
        // Each test is negated so NaN fails. isfinite refuses an infinite maximum, and min ≥ 0
        // with min ≤ max then keeps the minimum finite too.
        if (!(event.volume >= 0) || !(event.pitch > 0) || !(event.fadeOut >= 0) ||
            !(event.minDistance >= 0) || !(event.minDistance <= event.maxDistance) ||
            !std::isfinite(event.maxDistance))
            return refuse(
                "event " + path +
                ": volume, fadeout and min must be 0 or more, pitch above 0, and min not above max");
        // One "stream" flag applies to every file of the event.
        const bool streamed = settings->getBool("stream", false);
        const GGArray* files = settings->getArray("files", nullptr);
        if (!files || files->count() == 0)
            return refuse("event " + path + " needs \"files\", a list of one or more sound files");
        // Files keep their list order in event.samples. An entry that is not a string reads as "",
        // and sampleFor refuses it for its extension.
        for (GGObject* file : *files) {
            const std::optional<uint32_t> index = sampleFor(path, text(asString(file)), streamed);
            if (!index)
                return false;
            event.samples.push_back(*index);
        }
        if (!readParameters(path, settings->getDictionary("parameters", nullptr), event))
            return false;
        // Pick "parameter" is only accepted when at least one parameter of the event drives
        // choice.
        const bool hasChoice =
            std::any_of(event.parameters.begin(), event.parameters.end(),
                        [](const auto& p) { return p.target == GGParameterTarget::Choice; });
        if (event.pick == GGPickRule::Parameter && !hasChoice)
            return refuse("event " + path + ": pick \"parameter\" needs a parameter that drives \"choice\"");
        if (!addPath(path))
            return false;
        m_sounds.events.push_back(std::move(event));
        return true;
    }

    // An absent or empty "events" dictionary is refused, so a successful build always has at least
    // one event.
    bool readEvents(const GGDictionary* events)
    {
        if (!events || events->count() == 0)
            return refuse("\"events\" must hold at least one event");
        // A std::map orders events by path, so events, and the sample indices handed out on first
        // use, follow path order rather than the dictionary's iteration order.
        std::map<std::string, const GGDictionary*> sorted;
        for (const GGDictionary::Entry& entry : *events)
            sorted[text(entry.key.get())] = asDictionary(entry.value.get());
        for (const auto& [path, settings] : sorted) {
            if (!readEvent(path, settings))
                return false;
        }
        return true;
    }

    std::string m_directory;
    GGBankBuild m_result;
    // Events and samples, written as the sounds bank.
    GGSoundBankContents m_sounds;
    // Buses, VCAs and paths, written as the strings bank; its kind is set at the start of build().
    GGSoundBankContents m_strings;
    // Encoded file bytes, one entry per sample, in the same order as m_sounds.samples.
    std::vector<std::vector<uint8_t>> m_data;
    // Every registered path by id, across buses, VCAs and events, used for the collision check and
    // isBus.
    std::map<uint32_t, std::string> m_pathOfId;
    // Sample index by file name exactly as written in bank.json, so "a.ogg" and "./a.ogg" count as
    // different files.
    std::map<std::string, uint32_t> m_sampleOfFile;
    // Bytes of all distinct sample files so far; 64-bit, so the sum cannot wrap before it is
    // compared.
    uint64_t m_sampleTotal = 0;
};

// %g keeps listings short: 1 prints as "1", 0.25 as "0.25" and 20 as "20".
std::string number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

} // namespace

// A fresh Builder for each call, so no state carries over between builds.
GGBankBuild buildSoundBanks(const std::string& directory) { return Builder(directory).build(); }

// Output is events with their parameters, then buses, then VCAs. Ids are named from the bank
// itself when it is a strings bank, otherwise from the optional strings bank. An id found in
// neither prints as "#" followed by its decimal value.
std::string listSoundBank(std::span<const uint8_t> bank, std::span<const uint8_t> strings, std::string& error)
{
    const GGBankReadResult read = readSoundBank(bank);
    if (read.result != GGSoundResult::Ok) {
        error = read.message;
        return {};
    }
    GGSoundBankContents names;
    // A strings bank listed alone supplies its own names; it cannot hold events, so only its buses
    // and VCAs show.
    if (read.contents.kind == GGBankKind::Strings) {
        names = read.contents;
    } else if (!strings.empty()) {
        GGBankReadResult stringsRead = readSoundBank(strings);
        // A strings bank that reads correctly but has the sounds kind carries no message, hence
        // the fallback text.
        if (stringsRead.result != GGSoundResult::Ok || stringsRead.contents.kind != GGBankKind::Strings) {
            error =
                "strings bank: " + (stringsRead.message.empty() ? "not a strings bank" : stringsRead.message);
            return {};
        }
        names = std::move(stringsRead.contents);
    }
    std::map<uint32_t, std::string> pathOf;
    for (const GGBankPath& path : names.paths)
        pathOf[path.id] = path.path;
    const auto name = [&](uint32_t id) {
        const auto found = pathOf.find(id);
        return found != pathOf.end() ? found->second : "#" + std::to_string(id);
    };

    std::map<std::string, std::string> events;
    for (const GGBankEvent& event : read.contents.events) {
        std::string line = "event " + name(event.id) + " bus=" + name(event.busId) +
                           " pick=" + std::string(nameOf(kPickRules, static_cast<uint8_t>(event.pick))) +
                           " loop=" + (event.looping ? "1" : "0") + " 3d=" + (event.is3D ? "1" : "0") +
                           " volume=" + number(event.volume) + " pitch=" + number(event.pitch) +
                           " min=" + number(event.minDistance) + " max=" + number(event.maxDistance) +
                           " fadeout=" + number(event.fadeOut) + " samples=";
        for (size_t i = 0; i < event.samples.size(); ++i) {
            // The index is in range because readSoundBank refuses an event naming a sample past
            // the end of the table.
            const GGBankSample& sample = read.contents.samples[event.samples[i]];
            line += (i ? "," : "") + sample.name + (sample.streamed ? "(stream)" : "");
        }
        line += "\n";
        for (const GGBankParameter& parameter : event.parameters)
            line += "  parameter " + parameter.name +
                    " drives=" + std::string(nameOf(kTargets, static_cast<uint8_t>(parameter.target))) +
                    " min=" + number(parameter.minimum) + " max=" + number(parameter.maximum) +
                    " value=" + number(parameter.initial) + "\n";
        // Keyed by display name, so the output order does not depend on the order of events in the
        // file.
        events[name(event.id)] = line;
    }
    std::map<std::string, std::string> buses;
    for (const GGBankBus& bus : names.buses) {
        // The root bus has parent id 0 and prints "parent=-".
        buses[name(bus.id)] = "bus " + name(bus.id) + " parent=" + (bus.parentId ? name(bus.parentId) : "-") +
                              " volume=" + number(bus.volume) + "\n";
    }
    std::map<std::string, std::string> vcas;
    for (const GGBankVCA& vca : names.vcas) {
        std::string line = "vca " + name(vca.id) + " volume=" + number(vca.volume) + " buses=";
        for (size_t i = 0; i < vca.buses.size(); ++i)
            line += (i ? "," : "") + name(vca.buses[i]);
        vcas[name(vca.id)] = line + "\n";
    }
    std::string out;
    // Groups are concatenated in the fixed order events, buses, VCAs.
    for (const auto* lines : {&events, &buses, &vcas}) {
        for (const auto& [key, line] : *lines)
            out += line;
    }
    return out;
}
