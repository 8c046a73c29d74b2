// Script tables: a main part of a power-of-two size where each key has its
// main node, and a collision area above it that a free cursor hands out
// downwards. Iteration walks the nodes in index order, so the order scripts
// see is fixed by the string hash and the growth rules.
#include "script/MossyHeap.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace Mossy {

namespace {

int32_t nextPowerOfTwo(int32_t n)
{
    int32_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

int32_t capacityFor(int32_t size) { return static_cast<int32_t>(size * 1.86); }

void retainTable(Table* table)
{
    if (table)
        table->addRef();
}
void releaseTable(Table* table)
{
    if (table)
        table->releaseRef();
}

} // namespace

Table::Table(Table* parent) : m_parent(parent), m_nodes(m_inlineNodes)
{
    track();
    if (countingOn())
        retainTable(parent);
}

Table* Table::make(Table* parent) { return new Table(parent); }

Table* Table::tryMake(Table* parent) { return new (std::nothrow) Table(parent); }

Table::~Table()
{
    if (countingOn()) {
        for (int32_t i = 0; i < m_capacity; ++i) {
            if (m_nodes[i].key) {
                release(m_nodes[i].value);
                m_nodes[i].key->releaseRef();
            }
        }
        releaseTable(m_parent);
        if (m_delegate != this)
            releaseTable(m_delegate);
    }
    if (m_nodes != m_inlineNodes)
        delete[] m_nodes;
}

void Table::destroy() { delete this; }

void Table::describe(char* out, size_t size) const { std::snprintf(out, size, "table[%d]", m_count); }

void Table::setParent(Table* parent)
{
    if (countingOn()) {
        retainTable(parent);
        releaseTable(m_parent);
    }
    m_parent = parent;
}

void Table::setDelegate(Table* delegate)
{
    // A table that is its own delegate does not count itself, or it could
    // never be freed.
    if (countingOn()) {
        if (delegate && delegate != this)
            delegate->addRef();
        if (m_delegate && m_delegate != this)
            m_delegate->releaseRef();
    }
    m_delegate = delegate;
}

TableNode* Table::findSlow(String* key)
{
    for (TableNode* node = &m_nodes[key->hash() & (m_size - 1)]; node; node = node->next) {
        if (node->key == key) {
            m_lastLookup = node;
            return node;
        }
    }
    return nullptr;
}

Growth Table::insertNew(String* key, const Value& value)
{
    // Only a table whose growth was refused ever starts an insert with its
    // free nodes used up; a collision would then take a node that is in use.
    if (!m_rehashing && m_freeCursor <= m_size - 1)
        return Growth::TooLarge;
    TableNode* main = &m_nodes[key->hash() & (m_size - 1)];
    TableNode* target = main;
    if (target->key) {
        TableNode* free = &m_nodes[m_freeCursor];
        free->next = target->next;
        target->next = free;
        target = free;
    }
    target->key = key;
    target->value = value;
    m_lastLookup = target;
    ++m_count;
    while (m_freeCursor > m_size - 1 && (m_nodes[m_freeCursor].key || m_nodes[m_freeCursor].next))
        --m_freeCursor;
    if (m_rehashing)
        return Growth::Done;
    if (m_freeCursor <= m_size - 1 || m_count * 2 > m_size) {
        const Growth growth = rebuild(nextPowerOfTwo(2 * std::max(m_capacity, 16)));
        if (growth != Growth::Done) {
            // Take the key out again: the table stays as it was before.
            if (target != main) {
                main->next = target->next;
                target->next = nullptr;
            }
            target->key = nullptr;
            target->value = Value();
            m_lastLookup = nullptr;
            --m_count;
            return growth;
        }
    }
    return Growth::Done;
}

Growth Table::rebuild(int32_t size)
{
    const int32_t capacity = capacityFor(size);
    if (static_cast<uint64_t>(capacity) * sizeof(TableNode) > kPayloadLimit)
        return Growth::TooLarge;
    TableNode* nodes = nullptr;
    try {
        nodes = new TableNode[capacity];
    } catch (const std::bad_alloc&) {
        return Growth::OutOfMemory;
    }
    TableNode* old = m_nodes;
    const int32_t oldCapacity = m_capacity;
    m_size = size;
    m_capacity = capacity;
    m_nodes = nodes;
    m_freeCursor = m_capacity - 1;
    m_count = 0;
    m_lastLookup = nullptr;
    m_rehashing = true;
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].key)
            insertNew(old[i].key, old[i].value);
    }
    m_rehashing = false;
    if (old != m_inlineNodes)
        delete[] old;
    else
        std::fill(m_inlineNodes, m_inlineNodes + kInlineNodes, TableNode());
    return Growth::Done;
}

Growth Table::set(String* key, const Value& value)
{
    if (TableNode* node = find(key)) {
        assign(node->value, value);
        return Growth::Done;
    }
    const Growth growth = insertNew(key, value);
    if (growth == Growth::Done && countingOn()) {
        key->addRef();
        retain(value);
    }
    return growth;
}

int Table::replace(String* key, const Value& value, bool create)
{
    if (TableNode* node = find(key)) {
        assign(node->value, value);
        return 0;
    }
    if (!create)
        return -1;
    return set(key, value) == Growth::Done ? 0 : -2;
}

bool Table::remove(String* key)
{
    TableNode* node = find(key);
    if (!node)
        return false;
    Value old = node->value;
    node->key = nullptr;
    node->value = Value();
    --m_count;
    if (countingOn()) {
        key->releaseRef();
        release(old);
    }
    return true;
}

void Table::reserve(int32_t entries) { rebuild(nextPowerOfTwo(entries)); }

int32_t Table::nextOccupied(int32_t position) const
{
    for (int32_t i = position < 0 ? 0 : position; i < m_capacity; ++i) {
        if (m_nodes[i].key)
            return i;
    }
    return -1;
}

namespace {

// Delegate chains cannot loop (setting a delegate refuses a loop) except a
// table that is its own delegate; the walk stops there.
Value* findInDelegates(Table* table, String* key)
{
    for (Table *d = table->delegate(), *previous = table; d && d != previous;
         previous = d, d = d->delegate()) {
        if (Value* v = d->slot(key))
            return v;
    }
    return nullptr;
}

} // namespace

Value* Table::lookup(String* key)
{
    for (Table* t = this; t; t = t->m_parent) {
        if (Value* v = t->slot(key))
            return v;
        if (t->m_delegate) {
            if (Value* v = findInDelegates(t, key))
                return v;
        }
    }
    return nullptr;
}

Value* Table::lookupWithoutDelegates(String* key)
{
    for (Table* t = this; t; t = t->m_parent) {
        if (Value* v = t->slot(key))
            return v;
    }
    return nullptr;
}

Value* Table::lookupSafe(String* key)
{
    if (Value* v = slot(key))
        return v;
    return m_delegate ? findInDelegates(this, key) : nullptr;
}

} // namespace Mossy
