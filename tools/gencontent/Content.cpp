// The list of what the sample game needs, in one place: which sheets hold
// which pictures, the costume files, the font and the sounds.
#include "Content.h"

#include "Art.h"
#include "Output.h"
#include "PixelFont.h"
#include "SheetBuilder.h"
#include "Sounds.h"

#include <cstdio>
#include <system_error>

namespace gencontent {

namespace fs = std::filesystem;

namespace {

// Bundles the output root with the caller's list so each successful write is recorded in order.
// Its methods print the reason and return false on failure, except record, which cannot fail.
struct Writer {
    fs::path root;
    std::vector<WrittenFile>& written;

    bool folder(const char* name)
    {
        std::error_code error;
        // The error_code overload reports failure instead of throwing, and a folder that already
        // exists is not an error.
        fs::create_directories(root / name, error);
        if (error)
            std::fprintf(stderr, "gencontent: can't make %s: %s\n", (root / name).c_str(),
                         error.message().c_str());
        return !error;
    }
    void record(const fs::path& relative)
    {
        std::error_code error;
        // The size is read back from the file just written, and a failed size query is not
        // reported.
        written.push_back({relative, fs::file_size(root / relative, error)});
    }
    bool sheet(SheetBuilder& builder, const std::string& name)
    {
        // Callers pass the same name the builder was constructed with, so the recorded .png and
        // .json paths follow that name.
        if (!builder.write(root / "SpriteSheets"))
            return false;
        record(fs::path("SpriteSheets") / (name + ".png"));
        record(fs::path("SpriteSheets") / (name + ".json"));
        return true;
    }
    bool text(const fs::path& relative, const std::string& content)
    {
        if (!writeText(root / relative, content))
            return false;
        record(relative);
        return true;
    }
};

// sheet names the sheet and its files, costume the costume file, and prefix the frame names inside
// the sheet.
struct Actor {
    const char* sheet;
    const char* costume;
    const char* prefix;
    ActorLook look;
};

// Pell the courier in a blue coat and red scarf; Maro the keeper, bearded,
// in a yellow oilskin and sou'wester.
const Actor kActors[] = {
    {"Pell",
     "PellCostume",
     "pell",
     {{52, 84, 140, 255}, {60, 52, 50, 255}, {226, 180, 150, 255}, {90, 50, 30, 255}, {190, 50, 44, 255}}},
    {"Maro",
     "MaroCostume",
     "maro",
     {{214, 170, 40, 255},
      {50, 56, 70, 255},
      {214, 164, 130, 255},
      {200, 200, 196, 255},
      {190, 150, 30, 255},
      true,
      true}},
};

} // namespace

bool generateContent(const fs::path& root, std::vector<WrittenFile>& written)
{
    Writer out{root, written};
    // The folders are made first because every later file goes inside one of them.
    if (!out.folder("SpriteSheets") || !out.folder("Sounds") || !out.folder("Fonts"))
        return false;

    struct Room {
        const char* name;
        void (*draw)(SheetBuilder&);
    };
    for (const Room room : {Room{"Quay", drawQuay}, Room{"Tower", drawTower}, Room{"Lamp", drawLamp}}) {
        SheetBuilder sheet(room.name);
        room.draw(sheet);
        // The first failure stops the run, and files already written stay on disk and in written.
        if (!out.sheet(sheet, room.name))
            return false;
    }
    for (const Actor& actor : kActors) {
        SheetBuilder sheet(actor.sheet);
        drawActor(sheet, actor.prefix, actor.look);
        if (!out.sheet(sheet, actor.sheet) ||
            !out.text(fs::path("SpriteSheets") / (std::string(actor.costume) + ".json"),
                      costumeJson(actor.sheet, actor.prefix)))
            return false;
    }
    SheetBuilder ui("GameSheet");
    drawInterface(ui);
    if (!out.sheet(ui, "GameSheet"))
        return false;

    // writePixelFont names its files after "Pixel", so the two records below must use the same
    // name.
    if (!writePixelFont(root / "Fonts", "Pixel", 3))
        return false;
    out.record("Fonts/Pixel.png");
    out.record("Fonts/Pixel.fnt");

    // Each sound's name is its file name inside Sounds.
    for (const SoundFile& sound : makeSounds()) {
        if (!writeWav(root / "Sounds" / sound.name, sound.track.samples(), kSampleRate))
            return false;
        out.record(fs::path("Sounds") / sound.name);
    }
    // bank.json is written last, and its result is the result of the whole run.
    return out.text("Sounds/bank.json", bankDescription());
}

} // namespace gencontent
