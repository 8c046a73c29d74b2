// Conversions between script values and engine objects, for natives that
// read or write engine data (preferences, value files, the console).
#include "script/MossyVM.h"

#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGNumber.h"
#include "core/GGRef.h"
#include "core/GGString.h"

namespace Mossy {

namespace {

// Returns the object with one more reference, so a shared object such as nullObject() comes back
// +1 like the newly made ones.
GGObject* retained(GGObject* object)
{
    ::retain(object);
    return object;
}

// A new engine object (+1), or none.
GGObject* makeObject(const Value& value)
{
    // Recurses into arrays and tables. Kinds the switch does not name give null, and such an
    // element is skipped, so an array of three values with one that cannot convert becomes an
    // engine array of two.
    switch (value.kind) {
    case kNull: return retained(nullObject());
    case kInt: return GGNumber::makeInt(value.i);
    case kFloat: return GGNumber::makeFloat(value.f);
    case kString: return engineString(value.string).leakRef();
    case kArray: {
        GGArray* array = GGArray::make();
        for (int32_t i = 0; i < value.array->count(); ++i) {
            if (GGObject* element = makeObject(value.array->data()[i]))
                array->appendOwned(element);
        }
        return array;
    }
    case kTable: {
        GGDictionary* dictionary = GGDictionary::make();
        Table* table = value.table;
        // nextOccupied returns a negative index once no occupied slot remains at or after its
        // argument, which ends the walk.
        for (int32_t i = table->nextOccupied(0); i >= 0; i = table->nextOccupied(i + 1)) {
            TableNode& node = table->nodeAt(i);
            if (GGObject* element = makeObject(node.value))
                dictionary->setObjectOwned(node.key->view(), element);
        }
        return dictionary;
    }
    default: return nullptr;
    }
}

} // namespace

GGRef<GGString> engineString(const String* text)
{
    // A null string gives an empty reference; a zero-length one shares the engine's empty string
    // rather than making a new one.
    if (!text)
        return {};
    if (text->length() == 0)
        return GGRef<GGString>::retain(emptyString());
    // GGString::make keeps the text up to its first NUL.
    return GGRef<GGString>::adopt(GGString::make(text->view()));
}

GGObject* valueToObject(const Value& value)
{
    // The +1 reference from makeObject goes to autorelease, so the caller does not release the
    // result; null is returned as is.
    GGObject* object = makeObject(value);
    return object ? autoreleaseObject(object) : nullptr;
}

Value objectToValue(GGObject* object)
{
    // Null, and any object type not tested below, give the default Value; numbers keep their float
    // or int kind.
    if (!object)
        return Value();
    if (isNumber(object)) {
        GGNumber* number = static_cast<GGNumber*>(object);
        return number->isFloat() ? Value::makeFloat(number->floatValue())
                                 : Value::makeInt(number->intValue());
    }
    if (GGString* text = asString(object))
        return stringValue(text->view());
    if (GGDictionary* dictionary = asDictionary(object)) {
        Table* table = Table::make(nullptr);
        for (const GGDictionary::Entry& entry : *dictionary)
            table->set(String::intern(entry.key->view()), objectToValue(entry.value.get()));
        return Value::makeObject(kTable, table);
    }
    if (GGArray* array = asArray(object)) {
        Array* result = Array::make(0);
        for (int32_t i = 0; i < array->count(); ++i)
            result->append(objectToValue(array->objectAt(i)));
        return Value::makeObject(kArray, result);
    }
    return Value();
}

} // namespace Mossy
