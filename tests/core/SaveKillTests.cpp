// Saves that survive a kill: a child process writes the user preferences
// and the scrambled private store over and over, each write a new
// generation of a large, self-checking value, and is killed with SIGKILL at
// a random moment. Each store on disk must then read back cleanly as the
// generation before the interrupted write or the one it was writing, and
// the kills must not litter the folder with temporary files.
#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGEnvelope.h"
#include "core/GGFileIO.h"
#include "core/GGJson.h"
#include "core/GGPaths.h"
#include "core/GGString.h"
#include "core/GGUserPrefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// 64 KB a store: large enough that a fair share of kills land inside a
// write (about one in four here), small enough for many generations a
// second, spread over several keys.
constexpr int kPayloadKeys = 4;
constexpr size_t kPayloadBytes = 16000;
constexpr int kRounds = 40;

std::string payloadFor(int32_t generation, int key)
{
    return std::string(kPayloadBytes, static_cast<char>('a' + (generation + key) % 26));
}

std::string payloadKey(int key) { return "payload" + std::to_string(key); }

void report(int reportFd, int32_t value)
{
    if (write(reportFd, &value, sizeof value) != sizeof value)
        _exit(4);
}

// The child's endless loop: the next generation's number negated down the
// pipe, the generation into Prefs.json, then into Save.dat, then its number
// down the pipe. Never returns.
[[noreturn]] void writeForever(int reportFd)
{
    const GGPoolScope pool;
    int32_t generation = userPrefs()->getInt("generation", 0);
    for (;;) {
        ++generation;
        report(reportFd, -generation);
        const GGPoolScope round;
        for (GGUserPrefs* store : {userPrefs(), privatePrefs()}) {
            store->setInt("generation", generation);
            for (int key = 0; key < kPayloadKeys; ++key)
                store->setString(payloadKey(key).c_str(), payloadFor(generation, key).c_str());
            if (!store->save(GGPrefsSave::Always))
                _exit(3);
        }
        report(reportFd, generation);
    }
}

struct Store {
    const char* name;
    int scrambleMode;
};
constexpr Store kStores[] = {{"Prefs.json", kScrambleNone}, {"Save.dat", kScramblePrivate}};

// The store a leftover name belongs to: STORE.XXXXXX, six characters of
// the temporary alphabet.
const Store* storeOfTemporary(const std::string& name)
{
    for (const Store& store : kStores) {
        const std::string prefix = std::string(store.name) + ".";
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            return &store;
    }
    return nullptr;
}

// The generation a store file holds (0 when there is no file yet), when it
// parses cleanly and its payload matches it; nothing otherwise.
std::optional<int32_t> storedGeneration(const std::string& path, int scrambleMode)
{
    if (!std::filesystem::exists(path))
        return 0;
    const GGPoolScope pool;
    clearLastParseError();
    const GGData* data = loadDataFromFile(path.c_str(), scrambleMode, 0, -1);
    const GGDictionary* values = data ? asDictionary(parseData(data, nullptr)) : nullptr;
    if (!values || lastParseError())
        return std::nullopt;
    const int32_t generation = values->getInt("generation", -1);
    if (generation < 1)
        return std::nullopt;
    for (int key = 0; key < kPayloadKeys; ++key) {
        const GGString* payload = asString(values->objectFor(payloadKey(key).c_str()));
        if (!payload || payload->view() != payloadFor(generation, key))
            return std::nullopt;
    }
    return generation;
}

