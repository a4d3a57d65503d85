// Schema-typed records: a static table names every attribute and its type,
// numbered on first use; a tuple holds a key and arrays of integer, float and
// text attributes that travel attribute by attribute in schema order.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "middleware/util/gut_log.h"
#include "middleware/util/gut_stream.h"
#include "middleware/util/gut_string.h"

enum GDsAttrType : int32_t { GDS_ATTR_INT = 0, GDS_ATTR_STRING = 1, GDS_ATTR_FLOAT = 2, GDS_ATTR_END = 3 };

struct GDsSchemaEntry {
    int32_t index;
    const char* schema;
    const char* name;
    int32_t type;
    int32_t slot;
    int32_t schemaNumber;
};

struct GDsSchemaInfo {
    const char* schema;
    const char* key;
};

// SCHEMA supplies `static GDsSchemaEntry* Table()` (ended by an entry of type
// 3) and `static const GDsSchemaInfo* Infos()` (ended by a row of two nulls).
template <class SCHEMA>
class GDsSchemaT {
  public:
    // Numbers the slots and schemas once; every other operation calls it.
    static void Init() {
        static std::once_flag once;
        std::call_once(once, [] {
            int32_t counters[3] = {0, 0, 0};
            int32_t count = 0;
            int32_t names = 0;
            const char* known[8] = {};
            for (GDsSchemaEntry* e = SCHEMA::Table(); e->type != GDS_ATTR_END; ++e) {
                if (e->type >= 0 && e->type < 3) e->slot = counters[e->type]++;
                if (!e->schema) {
                    e->schemaNumber = -1;
                } else {
                    int32_t n = -1;
                    for (int32_t i = 0; i < names; ++i) {
                        if (std::strcmp(known[i], e->schema) == 0) n = i;
                    }
                    if (n < 0 && names < 8) {
                        n = names;
                        known[names++] = e->schema;
                    }
                    e->schemaNumber = n;
                }
                ++count;
            }
            count_ = count;
        });
    }
    static int32_t EntryCount() {
        Init();
        return count_;
    }
    static const GDsSchemaEntry* Entries() {
        Init();
        return SCHEMA::Table();
    }
    static const GDsSchemaEntry* FindEntry(int32_t type, int32_t index) {
        Init();
        if (index < 0 || index >= count_) {
            GUtTheLog().WriteText("Fatal, GDsSchemaT<SCHEMA>::FindEntry(), attribute index overflow\n");
            return nullptr;
        }
        const GDsSchemaEntry* e = SCHEMA::Table() + index;
        if (e->type != type) {
            GUtTheLog().WriteText("Fatal, GDsSchemaT<SCHEMA>::FindEntry(), type mismatch\n");
            return nullptr;
        }
        return e;
    }
    // The schema list's row of that name, or null.
    static const GDsSchemaInfo* FindSchemaInfo(const char* name) {
        for (const GDsSchemaInfo* i = SCHEMA::Infos(); i->schema; ++i) {
            if (name && std::strcmp(i->schema, name) == 0) return i;
        }
        return nullptr;
    }

  private:
    static inline int32_t count_ = 0;
};

class GDsAttr {
  public:
    virtual ~GDsAttr() = default;
    virtual int SerializeFrom(GUtStream& s) = 0;
    virtual int SerializeTo(GUtStream& s) const = 0;
    int32_t width = 32;
};

class GDsIntAttr : public GDsAttr {
  public:
    int SerializeFrom(GUtStream& s) override { return s.ReadInt(value, width); }
    int SerializeTo(GUtStream& s) const override { return s.WriteInt(value, width); }
    int32_t value = 0;
};

class GDsFloatAttr : public GDsAttr {
  public:
    int SerializeFrom(GUtStream& s) override { return s.ReadFloat(value, width); }
    int SerializeTo(GUtStream& s) const override { return s.WriteFloat(value, width); }
    float value = 0;
};

class GDsStringAttr : public GDsAttr {
  public:
    int SerializeFrom(GUtStream& s) override { return s.ReadString(value, width); }
    int SerializeTo(GUtStream& s) const override { return s.WriteString(value, width); }
    GUtString value;
};

template <class SCHEMA, int NI, int NF, int NS>
class GDsTupleT {
  public:
    using Schema = GDsSchemaT<SCHEMA>;
    static constexpr int kInts = NI, kFloats = NF, kStrings = NS;

    // The value of an integer attribute; 0 when the index or type is wrong.
    int32_t GetInt(int32_t index) const {
        const GDsSchemaEntry* e = Schema::FindEntry(GDS_ATTR_INT, index);
        return e && e->slot < NI ? ints[static_cast<size_t>(e->slot)].value : 0;
    }
    // The text of a text attribute; empty when the index or type is wrong.
    const GUtString& GetString(int32_t index) const {
        static const GUtString kEmpty;
        const GDsSchemaEntry* e = Schema::FindEntry(GDS_ATTR_STRING, index);
        return e && e->slot < NS ? strings[static_cast<size_t>(e->slot)].value : kEmpty;
    }
    bool SetInt(int32_t index, int32_t v) {
        const GDsSchemaEntry* e = Schema::FindEntry(GDS_ATTR_INT, index);
        if (!e || e->slot >= NI) return false;
        ints[static_cast<size_t>(e->slot)].value = v;
        return true;
    }
    bool SetString(int32_t index, const GUtString& v) {
        const GDsSchemaEntry* e = Schema::FindEntry(GDS_ATTR_STRING, index);
        if (!e || e->slot >= NS) return false;
        strings[static_cast<size_t>(e->slot)].value = v;
        return true;
    }

    void SerializeTo(GUtStream& s) const {
        s.WriteInt(key, 32);
        for (const GDsSchemaEntry* e = Schema::Entries(); e->type != GDS_ATTR_END; ++e) {
            if (const GDsAttr* a = AttrFor(*e)) a->SerializeTo(s);
        }
    }

    // Stops at the end entry, at an entry without a schema, or at the first
    // field the stream cannot give (the rest keep their values).
    void SerializeFrom(GUtStream& s) {
        s.ReadInt(key, 32);
        for (const GDsSchemaEntry* e = Schema::Entries(); e->type != GDS_ATTR_END; ++e) {
            if (s.Error() != GUT_STREAM_OK || e->schemaNumber == -1) return;
            if (e->type < 0 || e->type > 2) {
                GUtTheLog().WriteText("GDsTupleT::SerializeFrom(), invalid attr type!\n");
                continue;
            }
            if (GDsAttr* a = AttrFor(*e)) a->SerializeFrom(s);
        }
    }

    int32_t key = 0;
    std::array<GDsIntAttr, NI> ints;
    std::array<GDsFloatAttr, NF> floats;
    std::array<GDsStringAttr, NS> strings;

  private:
    GDsAttr* AttrFor(const GDsSchemaEntry& e) {
        return const_cast<GDsAttr*>(static_cast<const GDsTupleT*>(this)->AttrFor(e));
    }
    const GDsAttr* AttrFor(const GDsSchemaEntry& e) const {
        if (e.slot < 0) return nullptr;
        const auto slot = static_cast<size_t>(e.slot);
        switch (e.type) {
            case GDS_ATTR_INT:
                return slot < NI ? &ints[slot] : nullptr;
            case GDS_ATTR_STRING:
                return slot < NS ? &strings[slot] : nullptr;
            case GDS_ATTR_FLOAT:
                return slot < NF ? &floats[slot] : nullptr;
            default:
                return nullptr;
        }
    }
};
