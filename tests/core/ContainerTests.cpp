// Containers and boxed values: GGData, GGArray, GGList, GGDictionary and the
// geometry objects. Every container holds one reference per element, so the
// tests watch counts and destruction through a small counting object.
#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGList.h"
#include "core/GGNumber.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The counters live outside the objects so the test can read them after the objects are destroyed.
struct HookCounts {
    int retainContents = 0;
    int destroyed = 0;
};

// Records destruction and calls to retainContents, which a container makes when it recurses; the
// override only counts and retains nothing itself.
class CountingObject final : public GGObject {
  public:
    explicit CountingObject(HookCounts& counts) : m_counts(counts) {}
    ~CountingObject() override { ++m_counts.destroyed; }
    void retainContents() override { ++m_counts.retainContents; }

  private:
    HookCounts& m_counts;
};

// A fresh object owned by the returned handle (count 1).
GGRef<CountingObject> makeCounting(HookCounts& counts)
{
    // adopt takes over the single reference a new object starts with, so the handle's release
    // destroys the object unless a container still holds it.
    return GGRef<CountingObject>::adopt(new CountingObject(counts));
}

// The handle owns the string's first reference, so the counts the tests expect include this
// handle's 1.
GGRef<GGString> ownedString(const char* text) { return GGRef<GGString>::adopt(GGString::make(text)); }

std::vector<std::string> keysOf(const GGDictionary* dict)
{
    std::vector<std::string> keys;
    // Gives keys in the dictionary's own iteration order, which the tests check.
    for (const GGDictionary::Entry& entry : *dict)
        keys.emplace_back(entry.key->view());
    return keys;
}

std::vector<GGObject*> elementsOf(const GGList* list)
{
    std::vector<GGObject*> out;
    // Walking the next links here and the previous links in elementsBackwards checks both
    // directions of the list.
    for (GGListNode* node = list->first(); node; node = node->next)
        out.push_back(node->element.get());
    return out;
}

std::vector<GGObject*> elementsBackwards(const GGList* list)
{
    std::vector<GGObject*> out;
    for (GGListNode* node = list->last(); node; node = node->previous)
        out.push_back(node->element.get());
    return out;
}

} // namespace

TEST(GGData, CopyOwnsItsBytes)
{
    uint8_t source[] = {1, 2, 3, 4};
    GGData* data = dataWithBytes(source, sizeof source);
    // Changing the source after the copy shows the data keeps its own bytes; an autorelease count
    // of 1 shows the constructor put it in the pool once.
    source[0] = 9;
    ASSERT_EQ(data->length(), 4);
    EXPECT_EQ(data->bytes()[0], 1);
    EXPECT_EQ(data->bytes()[3], 4);
    EXPECT_FALSE(data->isBorrowed());
    EXPECT_EQ(data->autoreleaseCount(), 1);
    EXPECT_EQ(dataWithLength(16)->length(), 16);
}

TEST(GGData, BorrowedBytesAreCopiedBeforeAppending)
{
    uint8_t source[] = {'a', 'b', 'c'};
    GGData* data = dataWithBytesNoCopy(source, sizeof source);
    EXPECT_TRUE(data->isBorrowed());
    // A borrowed buffer is used in place, with no copy.
    EXPECT_EQ(data->bytes(), source);

    const uint8_t more[] = {'d', 'e'};
    // Appending first copies the borrowed bytes into owned storage, so the source stays unchanged.
    data->appendBytes(more);
    EXPECT_NE(data->bytes(), source);
    EXPECT_FALSE(data->isBorrowed());
    ASSERT_EQ(data->length(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->bytes()), 5), "abcde");
    EXPECT_EQ(source[0], 'a');
}

TEST(GGData, RepeatedAppendsKeepEveryByte)
{
    GGData* data = dataWithLength(0);
    std::vector<uint8_t> expected;
    // 3000 appends of the low and high byte of i give 6000 bytes, and the comparison checks every
    // one of them survives in order.
    for (int i = 0; i < 3000; ++i) {
        const uint8_t chunk[] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
        data->appendBytes(chunk);
        expected.insert(expected.end(), std::begin(chunk), std::end(chunk));
    }
    ASSERT_EQ(data->length(), static_cast<int32_t>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data->bytes()));
}

