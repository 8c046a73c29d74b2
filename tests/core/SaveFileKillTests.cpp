// A save that survives a kill: a child process saves new generations of a
// game over and over into a slot that holds an older one and is killed with
// SIGKILL at random moments. The slot must then read back whole, as the
// generation before the interrupted save or the one being saved, never
// refused, and nothing but whole temporaries may be left beside it.
#include "core/GGSaveFile.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// About a quarter of a megabyte a save, so that a fair share of the kills
// land inside a write.
constexpr size_t kBodyBytes = 200000;
constexpr size_t kThumbnailBytes = 30000;
constexpr int kRounds = 30;
constexpr const char* kSlot = "slot-03.sav";

// Every byte depends on the generation, NULs included, so a file mixing two
// generations cannot pass for either.
std::vector<uint8_t> pattern(int32_t generation, size_t size, int salt)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((static_cast<size_t>(generation) * 131 + i * 7 + salt) % 251);
    return bytes;
}

GGSaveFile saveOf(int32_t generation)
{
    GGSaveFile save;
    save.header.engineBuild = "kill test";
    save.header.gameIdentity = "kill test game";
    save.header.time = generation;
    save.header.playTime = generation * 0.5;
    save.header.title = "generation " + std::to_string(generation);
    save.header.room = "Room" + std::to_string(generation % 7);
    save.body = pattern(generation, kBodyBytes, 0);
    save.thumbnail = pattern(generation, kThumbnailBytes, 1);
    return save;
}

// The generation a file holds when it reads back whole and matches it;
// otherwise nothing, with the reason.
std::optional<int32_t> savedGeneration(const std::string& path, std::string* reason)
{
    const std::optional<GGSaveFile> save = readSaveFile(path.c_str(), reason);
    if (!save)
        return std::nullopt;
    const auto generation = static_cast<int32_t>(save->header.time);
    const GGSaveFile expected = saveOf(generation);
    if (save->header.title != expected.header.title || save->header.room != expected.header.room ||
        save->body != expected.body || save->thumbnail != expected.thumbnail) {
        *reason = "content of another generation";
        return std::nullopt;
    }
    return generation;
}

void report(int reportFd, int32_t value)
{
    if (write(reportFd, &value, sizeof value) != sizeof value)
        _exit(4);
}

// The child's endless loop from the generation in the slot: the next
// generation's number negated down the pipe, the save, then its number.
[[noreturn]] void saveForever(const std::string& path, int reportFd)
{
    std::string reason;
    std::optional<int32_t> generation = savedGeneration(path, &reason);
    if (!generation)
        _exit(5);
    for (;;) {
        ++*generation;
        report(reportFd, -*generation);
        if (!writeSaveFile(path.c_str(), saveOf(*generation)))
            _exit(3);
        report(reportFd, *generation);
    }
}

struct Killed {
    // The last generation the child finished saving (0 for none, -1 when no
    // child could start).
    int32_t saved = -1;
    bool midSave = false;
};

Killed killSaverAfter(const std::string& path, uint32_t delay)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        saveForever(path, pipeFds[1]);
    }
    close(pipeFds[1]);
    usleep(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended by itself";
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

TEST(SaveFileKill, AKilledSaveLeavesTheSlotAtTheOldOrTheNewGeneration)
{
    const ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::filesystem::path saves = folder.path() / "Saves";
    const std::string path = (saves / kSlot).string();
    ASSERT_TRUE(writeSaveFile(path.c_str(), saveOf(1)));

    std::mt19937 delays(20240612);
    int32_t before = 1;
    int midSaveKills = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Killed killed = killSaverAfter(path, 2000 + delays() % 50000);
        ASSERT_GE(killed.saved, 0) << "round " << round;
        midSaveKills += killed.midSave;
        std::string reason;
        const std::optional<int32_t> now = savedGeneration(path, &reason);
        ASSERT_TRUE(now) << "round " << round << ": the slot is refused: " << reason;
        const int32_t old = killed.saved > 0 ? killed.saved : before;
        EXPECT_TRUE(*now == old || *now == old + 1)
            << "round " << round << ": the slot holds " << *now << ", expected " << old << " or " << old + 1;
        before = *now;
    }
    EXPECT_GT(before, 2) << "the savers saved too little to show anything";
    // Without kills in the middle of a save the rounds proved nothing.
    EXPECT_GT(midSaveKills, 0);

    // A kill can leave a temporary only once it is whole and flushed, in
    // the moment before it is renamed over the slot.
    for (const auto& entry : std::filesystem::directory_iterator(saves)) {
        const std::string name = entry.path().filename().string();
        if (name == kSlot)
            continue;
        EXPECT_TRUE(name.starts_with(std::string(kSlot) + ".")) << name << " is not a temporary of the slot";
        std::string reason;
        EXPECT_TRUE(savedGeneration(entry.path().string(), &reason)) << name << ": " << reason;
    }
}

} // namespace