class SaveKill : public testing::Test {
  protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "save-kill-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        setDataDirectoryPath(m_folder.c_str());
        discardPrefs();
    }

    void TearDown() override
    {
        discardPrefs();
        setDataDirectoryPath(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    struct Killed {
        // The last generation fully saved (0 for none, -1 when no writer
        // could start).
        int32_t saved = -1;
        // Whether the kill came while a generation was being saved.
        bool midSave = false;
    };

    // Starts a writer and kills it after DELAY microseconds.
    Killed killWriterAfter(uint32_t delay)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return {};
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            writeForever(pipeFds[1]);
        }
        close(pipeFds[1]);
        usleep(delay);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";
        Killed killed{.saved = 0};
        int32_t reported = 0;
        while (read(pipeFds[0], &reported, sizeof reported) == sizeof reported) {
            killed.midSave = reported < 0;
            if (reported > 0)
                killed.saved = reported;
        }
        close(pipeFds[0]);
        return killed;
    }

    // Everything in the folder but the stores themselves.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "Prefs.json" && name != "Save.dat")
                names.push_back(name);
        }
        return names;
    }

    // Moves the file's modification time SECONDS into the past.
    bool age(const std::string& name, int seconds) const
    {
        timespec times[2] = {};
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= seconds;
        times[1] = times[0];
        return utimensat(AT_FDCWD, (m_folder + "/" + name).c_str(), times, 0) == 0;
    }

    std::string m_folder;
};

TEST_F(SaveKill, AKilledWriterLeavesEachStoreAtTheOldOrTheNewGeneration)
{
    std::mt19937 delays(20240611);
    // What the stores held before the round; a writer continues from
    // Prefs.json, and Save.dat, written second, may be one behind it.
    int32_t prefsBefore = 0;
    int32_t saveBefore = 0;
    int midSaveKills = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Killed killed = killWriterAfter(2000 + delays() % 100000);
        const int32_t reported = killed.saved;
        ASSERT_GE(reported, 0) << "round " << round;
        midSaveKills += killed.midSave;
        const std::optional<int32_t> prefs = storedGeneration(m_folder + "/Prefs.json", kScrambleNone);
        const std::optional<int32_t> save = storedGeneration(m_folder + "/Save.dat", kScramblePrivate);
        ASSERT_TRUE(prefs) << "round " << round << ": Prefs.json does not read back whole";
        ASSERT_TRUE(save) << "round " << round << ": Save.dat does not read back whole";
        // The last generation both stores completed, and the one being
        // written when the kill came.
        const int32_t old = reported > 0 ? reported : prefsBefore;
        EXPECT_TRUE(*prefs == old || *prefs == old + 1)
            << "round " << round << ": Prefs.json holds " << *prefs << ", expected " << old << " or "
            << old + 1;
        const int32_t oldSave = reported > 0 ? reported : saveBefore;
        EXPECT_TRUE(*save == oldSave || *save == old + 1) << "round " << round << ": Save.dat holds " << *save
                                                          << ", expected " << oldSave << " or " << old + 1;
        EXPECT_LE(*save, *prefs) << "round " << round;
        prefsBefore = *prefs;
        saveBefore = *save;
    }
    EXPECT_GT(prefsBefore, 1) << "the writers saved too little to show anything";
    // Without kills in the middle of a save the rounds proved nothing.
    EXPECT_GT(midSaveKills, 0);

    // A temporary has a name only between being linked, whole and flushed,
    // and being renamed over its store: a kill can leave nothing else
    // behind, and what it leaves there is swept by a later writer once it is
    // stale.
    for (const std::string& name : leftovers()) {
        const Store* store = storeOfTemporary(name);
        ASSERT_NE(store, nullptr) << name << " is not a temporary of a store";
        EXPECT_TRUE(storedGeneration(m_folder + "/" + name, store->scrambleMode))
            << name << " was left before it was whole";
        // Ten minutes and more later, a player starts the game again.
        ASSERT_TRUE(age(name, 11 * 60)) << name;
    }
    // A stale temporary of each store as an older version would leave it,
    // and a fresh one that may be another writer's work in progress.
    for (const char* stale : {"Prefs.json.Ab3xYz", "Save.dat.Q1w2E3"}) {
        std::ofstream(m_folder + "/" + stale) << "half a sto";
        ASSERT_TRUE(age(stale, 3600)) << stale;
    }
    std::ofstream(m_folder + "/Prefs.json.fresh1") << "in progress";

    discardPrefs();
    for (GGUserPrefs* store : {userPrefs(), privatePrefs()})
        ASSERT_TRUE(store->save(GGPrefsSave::Always));
    EXPECT_EQ(leftovers(), std::vector<std::string>{"Prefs.json.fresh1"});
}

} // namespace
