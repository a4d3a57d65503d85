// The game's design tables: items, KongFu skills, NPCs and enemies, player
// levels, skill levels, sounds, spawns, AI, hit frames, shops and strings,
// plus the level list and version numbers. Loaded once on the main thread;
// the game server thread reads it without locks, so nothing may change it
// while a server runs.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One table cell: kind 0 number, 1 text. Text cells own a 32-byte buffer.
struct DatabaseCell {
    int32_t kind = 0;
    int32_t number = 0;
    char* text = nullptr;
};

// A read-only view of one table row. Cells past the row read as 0 / "".
class DbRecord {
  public:
    DbRecord() = default;
    DbRecord(const DatabaseCell* cells, int count) : cells_(cells), count_(count) {}

    explicit operator bool() const { return cells_ != nullptr; }
    int Columns() const { return count_; }
    // The number of cell c; 0 outside the row.
    int32_t Num(int c) const { return (cells_ && c >= 0 && c < count_) ? cells_[c].number : 0; }
    // The number of cell c, or 0 when the cell is a text cell.
    int32_t NumOrZero(int c) const {
        return (cells_ && c >= 0 && c < count_ && cells_[c].kind == 0) ? cells_[c].number : 0;
    }
    // The text of cell c; "" for number cells and outside the row.
    const char* Text(int c) const {
        return (cells_ && c >= 0 && c < count_ && cells_[c].text) ? cells_[c].text : "";
    }
    bool IsText(int c) const { return cells_ && c >= 0 && c < count_ && cells_[c].kind == 1; }
    const DatabaseCell* Cells() const { return cells_; }

    bool operator==(const DbRecord& o) const { return cells_ == o.cells_; }

  private:
    const DatabaseCell* cells_ = nullptr;
    int count_ = 0;
};

using ItemRecord = DbRecord;
using KongFuRecord = DbRecord;
using NpcRecord = DbRecord;
using AiRecord = DbRecord;
using HitFrameRecord = DbRecord;

// A grid of cells with a fixed number of rows and columns. The content fills
// only some of the rows, so storage is made in blocks of rows as rows are
// first written and never moves afterwards (records stay valid): a row's text
// cells get their buffers when one of its cells is first written, and a row
// never written reads as all zero and "" whichever its columns.
class DatabaseTable {
  public:
    static constexpr int kTextSize = 32;
    static constexpr int kBlockRows = 32;

    DatabaseTable() = default;
    DatabaseTable(const DatabaseTable&) = delete;
    DatabaseTable& operator=(const DatabaseTable&) = delete;

    // Sets the table's size (no row written yet) and notes the text columns.
    void Setup(int rows, int columns, const std::vector<int>& textColumns);
    void Clear();

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    DbRecord Row(int r) const;
    // The cell to write; the row's text cells have their buffers from here on.
    // Null outside the table, or when there is no memory for the row's block.
    DatabaseCell* MutableCell(int r, int c);
    int32_t Num(int r, int c) const { return Row(r).Num(c); }
    const char* Text(int r, int c) const { return Row(r).Text(c); }
    // Rows whose storage exists (written rows and their block's neighbours).
    int StoredRows() const;

  private:
    struct Block {
        std::unique_ptr<DatabaseCell[]> cells;
        std::unique_ptr<char[]> texts;
    };
    bool MakeBlock(size_t index);

    int rows_ = 0;
    int columns_ = 0;
    std::vector<int> textColumns_;
    std::vector<Block> blocks_;
    // One row as it reads before it is written.
    std::unique_ptr<DatabaseCell[]> blank_;
    std::vector<uint8_t> rowReady_;
    bool warnedNoMemory_ = false;
};

// Where a table file comes from. Paths are the game's own
// ("..\Data\Database\Item_Attr.txt"); false when the file does not exist.
class DatabaseFileSource {
  public:
    virtual ~DatabaseFileSource() = default;
    virtual bool ReadFile(const char* path, std::vector<uint8_t>* out) = 0;
};

class DataPack;

// Reads the files out of the "dat" pack: the key is the lower-case file name
// (the folder is not part of it).
class PackDatabaseSource : public DatabaseFileSource {
  public:
    explicit PackDatabaseSource(DataPack* pack) : pack_(pack) {}
    bool ReadFile(const char* path, std::vector<uint8_t>* out) override;

  private:
    DataPack* pack_;
};

// How one table file maps onto its table.
enum class TableLayout { kPlain, kPlayerLevel, kSkillLevel, kNpc };

struct TableFileFormat {
    const char* fileName;
    int headerLines;
    int firstColumn;
    int lastColumn;
    TableLayout layout;
};

// Column titles of the player-level table, one 128-byte text per column.
using ColumnTitle = std::array<char, 128>;

// Readers of the three text formats. They take the file's bytes and its name
// (for log lines); every problem is logged with the file and byte offset and
// never read past `size`. They return the number of rows filled.
int ReadTableText(const uint8_t* data, size_t size, const TableFileFormat& format, DatabaseTable& table,
                  std::vector<ColumnTitle>* titles);
int ReadSoundText(const uint8_t* data, size_t size, const char* fileName, std::vector<std::string>& names);
// Strings: slots that the file names are replaced; `present` marks them.
int ReadStringText(const uint8_t* data, size_t size, const char* fileName, std::vector<std::string>& strings,
                   std::vector<uint8_t>& present);

