// The argument readers every game native shares, driven from scripts through
// small test natives: what each reader accepts, what it reports, and the
// usage-error rule.
#include "game/natives/NativeArgs.h"

#include "core/GGDictionary.h"
#include "core/GGString.h"
#include "script/MossyHeap.h"
#include "script/MossyUsage.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Mossy;

// Collects what each test native writes, one entry ending in ";" per call; the table-driven tests
// clear it before every case.
std::string gOut;
// Holds the last message passed to the runtime error handler the fixture installs, so an empty
// string means the script ran without error.
std::string gError;

// position(v): "x,y dir" or "none"; entity(v): the entity's name;
// image(v): the id; color(v): "r g b a" in 0..255; usage(): a usage error.
int positionNative(Thread& thread, int)
{
    ScriptPosition position;
    // Reads the argument at the top of the stack; when it is no position the native writes "none;"
    // and still returns 0.
    if (!readPosition(thread, -1, &position)) {
        gOut += "none;";
        return 0;
    }
    // Coordinates are cast to int for printing, and the direction is printed only when the reader
    // found one; a dir of 4.7 prints as 4.
    gOut += std::to_string(static_cast<int>(position.point.x)) + "," +
            std::to_string(static_cast<int>(position.point.y)) +
            (position.hasDir ? " dir " + std::to_string(position.dir) : std::string()) + ";";
    return 0;
}

int entityNative(Thread& thread, int)
{
    // A null result covers null, a non-table and a table whose _id names no registered entity,
    // each with its own error text, as EntityReaderMessages checks.
    Entity* entity = readEntity(thread, -1);
    if (!entity)
        return -1;
    gOut += std::string(entity->name->text()) + ";";
    return pushEntity(thread, entity);
}

int optionalEntityNative(Thread& thread, int)
{
    Entity* entity = nullptr;
    // Unlike readEntity, null is accepted here and leaves entity as nullptr; only a value that
    // names no entity, such as { _id = 8 }, fails.
    if (!readOptionalEntity(thread, -1, &entity))
        return -1;
    gOut += entity ? std::string(entity->name->text()) + ";" : "none;";
    return 0;
}

int imageNative(Thread& thread, int)
{
    // Starts at -1 so that a value the reader did not write would show; a null argument reads as 0
    // and 2.9 as 2.
    int32_t id = -1;
    if (!readImageId(thread, -1, &id))
        return -1;
    gOut += std::to_string(id) + ";";
    return 0;
}

// Reports the usage text of the entry being run, and "Unknown cmd" for an entry that has none.
int usageNative(Thread& thread, int) { return usageError(thread); }

// Only the "usage" entry carries usage texts; "unknownUsage" shares its function but lacks them,
// which is what makes the two error messages differ.
constexpr NativeEntry kTestNatives[] = {
    {"position", 1, 1, positionNative},
    {"entity", 1, 1, entityNative},
    {"optionalEntity", 1, 1, optionalEntityNative},
    {"image", 1, 1, imageNative},
    {"usage", 0, 0, usageNative, {"usage(thing) | usage()", "argsTestUsage"}},
    {"unknownUsage", 0, 0, usageNative},
};

class NativeArgs : public ::testing::Test {
  protected:
    // Globals are cleared and entities and rooms reset first, so each test sees only the door
    // registered below.
    NativeArgs() : m_host(0)
    {
        gOut.clear();
        gError.clear();
        resetEntities();
        resetRooms();
        m_host.vm().handlers().runtimeError = [](Thread*, const char* message, const char*, int) {
            gError = message;
        };
        m_host.vm().registerNatives(kTestNatives);
        // An object named "door" with id 7, a use position (5, 6) from its
        // position (100, 200), and use direction 2.
        GGDictionary* definition = GGDictionary::make();
        definition->setObject("name", stringWithText("door"));
        m_door = GGRef<Entity>::retain(Entity::objectFromDefinition(definition, nullptr));
        // The definition is released once the entity exists; m_door keeps its own retained
        // reference to the entity.
        release(definition);
        m_door->id = 7;
        m_door->position = {100, 200};
        m_door->usePosition = {5, 6};
        m_door->useDirection = 2;
        registerEntity(m_door.get());
        // The script's door table carries _id = 7, matching m_door->id, so readers that look up
        // _id find the registered entity through it.
        GGMossyRef* table = m_host.execText("door <- { _id = 7 }\nreturn door", {.name = "setup"});
        m_door->table = Held(table->value());
    }
    ~NativeArgs() override
    {
        // The held script value is dropped before the entities are reset, while m_host, destroyed
        // only after this body, still exists.
        m_door->table = Held();
        resetEntities();
    }

