/*
 * Links caller-allocated entries into a chain whose two ends, first and last, are both null when
 * the list is empty. Every removal goes through Unlink, which repairs the neighbours or the ends
 * and leaves the entry loose, so it can be pushed again or deleted.
 */
#include "engine/core/object_list.h"

ObjectList::~ObjectList() {
    Clear();
}

// The entry must be loose: its old links are overwritten without telling its former neighbours.
void ObjectList::PushBack(ObjectListEntry* entry) {
    if (entry == nullptr) return;
    entry->previous = last;
    entry->next = nullptr;
    if (last != nullptr) {
        last->next = entry;
    } else {
        first = entry;
    }
    last = entry;
}

void ObjectList::PushFront(ObjectListEntry* entry) {
    if (entry == nullptr) return;
    entry->previous = nullptr;
    entry->next = first;
    if (first != nullptr) {
        first->previous = entry;
    } else {
        last = entry;
    }
    first = entry;
}

ObjectListEntry* ObjectList::PopBack() {
    ObjectListEntry* entry = last;
    if (entry != nullptr) Unlink(entry);
    return entry;
}

// An entry's links only say it sits in some list; a stray entry handed to the
// wrong list must not rewrite this list's ends.
bool ObjectList::Contains(const ObjectListEntry* entry) const {
    if (entry == nullptr) return false;
    // A missing neighbour is only legal at an end, so a loose entry fails here unless it is this
    // list's sole entry. No walk is made; an entry with neighbours on both sides is accepted on
    // its links alone.
    if (entry->previous == nullptr && first != entry) return false;
    if (entry->next == nullptr && last != entry) return false;
    return true;
}

void ObjectList::Unlink(ObjectListEntry* entry) {
    if (!Contains(entry)) return;
    if (entry->previous != nullptr) {
        entry->previous->next = entry->next;
    } else {
        first = entry->next;
    }
    if (entry->next != nullptr) {
        entry->next->previous = entry->previous;
    } else {
        last = entry->previous;
    }
    entry->previous = nullptr;
    entry->next = nullptr;
}

ObjectListEntry* ObjectList::Find(const void* object) const {
    for (ObjectListEntry* entry = first; entry != nullptr; entry = entry->next) {
        if (entry->object == object) return entry;
    }
    return nullptr;
}

// Each entry is unlinked before it is deleted, so the list ends empty and can be reused.
void ObjectList::Clear() {
    while (ObjectListEntry* entry = PopBack()) delete entry;
}

void ObjectList::ClearAndFree() {
    Clear();
}

void ObjectList::SwapWithNext(ObjectListEntry* entry) {
    // From A, B, C, swapping A gives B, A, C. Swapping B instead has no entry beyond, so B becomes
    // last.
    if (!Contains(entry) || entry->next == nullptr) return;
    ObjectListEntry* after = entry->next;
    ObjectListEntry* before = entry->previous;
    ObjectListEntry* beyond = after->next;

    // before <-> after <-> entry <-> beyond
    if (before != nullptr) {
        before->next = after;
    } else {
        first = after;
    }
    after->previous = before;
    after->next = entry;
    entry->previous = after;
    entry->next = beyond;
    if (beyond != nullptr) {
        beyond->previous = entry;
    } else {
        last = entry;
    }
}