class GameDatabase {
  public:
    static constexpr int kItemRows = 3000, kItemColumns = 162;
    static constexpr int kKongFuRows = 500, kKongFuColumns = 115;
    static constexpr int kNpcRows = 999, kNpcColumns = 97;
    static constexpr int kPlayerLevelRows = 1000, kPlayerLevelColumns = 83;
    static constexpr int kSkillLevelRows = 1920, kSkillLevelColumns = 115;
    static constexpr int kSpawnRows = 999, kSpawnColumns = 12;
    static constexpr int kAiRows = 350, kAiColumns = 8;
    static constexpr int kHitFrameRows = 300, kHitFrameColumns = 26;
    static constexpr int kShopRows = 200, kShopColumns = 23;
    static constexpr int kSoundCount = 150;
    static constexpr int kStringCount = 300;
    static constexpr int kLevelCount = 20;
    static constexpr int kVersion = 102;
    static constexpr int kBuildNumber = kVersion + 2000;

    struct LevelEntry {
        char name[32] = {};
        char file[128] = {};
    };
    struct AttachPoints {
        float first[3];
        float second[3];
    };

    GameDatabase();
    ~GameDatabase();
    GameDatabase(const GameDatabase&) = delete;
    GameDatabase& operator=(const GameDatabase&) = delete;

    // Sets up every table and reads every file; a missing file is logged and
    // skipped. Returns 1 when every file was found, 0 when one was missing
    // (the tables are usable either way).
    int Load(DatabaseFileSource& source);
    // Reads the table files again into the existing cells. Refused (0) while
    // the tables are shared with a running game server.
    int Reload(DatabaseFileSource& source);
    void Unload();
    bool IsLoaded() const { return loaded_; }

    // The local game server sets this while its thread may read the tables.
    void SetSharedWithServer(bool shared) { sharedWithServer_.store(shared); }
    bool IsSharedWithServer() const { return sharedWithServer_.load(); }

    int FindItem(int type, int id) const;
    int IsItemSellable(int type, int id) const;

    const DatabaseTable& Items() const { return item_; }
    const DatabaseTable& KongFu() const { return kongFu_; }
    const DatabaseTable& Npcs() const { return npc_; }
    const DatabaseTable& PlayerLevels() const { return playerLevel_; }
    const DatabaseTable& SkillLevels() const { return skillLevel_; }
    const DatabaseTable& Spawns() const { return spawn_; }
    const DatabaseTable& Ai() const { return ai_; }
    const DatabaseTable& HitFrames() const { return hitFrame_; }
    const DatabaseTable& Shops() const { return shop_; }

    // The skill-level row of (group 0..5, skill 0..15, level 0..19), -1 outside.
    static int SkillLevelRow(int group, int skill, int level);

    const char* SoundName(int i) const;
    // The string of slot i, or null when absent.
    const char* GetString(int i) const;
    const char* ColumnTitleText(int column) const;
    // Two lists of five names: list 0 is "", strings 0..3; list 1 is "", 4..7.
    const char* JobName(int list, int i) const;
    const char* FontName() const { return fontName_.c_str(); }
    const LevelEntry* Level(int n) const;
    const AttachPoints& WeaponAttach(int i) const;
    const char* VersionText() const { return versionText_; }
    int BuildNumber() const { return buildNumber_; }

  private:
    bool ReadInto(DatabaseFileSource& source, const TableFileFormat& format, DatabaseTable& table);
    bool ReadSounds(DatabaseFileSource& source);
    bool ReadStrings(DatabaseFileSource& source);
    void FillDerived();
    // Sorts the item rows by type and id for FindItem.
    void IndexItems();

    bool loaded_ = false;
    std::atomic<bool> sharedWithServer_{false};
    DatabaseTable item_, kongFu_, npc_, playerLevel_, skillLevel_, spawn_, ai_, hitFrame_, shop_;
    std::vector<std::string> sounds_;
    std::vector<std::string> strings_;
    std::vector<uint8_t> stringPresent_;
    std::vector<ColumnTitle> titles_;
    char jobNames_[2][5][20] = {};
    std::string fontName_;
    LevelEntry levels_[kLevelCount];
    char versionText_[16] = {};
    int buildNumber_ = 0;

    // The item rows by type and id (type in the high word), built when the
    // tables are read: lookups from both threads only read it, and a
    // character's equipment looks up many items, some of them absent.
    struct ItemIndexEntry {
        uint64_t key;
        int row;
    };
    std::vector<ItemIndexEntry> itemIndex_;
};

// Lookups by key column; null records / -1 when not found.
ItemRecord GetItemRecord(const GameDatabase* db, int type, int id);
KongFuRecord FindKongFuRecord(const GameDatabase* db, int id);
int FindKongFuIndex(const GameDatabase* db, int id);
HitFrameRecord FindHitFrameRecord(const GameDatabase* db, const char* code);
// The skin code ("m011w02") a model wears with the weapon pair (type0,
// type1): the first hit-frame row of the model (its code's first four
// characters, then "w") whose cells 24 and 25 hold the pair; empty when none.
std::string FindWeaponSkinCode(const GameDatabase* db, const char* model, int type0, int type1);
AiRecord FindAiRecord(const GameDatabase* db, int id);
NpcRecord FindNpcRecord(const GameDatabase* db, int number);