    void run(const char* text) { m_host.execText(text, {.name = "test"}); }

    ScriptHost m_host;
    GGRef<Entity> m_door;
};

TEST_F(NativeArgs, PositionForms)
{
    run("position(point(3, 4))\n"
        "position({ point = point(1, 2), dir = 8 })\n"
        "position({ point = point(1, 2), dir = 4.7 })\n"
        "position({ point = point(1, 2) })\n"
        "position({ point = 5 })\n"
        "position(door)\n"
        "position({ _id = 99 })\n"
        "position(12)\n"
        "position(null)\n");
    // position(door) gives 105,206 dir 2: the door's position (100, 200) plus its use position (5,
    // 6), with its use direction 2.
    EXPECT_EQ(gOut, "3,4;1,2 dir 8;1,2 dir 4;1,2;none;105,206 dir 2;none;none;none;");
}

TEST_F(NativeArgs, EntityReaderMessages)
{
    struct Case {
        const char* text;
        const char* out;
        const char* error;
    } cases[] = {
        {"entity(door)", "door;", ""},
        {"entity(null)", "", "Entity null on stack."},
        {"entity(3)", "", "Entity not found on stack."},
        {"entity({})", "", "Entity not found on stack."},
        {"entity({ _id = 8 })", "", "Entity not found on stack."},
        {"optionalEntity(door)", "door;", ""},
        {"optionalEntity(null)", "none;", ""},
        {"optionalEntity({ _id = 8 })", "", "Entity not found on stack."},
    };
    for (const Case& c : cases) {
        gOut.clear();
        gError.clear();
        run(c.text);
        EXPECT_EQ(gOut, c.out) << c.text;
        EXPECT_EQ(gError, c.error) << c.text;
    }
}

TEST_F(NativeArgs, ImageIdsAndUsageTexts)
{
    struct Case {
        const char* text;
        const char* out;
        const char* error;
    } cases[] = {
        {"image(1000003)", "1000003;", ""},
        {"image(null)", "0;", ""},
        {"image(2.9)", "2;", ""},
        {"image(door)", "", "image id is a table. Possible using an actor or object?"},
        {"image(\"x\")", "", "image id must be an int."},
        {"usage()", "", "usage(thing) | usage()"},
        {"unknownUsage()", "", "Unknown cmd"},
    };
    for (const Case& c : cases) {
        gOut.clear();
        gError.clear();
        run(c.text);
        EXPECT_EQ(gOut, c.out) << c.text;
        EXPECT_EQ(gError, c.error) << c.text;
    }
}

TEST(NativeColors, ChannelsOver255)
{
    // The cast is needed because the value exceeds the int32 range; the expected channels show
    // alpha in the top byte, then red, green and blue, so 0x80ff0033 yields r 1, g 0, b 0x33/255
    // and a 0x80/255.
    const GGColor c = colorFromScript(static_cast<int32_t>(0x80ff0033u));
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 0x80 / 255.0f);
    // The top byte is 0 here, yet the opaque form still yields alpha 1.
    EXPECT_FLOAT_EQ(opaqueColorFromScript(0x00ff00).a, 1.0f);
    EXPECT_FLOAT_EQ(opaqueColorFromScript(0x00ff00).g, 1.0f);
}

} // namespace