TEST(GGArray, HoldsOneReferencePerElement)
{
    HookCounts counts;
    auto element = makeCounting(counts);
    {
        auto array = GGRef<GGArray>::adopt(GGArray::make());
        array->append(element.get());
        array->append(element.get());
        // The handle's 1 plus one reference per append; the same object appended twice counts
        // twice.
        EXPECT_EQ(element->refCount(), 3);
        array->removeAt(0);
        EXPECT_EQ(element->refCount(), 2);
    }
    EXPECT_EQ(element->refCount(), 1) << "a dying array releases what it holds";
    EXPECT_EQ(counts.destroyed, 0);
}

TEST(GGArray, AppendOwnedTakesOverTheReference)
{
    HookCounts counts;
    auto array = GGRef<GGArray>::adopt(GGArray::make());
    auto* element = new CountingObject(counts);
    // appendOwned keeps the object's first reference instead of retaining, so removeAll drops the
    // only one and the destructor runs.
    array->appendOwned(element);
    EXPECT_EQ(element->refCount(), 1);
    array->removeAll();
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(GGArray, InsertRemoveAndIndexOf)
{
    GGArray* items = array();
    GGString* a = stringWithText("a");
    GGString* b = stringWithText("b");
    GGString* c = stringWithText("c");
    // Trace: [a], then [a, c], then insertAt(1, b) gives [a, b, c], then insertAt(0, c) gives [c,
    // a, b, c].
    items->append(a);
    items->append(c);
    items->insertAt(1, b);
    items->insertAt(0, c);
    ASSERT_EQ(items->count(), 4);
    std::vector<GGObject*> order;
    for (GGObject* obj : *items)
        order.push_back(obj);
    EXPECT_EQ(order, (std::vector<GGObject*>{c, a, b, c}));

    EXPECT_EQ(items->indexOf(c), 0);
    EXPECT_EQ(items->indexOf(b), 2);
    EXPECT_EQ(items->indexOf(stringWithText("a")), -1) << "indexOf compares identity";

    // Only the first c goes, leaving [a, b, c]; removeAt(1) below leaves [a, c], and removing the
    // absent b changes nothing.
    items->removeObject(c);
    EXPECT_EQ(items->count(), 3);
    EXPECT_EQ(items->objectAt(0), a);
    EXPECT_EQ(items->objectAt(2), c) << "only the first occurrence goes";

    items->removeAt(1);
    EXPECT_EQ(items->objectAt(1), c);
    items->removeObject(b);
    EXPECT_EQ(items->count(), 2);

    items->append(nullptr);
    EXPECT_EQ(items->count(), 2) << "a null object is not stored";
}

TEST(GGArray, OutOfRangeIndicesReadNullAndWriteNothing)
{
    HookCounts counts;
    auto extra = makeCounting(counts);
    auto items = GGRef<GGArray>::adopt(GGArray::make());
    items->append(numberWithInt(1));
    items->append(numberWithInt(2));

    // Reads return null and removals do nothing for indices below 0 or at or past the count.
    for (int32_t index : {-1, 2, 100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(items->objectAt(index), nullptr);
        items->removeAt(index);
        EXPECT_EQ(items->count(), 2);
    }
    // insertAt takes indices from 0 to count, where 2 would append; -1, 3 and 100 are refused and
    // extra is not retained.
    for (int32_t index : {-1, 3, 100}) {
        SCOPED_TRACE(index);
        items->insertAt(index, extra.get());
        EXPECT_EQ(items->count(), 2);
        EXPECT_EQ(extra->refCount(), 1);
    }
    // These pointer comparisons hold because numberWithInt returns the same shared object for the
    // same small value.
    EXPECT_EQ(items->objectAt(0), numberWithInt(1));
    EXPECT_EQ(items->objectAt(1), numberWithInt(2));
}

TEST(GGArray, RemoveAllReleasesEveryElement)
{
    HookCounts counts;
    auto items = GGRef<GGArray>::adopt(GGArray::make());
    // Each handle dies at the end of its iteration, leaving the array as the sole holder.
    for (int i = 0; i < 3; ++i) {
        auto element = makeCounting(counts);
        items->append(element.get());
    }
    EXPECT_EQ(counts.destroyed, 0);
    items->removeAll();
    EXPECT_EQ(counts.destroyed, 3);
    EXPECT_EQ(items->count(), 0);
}

TEST(GGArray, RetainContentsRetainsElementsAndRecurses)
{
    HookCounts counts;
    auto leaf = makeCounting(counts);
    auto inner = GGRef<GGArray>::adopt(GGArray::make());
    inner->append(leaf.get());
    auto outer = GGRef<GGArray>::adopt(GGArray::make());
    outer->append(inner.get());

    // outer retains inner from 2 to 3, then recurses into it: inner retains leaf from 2 to 3 and
    // calls leaf's retainContents once.
    outer->retainContents();
    EXPECT_EQ(inner->refCount(), 3);
    EXPECT_EQ(leaf->refCount(), 3);
    EXPECT_EQ(counts.retainContents, 1);

    // Gives back the extra references so both objects reach their handles' 1.
    release(inner.get());
    release(leaf.get());
}

TEST(GGArray, DescriptionAndDump)
{
    GGArray* inner = array();
    inner->append(numberWithInt(1));
    GGArray* outer = array();
    outer->append(stringWithText("a"));
    outer->append(numberWithFloat(2.5f));
    outer->append(inner);

    EXPECT_STREQ(outer->description()->text(), "GGArray with 3 elements.");
    EXPECT_STREQ(array()->description()->text(), "GGArray with 0 elements.");
    // Nested containers get no deeper indentation: the inner array's element has the same single
    // tab, and each inner closing bracket is followed by a blank line; an empty array dumps the
    // same whatever indent is given.
    EXPECT_STREQ(outer->dump(0)->text(), "[\n\t\"a\"\n\t2.5\n\t[\n\t1\n]\n\n]\n");
    EXPECT_STREQ(array()->dump(2)->text(), "[\n]\n");
    EXPECT_STREQ(outer->stringValue()->text(), "GGArray with 3 elements.");
}

TEST(GGList, AppendAndInsertBeforeKeepBothLinks)
{
    GGList* items = list();
    GGString* a = stringWithText("a");
    GGString* b = stringWithText("b");
    GGString* c = stringWithText("c");
    GGString* d = stringWithText("d");
    // append returns the new node, and insertBefore places a new node ahead of the one given.
    GGListNode* nodeB = items->append(b);
    GGListNode* nodeD = items->append(d);
    ASSERT_NE(nodeB, nullptr);
    EXPECT_EQ(nodeB->element.get(), b);
    items->insertBefore(nodeB, a);
    items->insertBefore(nodeD, c);

    EXPECT_EQ(items->count(), 4);
    EXPECT_EQ(elementsOf(items), (std::vector<GGObject*>{a, b, c, d}));
    EXPECT_EQ(elementsBackwards(items), (std::vector<GGObject*>{d, c, b, a}));
    EXPECT_EQ(items->first()->element.get(), a);
    EXPECT_EQ(items->last(), nodeD);
    EXPECT_EQ(items->first()->previous, nullptr);
    EXPECT_EQ(items->last()->next, nullptr);

    // Null elements are refused with a null node and leave the count unchanged.
    EXPECT_EQ(items->append(nullptr), nullptr);
    EXPECT_EQ(items->insertBefore(nodeB, nullptr), nullptr);
    EXPECT_EQ(items->count(), 4);
}

TEST(GGList, RemovingNodesWhileWalkingKeepsTheRest)
{
    HookCounts counts;
    auto items = GGRef<GGList>::adopt(GGList::make());
    std::vector<GGRef<CountingObject>> elements;
    for (int i = 0; i < 6; ++i) {
        elements.push_back(makeCounting(counts));
        items->append(elements.back().get());
    }

    int index = 0;
    for (GGListNode* node = items->first(); node;) {
        // The next node is read before removeNode, so the walk does not depend on the removed
        // node's links.
        GGListNode* next = node->next;
        // Removes the elements at positions 0, 2 and 4.
        if (index % 2 == 0)
            items->removeNode(node);
        node = next;
        ++index;
    }

    EXPECT_EQ(items->count(), 3);
    const std::vector<GGObject*> expected{elements[1].get(), elements[3].get(), elements[5].get()};
    EXPECT_EQ(elementsOf(items.get()), expected);
    EXPECT_EQ(elementsBackwards(items.get()),
              (std::vector<GGObject*>{elements[5].get(), elements[3].get(), elements[1].get()}));
    // A removed element keeps only the vector's handle; a kept one also has the list's reference.
    EXPECT_EQ(elements[0]->refCount(), 1);
    EXPECT_EQ(elements[1]->refCount(), 2);
}

TEST(GGList, RemoveObjectTakesTheFirstOccurrence)
{
    HookCounts counts;
    auto element = makeCounting(counts);
    auto items = GGRef<GGList>::adopt(GGList::make());
    GGString* other = stringWithText("other");
    items->append(element.get());
    items->append(other);
    items->append(element.get());
    // The handle plus one reference for each of the two occurrences.
    EXPECT_EQ(element->refCount(), 3);

    // Returns true when it removes something; only the first occurrence goes, so the later one
    // stays after other.
    EXPECT_TRUE(items->removeObject(element.get()));
    EXPECT_EQ(element->refCount(), 2);
    EXPECT_EQ(elementsOf(items.get()), (std::vector<GGObject*>{other, element.get()}));
    EXPECT_TRUE(items->removeObject(element.get()));
    EXPECT_FALSE(items->removeObject(element.get()));
    EXPECT_EQ(items->count(), 1);
    EXPECT_EQ(items->first(), items->last());

    items->removeNode(items->first());
    EXPECT_EQ(items->count(), 0);
    EXPECT_EQ(items->first(), nullptr);
    EXPECT_EQ(items->last(), nullptr);
}

TEST(GGList, DyingListReleasesItsElements)
{
    HookCounts counts;
    {
        auto items = GGRef<GGList>::adopt(GGList::make());
        for (int i = 0; i < 3; ++i)
            items->append(makeCounting(counts).get());
        EXPECT_EQ(counts.destroyed, 0);
    }
    EXPECT_EQ(counts.destroyed, 3);

    auto items = GGRef<GGList>::adopt(GGList::make());
    items->append(makeCounting(counts).get());
    items->removeAll();
    EXPECT_EQ(counts.destroyed, 4);
    EXPECT_EQ(items->count(), 0);
    EXPECT_EQ(items->first(), nullptr);
}

TEST(GGList, RetainContentsDoesNotRecurse)
{
    HookCounts counts;
    auto element = makeCounting(counts);
    auto leaf = makeCounting(counts);
    auto inner = GGRef<GGArray>::adopt(GGArray::make());
    inner->append(leaf.get());
    auto items = GGRef<GGList>::adopt(GGList::make());
    items->append(element.get());
    items->append(inner.get());

    // The list retains its two direct elements from 2 to 3 but calls no retainContents, so leaf
    // stays at 2 and the counter at 0, unlike GGArray.
    items->retainContents();
    EXPECT_EQ(element->refCount(), 3);
    EXPECT_EQ(inner->refCount(), 3);
    EXPECT_EQ(counts.retainContents, 0);
    EXPECT_EQ(leaf->refCount(), 2);

    release(element.get());
    release(inner.get());
}

TEST(GGDictionary, KeysIterateInUnsignedByteOrder)
{
    GGDictionary* dict = dictionary();
    // Expected order: uppercase before lowercase, a prefix before its extensions, "a\x01" before
    // "aa", and the lead byte 0xC3 last because bytes compare unsigned.
    const char* keys[] = {"b", "a", "ab", "", "B", "\xc3\xa9", "a\x01", "Z", "aa"};
    for (const char* key : keys)
        dict->setObject(key, numberWithInt(1));
    EXPECT_EQ(dict->count(), 9);
    EXPECT_EQ(keysOf(dict),
              (std::vector<std::string>{"", "B", "Z", "a", "a\x01", "aa", "ab", "b", "\xc3\xa9"}));
}

TEST(GGDictionary, CompareKeysIsByteOrderWithShorterPrefixFirst)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"a", "b", -1},   {"a", "a", 0}, {"a", "ab", -1}, {"ab", "a", 1},
        {"\xff", "a", 1}, {"", "", 0},   {"", "a", -1},   {"Z", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        const int result = compareKeys(c.a, c.b);
        // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(GGDictionary, LookupByTextStringOrView)
{
    GGDictionary* dict = dictionary();
    GGNumber* value = numberWithInt(1000);
    dict->setObject(stringWithText("speed"), value);

    EXPECT_EQ(dict->objectFor("speed"), value);
    EXPECT_EQ(dict->objectFor(stringWithText("speed")), value);
    // A view of length 5 over "speedy" finds "speed", so lookup uses the view's length rather than
    // reading to a NUL.
    EXPECT_EQ(dict->objectFor(std::string_view("speedy", 5)), value);
    // A prefix or an extension of a key misses, and null keys of either type give null.
    EXPECT_EQ(dict->objectFor("spee"), nullptr);
    EXPECT_EQ(dict->objectFor("speeds"), nullptr);
    EXPECT_EQ(dict->objectFor(static_cast<const GGString*>(nullptr)), nullptr);
    EXPECT_EQ(dict->objectFor(static_cast<const char*>(nullptr)), nullptr);
}

TEST(GGDictionary, SettingTheSameValueKeepsItAlive)
{
    HookCounts counts;
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    auto* value = new CountingObject(counts);
    // The value starts at 1, the dictionary retains it to 2, and the release leaves the dictionary
    // as its only holder.
    dict->setObject("k", value);
    release(value);
    ASSERT_EQ(value->refCount(), 1) << "only the dictionary holds it now";

    // Setting the object the dictionary alone holds must not drop that reference before taking the
    // new one; this passes whether the new value is retained first or an identical value is
    // skipped.
    dict->setObject("k", value);
    EXPECT_EQ(counts.destroyed, 0);
    EXPECT_EQ(value->refCount(), 1);
    EXPECT_EQ(dict->objectFor("k"), value);
}

TEST(GGDictionary, SettingWithTheStoredKeyObjectKeepsItAlive)
{
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    GGString* key = GGString::make("k");
    dict->setObject(key, numberWithInt(1));
    release(key);
    ASSERT_EQ(key->refCount(), 1);

    // The same holds when the stored key object itself is passed again.
    dict->setObject(key, numberWithInt(2));
    EXPECT_EQ(key->refCount(), 1);
    EXPECT_STREQ(dict->begin()->key->text(), "k");
    EXPECT_EQ(dict->objectFor("k"), numberWithInt(2));
}

TEST(GGDictionary, ReplacingReleasesTheOldKeyAndValue)
{
    HookCounts oldCounts;
    HookCounts newCounts;
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    auto oldKey = ownedString("k");
    auto newKey = ownedString("k");
    auto oldValue = makeCounting(oldCounts);
    auto newValue = makeCounting(newCounts);

    dict->setObject(oldKey.get(), oldValue.get());
    EXPECT_EQ(oldKey->refCount(), 2);
    EXPECT_EQ(oldValue->refCount(), 2);

    // A key with equal text but a different object replaces the entry; the stored key becomes the
    // new object and the old key and value fall back to their handles' 1.
    dict->setObject(newKey.get(), newValue.get());
    EXPECT_EQ(dict->count(), 1);
    EXPECT_EQ(oldKey->refCount(), 1);
    EXPECT_EQ(oldValue->refCount(), 1);
    EXPECT_EQ(newKey->refCount(), 2);
    EXPECT_EQ(newValue->refCount(), 2);
    EXPECT_EQ(dict->begin()->key.get(), newKey.get());
    EXPECT_EQ(dict->objectFor("k"), newValue.get());
}

TEST(GGDictionary, SetObjectOwnedDoesNotRetainAgain)
{
    HookCounts counts;
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    auto key = ownedString("owned");
    // The value's first reference is adopted without a retain, while the key is retained as usual.
    dict->setObjectOwned(key.get(), new CountingObject(counts));
    EXPECT_EQ(key->refCount(), 2) << "the key is retained as usual";
    ASSERT_NE(dict->objectFor("owned"), nullptr);
    EXPECT_EQ(dict->objectFor("owned")->refCount(), 1);

    dict->setObjectOwned("other", new CountingObject(counts));
    EXPECT_EQ(dict->objectFor("other")->refCount(), 1);

    dict->removeObject("owned");
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(key->refCount(), 1);
    // Assigning null releases the handle's reference, destroying the dictionary and with it the
    // remaining owned value.
    dict = nullptr;
    EXPECT_EQ(counts.destroyed, 2);
}

TEST(GGDictionary, NullKeyOrValueIsIgnored)
{
    HookCounts counts;
    auto value = makeCounting(counts);
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());

    dict->setObject(static_cast<GGString*>(nullptr), value.get());
    EXPECT_EQ(dict->count(), 0);
    EXPECT_EQ(value->refCount(), 1);

    dict->setObject("k", nullptr);
    EXPECT_EQ(dict->count(), 0);

    dict->setObject("k", value.get());
    dict->setObject("k", nullptr);
    EXPECT_EQ(dict->objectFor("k"), value.get()) << "a null value leaves the old one in place";
    EXPECT_EQ(value->refCount(), 2);
}

TEST(GGDictionary, RemoveObjectReleasesKeyAndValue)
{
    HookCounts counts;
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    auto key = ownedString("gone");
    auto value = makeCounting(counts);
    dict->setObject(key.get(), value.get());
    dict->setObject("kept", numberWithInt(3));

    dict->removeObject("missing");
    EXPECT_EQ(dict->count(), 2);
    dict->removeObject("gone");
    EXPECT_EQ(dict->count(), 1);
    EXPECT_EQ(key->refCount(), 1);
    EXPECT_EQ(value->refCount(), 1);
    EXPECT_EQ(dict->objectFor("gone"), nullptr);
    EXPECT_EQ(dict->objectFor("kept"), numberWithInt(3));
}

TEST(GGDictionary, RemoveAllAndDeathReleaseEverything)
{
    HookCounts counts;
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    dict->setObjectOwned("a", new CountingObject(counts));
    dict->setObjectOwned("b", new CountingObject(counts));
    dict->removeAll();
    EXPECT_EQ(counts.destroyed, 2);
    EXPECT_EQ(dict->count(), 0);

    dict->setObjectOwned("c", new CountingObject(counts));
    auto defines = GGRef<GGDictionary>::adopt(GGDictionary::make());
    // The dictionary holds a reference to its defines and releases it when destroyed.
    dict->setDefines(defines.get());
    EXPECT_EQ(dict->defines(), defines.get());
    EXPECT_EQ(defines->refCount(), 2);
    dict = nullptr;
    EXPECT_EQ(counts.destroyed, 3);
    EXPECT_EQ(defines->refCount(), 1);
}

TEST(GGDictionary, RetainContentsRetainsAndRecursesIntoValues)
{
    HookCounts counts;
    auto value = makeCounting(counts);
    auto key = ownedString("v");
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    dict->setObject(key.get(), value.get());

    // The value is retained from 2 to 3 and its retainContents is called once.
    dict->retainContents();
    EXPECT_EQ(value->refCount(), 3);
    EXPECT_EQ(counts.retainContents, 1);
    release(value.get());
    // Whether the keys are retained as well is the dictionary's business;
    // give back whatever it took so nothing leaks.
    while (key->refCount() > 2)
        release(key.get());
}

TEST(GGDictionary, DescriptionAndDump)
{
    GGArray* numbers = array();
    numbers->append(numberWithInt(1));
    numbers->append(stringWithText("x"));
    GGDictionary* dict = dictionary();
    dict->setObject("c", stringWithText("s"));
    dict->setObject("b", numbers);
    dict->setObject("a", numberWithInt(5));

    EXPECT_STREQ(dict->description()->text(), "GGDictionary with 3 keys.");
    EXPECT_STREQ(dictionary()->description()->text(), "GGDictionary with 0 keys.");
    // The dump lists keys in sorted order as "key = value", with the nested array dumped as
    // GGArray does it.
    EXPECT_STREQ(dict->dump(0)->text(), "{\n\ta = 5\n\tb = [\n\t1\n\t\"x\"\n]\n\n\tc = \"s\"\n}\n");
    EXPECT_STREQ(dictionary()->dump(1)->text(), "{\n}\n");

    GGArray* holder = array();
    GGDictionary* inner = dictionary();
    inner->setObject("k", numberWithFloat(0.25f));
    holder->append(inner);
    EXPECT_STREQ(holder->dump(0)->text(), "[\n\t{\n\tk = 0.25\n}\n\n]\n");
}

TEST(GGDictionary, WithObjectsAndKeysBuildsAnAutoreleasedDictionary)
{
    HookCounts counts;
    auto value = makeCounting(counts);
    GGNumber* number = numberWithInt(1000);
    // Pairs given as b, then a come out sorted by key.
    GGDictionary* dict = dictionaryWithObjectsAndKeys({{"b", value.get()}, {"a", number}});

    ASSERT_NE(dict, nullptr);
    // The pool holds the dictionary's only reference; drainPool releases it, destroying the
    // dictionary and returning value to 1.
    EXPECT_EQ(dict->autoreleaseCount(), 1);
    EXPECT_EQ(dict->refCount(), 1);
    EXPECT_EQ(keysOf(dict), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dict->objectFor("a"), number);
    EXPECT_EQ(dict->objectFor("b"), value.get());
    EXPECT_EQ(value->refCount(), 2);
    drainPool();
    EXPECT_EQ(value->refCount(), 1);
}

TEST(GGDictionary, AdoptEntriesSortsAndKeepsTheLastRepeatedKey)
{
    HookCounts counts;
    auto dict = GGRef<GGDictionary>::adopt(GGDictionary::make());
    dict->setObjectOwned("old", new CountingObject(counts));

    auto dropped = makeCounting(counts);
    std::vector<GGDictionary::Entry> entries;
    // Copying the handle into the entry gives dropped a second reference.
    entries.push_back({ownedString("b"), dropped});
    entries.push_back({ownedString("a"), GGRef<GGObject>::retain(numberWithInt(2))});
    entries.push_back({ownedString("b"), GGRef<GGObject>::retain(numberWithInt(3))});
    // Adopting replaces all earlier contents, sorts by key and, for the repeated "b", keeps the
    // later value, so the earlier value is released back to its handle's 1.
    dict->adoptEntries(std::move(entries));

    EXPECT_EQ(counts.destroyed, 1) << "what the dictionary held before is released";
    EXPECT_EQ(keysOf(dict.get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dict->objectFor("b"), numberWithInt(3));
    EXPECT_EQ(dropped->refCount(), 1);
}

TEST(GeometryObjects, RectDescriptionAndLineText)
{
    struct RectCase {
        GGRect rect;
        const char* expected;
    };
    const RectCase rects[] = {
        {{1, 2.5f, 3, 4}, "((1,2.5),(3,4))"},
        {{-0.5f, 0, 100000, 1e7f}, "((-0.5,0),(100000,1e+07))"},
    };
    for (const RectCase& c : rects) {
        SCOPED_TRACE(c.expected);
        GGRectObject* rect = rectObject(c.rect);
        EXPECT_EQ(rect->rect(), c.rect);
        EXPECT_STREQ(rect->description()->text(), c.expected);
        EXPECT_STREQ(rect->stringValue()->text(), c.expected);
    }

    GGLineObject* line = lineObject();
    // Each point adds "(x,y);", and a line with no points gives an empty text.
    EXPECT_STREQ(line->stringValue()->text(), "");
    line->points().push_back({1, 2});
    line->points().push_back({3.5f, -4});
    EXPECT_STREQ(line->stringValue()->text(), "(1,2);(3.5,-4);");
}

TEST(GeometryObjects, PointObjectAnswersItsPointWhateverTheFallback)
{
    GGPointObject* point = pointObject({1.5f, -2});
    EXPECT_EQ(point->pointValue(GGPoint{9, 9}), (GGPoint{1.5f, -2}));
    EXPECT_EQ(point->autoreleaseCount(), 1);
    // A point object ignores the fallback, while a rect object returns it.
    EXPECT_EQ(rectObject({})->pointValue(GGPoint{9, 9}), (GGPoint{9, 9}));
}
