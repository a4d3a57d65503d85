// The intrusive doubly linked list behind every owned collection of the
// engine. The list owns its entries (allocated by the caller with new and
// freed by Clear, ClearAndFree or the list's destructor), never the objects.
#pragma once

struct ObjectListEntry {
    explicit ObjectListEntry(void* obj) : object(obj) {}

    void* object;
    ObjectListEntry* previous = nullptr;
    ObjectListEntry* next = nullptr;
};

class ObjectList {
  public:
    ObjectList() = default;
    ~ObjectList();
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    void PushBack(ObjectListEntry* entry);
    void PushFront(ObjectListEntry* entry);
    // Unlinks the last entry and hands it back with its links cleared; null when empty.
    ObjectListEntry* PopBack();
    // Removes an entry from anywhere in the list without freeing it. A loose
    // entry (or the lone entry of another list) is left alone.
    void Unlink(ObjectListEntry* entry);
    ObjectListEntry* Find(const void* object) const;
    int IsEmpty() const { return first == nullptr ? 1 : 0; }
    // Both free every entry; the objects are the caller's.
    void Clear();
    void ClearAndFree();
    // Moves the entry one place toward the end; the last entry stays.
    void SwapWithNext(ObjectListEntry* entry);

    ObjectListEntry* first = nullptr;
    ObjectListEntry* last = nullptr;

  private:
    bool Contains(const ObjectListEntry* entry) const;
};
