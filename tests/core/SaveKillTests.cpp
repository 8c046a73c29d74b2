// Saves that survive a kill: a child process writes the user preferences
// and the scrambled private store over and over, each write a new
// generation of a large, self-checking value, and is killed with SIGKILL at
// a random moment. Each store on disk must then read back cleanly as the
// generation before the interrupted write or the one it was writing.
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

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 64 KB a store: large enough that a fair share of kills land inside a
// write (about one in four here), small enough for many generations a
// second. The value text keeps tokens under 64,000 bytes, hence several keys.
constexpr int kPayloadKeys = 4;
constexpr size_t kPayloadBytes = 16000;
constexpr int kRounds = 40;

std::string payloadFor(int32_t generation, int key)
{
    return std::string(kPayloadBytes, static_cast<char>('a' + (generation + key) % 26));
}

std::string payloadKey(int key) { return "payload" + std::to_string(key); }

// The child's endless loop: the next generation into Prefs.json, then into
// Save.dat, then its number down the pipe. Never returns.
[[noreturn]] void writeForever(int reportFd)
{
    const GGPoolScope pool;
    int32_t generation = userPrefs()->getInt("generation", 0);
    for (;;) {
        ++generation;
        const GGPoolScope round;
        for (GGUserPrefs* store : {userPrefs(), privatePrefs()}) {
            store->setInt("generation", generation);
            for (int key = 0; key < kPayloadKeys; ++key)
                store->setString(payloadKey(key).c_str(), payloadFor(generation, key).c_str());
            if (!store->save(GGPrefsSave::Always))
                _exit(3);
        }
        if (write(reportFd, &generation, sizeof generation) != sizeof generation)
            _exit(4);
    }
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

    // Starts a writer, kills it after DELAY microseconds and answers the
    // last generation it reported as fully saved (0 for none).
    int32_t killWriterAfter(uint32_t delay)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return -1;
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
        int32_t last = 0;
        int32_t reported = 0;
        while (read(pipeFds[0], &reported, sizeof reported) == sizeof reported)
            last = reported;
        close(pipeFds[0]);
        return last;
    }

    int leftTemporaries() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            count += name != "Prefs.json" && name != "Save.dat";
        }
        return count;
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
    for (int round = 0; round < kRounds; ++round) {
        const int32_t reported = killWriterAfter(2000 + delays() % 100000);
        ASSERT_GE(reported, 0) << "round " << round;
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
    // Kills inside a write leave its temporary file behind; without any the
    // rounds never interrupted a write and proved nothing.
    EXPECT_GT(leftTemporaries(), 0);
}

} // namespace
