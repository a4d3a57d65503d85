/*
 * Loads the game's tables from tab-separated text files and answers lookups on them. Load sizes
 * the tables, reads the files through a DatabaseFileSource and then derives names, level entries
 * and the item index. Text runs from LineReader through ReadTableText and FillRow into the cells
 * of a DatabaseTable, whose memory is made block by block on the first write. Missing files, rows
 * and fields leave cells as they were instead of stopping the load. FindItem searches a sorted
 * index, so the index has to be rebuilt whenever item rows change.
 */
#include "gamedata/game_database.h"

#include <platform/sys.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/files/data_pack.h"
#include "gamedata/pack_key.h"

namespace {

constexpr char kDatabaseFolder[] = "..\\Data\\Database\\";

// ---------------------------------------------------------------- lines

// Reads text lines out of a byte range the way the tables were written to be
// read: at most `limit` characters a line. An overlong line is cut at the
// limit and the rest of it dropped (with one log line per file).
class LineReader {
  public:
    // Keeps the two pointers without copying, so the data and the file name must outlive the
    // reader. The lines that Next hands out are views into the same data.
    LineReader(const uint8_t* data, size_t size, size_t limit, const char* fileName)
        : data_(data), size_(size), limit_(limit), fileName_(fileName) {}

    // The next line without its line end; false at the end of the data.
    bool Next(std::string_view* line) {
        // A file that ends with a line end gives no extra empty line, because pos_ has then
        // reached the size.
        if (pos_ >= size_) return false;
        offset_ = pos_;
        size_t end = pos_;
        while (end < size_ && data_[end] != '\n' && end - pos_ < limit_) ++end;
        // Marks the end of the kept text, because end moves on when the rest of a long line is
        // dropped.
        size_t contentEnd = end;
        // The scan stops at a line end, at the end of the data or at the limit, and only the last
        // of these gets in here. With a limit of 1023, a line of 1023 characters before its line
        // end passes whole, and one of 1024 loses its last character.
        if (end < size_ && data_[end] != '\n') {
            // Over the limit: drop the rest of this line.
            if (!warnedLong_) {
                plat::DebugPrintf("%s: line at offset %zu is longer than %zu characters; cut\n", fileName_,
                                  offset_, limit_);
                warnedLong_ = true;
            }
            while (end < size_ && data_[end] != '\n') ++end;
        }
        // The last line may lack a line end; the position then stays at the size instead of going
        // one beyond it.
        pos_ = end < size_ ? end + 1 : end;
        while (contentEnd > offset_ && data_[contentEnd - 1] == '\r') --contentEnd;
        *line = std::string_view(reinterpret_cast<const char*>(data_ + offset_), contentEnd - offset_);
        return true;
    }

    // False means the data ran out before count lines were passed.
    bool Skip(int count) {
        std::string_view unused;
        for (int i = 0; i < count; ++i) {
            if (!Next(&unused)) return false;
        }
        return true;
    }

    size_t LineOffset() const { return offset_; }
    size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ >= size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t limit_;
    const char* fileName_;
    size_t pos_ = 0;
    size_t offset_ = 0;
    bool warnedLong_ = false;
};

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The files end with "Endoffile " and no line end; trailing blanks are not
// significant.
bool IsEndLine(std::string_view line) {
    // Blanks are ignored on the right side only: a line with a blank before the word does not end
    // the table.
    return plat::EqualsIgnoringCase(TrimRight(line), "Endoffile");
}

// The decimal value of a field as the C runtime reads it: leading blanks,
// an optional sign, digits; anything else ends the number. Clamped to 32 bits.
int32_t ParseNumber(std::string_view s) {
    // Text without digits gives 0, so an empty field and "abc" both read as 0, while "-12abc"
    // reads as -12.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i++] - '0');
        // Holding the value at INT32_MAX + 1 keeps a long run of digits from overflowing 64 bits,
        // yet leaves room for INT32_MIN: 2147483648 ends as 2147483647 without a sign and as
        // -2147483648 with a minus.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Copies at most size-1 bytes (stopping at a NUL) and terminates.
void CopyText(char* out, size_t size, std::string_view s) {
    // The terminator is written in any case, so size must be at least 1. With size 4, "abcdef" is
    // stored as "abc".
    size_t n = 0;
    while (n < s.size() && n + 1 < size && s[n] != '\0') {
        out[n] = s[n];
        ++n;
    }
    out[n] = '\0';
}

// Fills columns first..last of `row` from the tab-separated line; the last
// column takes the rest of the line, tabs included.
void FillRow(DatabaseTable& table, int row, std::string_view line, const TableFileFormat& format) {
    // A position one past the line's length means that no field is left, while a position equal to
    // the length is still an empty field. The line "5" followed by a tab thus gives "5" and an
    // empty field, which sets its cell to 0 or to an empty text.
    size_t pos = 0;
    for (int col = format.firstColumn; col <= format.lastColumn; ++col) {
        if (pos > line.size()) break;  // missing field: cell unchanged
        std::string_view field;
        if (col == format.lastColumn) {
            field = line.substr(pos);
            pos = line.size() + 1;
        } else {
            size_t tab = line.find('\t', pos);
            if (tab == std::string_view::npos) {
                field = line.substr(pos);
                pos = line.size() + 1;
            } else {
                field = line.substr(pos, tab - pos);
                pos = tab + 1;
            }
        }
        DatabaseCell* cell = table.MutableCell(row, col);
        // There is no cell when the column lies outside the table or its block could not be made.
        // The field has been consumed by then, so the following columns stay aligned.
        if (cell == nullptr) continue;
        // The kind comes from the text columns named in Setup, not from what the field looks like.
        if (cell->kind == 1) {
            CopyText(cell->text, DatabaseTable::kTextSize, field);
            // The code in column 2 of the NPC files is stored in upper case. Only a to z change,
            // so "a12" becomes "A12"; FindNpcRecord compares what follows the first character.
            if (format.layout == TableLayout::kNpc && col == 2) {
                for (char* p = cell->text; *p; ++p) {
                    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
                }
            }
        } else {
            cell->number = ParseNumber(field);
        }
    }
}

void ReadTitles(std::string_view line, const TableFileFormat& format, std::vector<ColumnTitle>* titles) {
    // Titles are split like the fields in FillRow and cut to 127 characters. The two player-level
    // files cover columns 61 to 82 and 1 to 52, so they fill separate parts of one list.
    if (titles == nullptr) return;
    size_t pos = 0;
    for (int col = format.firstColumn; col <= format.lastColumn && pos <= line.size(); ++col) {
        std::string_view token;
        size_t tab = line.find('\t', pos);
        if (col == format.lastColumn || tab == std::string_view::npos) {
            token = line.substr(pos);
            pos = line.size() + 1;
        } else {
            token = line.substr(pos, tab - pos);
            pos = tab + 1;
        }
        if (col >= 0 && static_cast<size_t>(col) < titles->size()) {
            CopyText((*titles)[static_cast<size_t>(col)].data(), 128, token);
        }
    }
}

// Skill-level files: one skill is 20 level rows followed by two separator
// lines; a group holds skills 0..14 and is followed by three further lines
// and the next group's header line in place of the separators.
constexpr int kSkillLevels = 20;
// The file has 15 skills to a group, but the table keeps 16 places for each; SkillLevelRow bridges
// the difference.
constexpr int kSkillsPerFileGroup = 15;
constexpr int kSkillGroups = 6;

// The numbers are the header lines to skip and the first and last column the fields go to. A "_C"
// file fills further columns of the same table: items take 1 to 117 from one file and 151 to 161
// from the other. Rows are paired by their place in the file, so both files must list them in the
// same order.
const TableFileFormat kItemFile = {"Item_Attr.txt", 5, 1, 117, TableLayout::kPlain};
const TableFileFormat kItemCFile = {"Item_Attr_C.txt", 5, 151, 161, TableLayout::kPlain};
const TableFileFormat kKongFuFile = {"KongFu.txt", 5, 1, 114, TableLayout::kPlain};
const TableFileFormat kNpcFile = {"NPC_Enemy_Attr.txt", 4, 1, 48, TableLayout::kNpc};
const TableFileFormat kNpcCFile = {"NPC_Enemy_Attr_C.txt", 4, 51, 96, TableLayout::kNpc};
const TableFileFormat kPlayerLevelFile = {"Player_LV.txt", 4, 61, 82, TableLayout::kPlayerLevel};
const TableFileFormat kPlayerLevelCFile = {"Player_LV_C.txt", 4, 1, 52, TableLayout::kPlayerLevel};
const TableFileFormat kSkillLevelFile = {"Skill_LV.txt", 5, 1, 114, TableLayout::kSkillLevel};
const TableFileFormat kSpawnFile = {"Spawn.txt", 4, 1, 11, TableLayout::kPlain};
const TableFileFormat kAiFile = {"AI.txt", 4, 1, 7, TableLayout::kPlain};
const TableFileFormat kHitFrameFile = {"PC_Hit_Frame.txt", 4, 1, 25, TableLayout::kPlain};
const TableFileFormat kShopFile = {"Shop.txt", 4, 1, 22, TableLayout::kPlain};

// The item index's key: type and id, each as the 32 bits they are stored in.
uint64_t ItemKey(int32_t type, int32_t id) {
    // The id goes through uint32_t first, since a negative id widened with its sign would
    // overwrite the type in the upper half. Type 1 with id 2 gives 0x100000002.
    return static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32 | static_cast<uint32_t>(id);
}

// The number of entries must stay in step with the range 0 to 10 that WeaponAttach clamps to.
const GameDatabase::AttachPoints kAttachPoints[11] = {
    {{0, -2, 0}, {0, 9, 0}},
    {{0, -2.7f, 0}, {0.8f, -28.5f, 0}},
    {{0, -2.3f, 0}, {0, -26.5f, 0}},
    {{0, -2.5f, 0}, {0, -34.5f, 0}},
    {{-4, -5, 0}, {-4, -38.5f, 0}},
    {{0.3f, 26.5f, 0}, {-0.3f, -26.5f, 0}},
    {{-7.818088f, 13.472745f, -0.000001f}, {-7.742162f, -14.322893f, 0.000001f}},
    {{3.051837f, -2.945818f, -0.416518f}, {-10.616594f, -3.591412f, 2.43485f}},
    {{0.600342f, 7.280388f, 0.531037f}, {2.057018f, -22.799955f, -0.003742f}},
    {{-0.080707f, 1.28704f, 0.50765f}, {-0.315621f, 1.522184f, -4.55542f}},
    {{-0.078367f, -10.909173f, 0.113982f}, {-0.037629f, -20.662809f, -0.072592f}},
};

}  // namespace

// ---------------------------------------------------------------- table

void DatabaseTable::Setup(int rows, int columns, const std::vector<int>& textColumns) {
    // The row and column counts are set last. After a bad size or a failed allocation the table
    // therefore has no rows, and every index is out of range. No block of cells is made here.
    Clear();
    if (rows <= 0 || columns <= 0) return;
    for (int c : textColumns) {
        // Numbers outside the table are dropped, because MutableCell uses this list as an index
        // without testing it.
        if (c >= 0 && c < columns) textColumns_.push_back(c);
    }
    // A cell of all zero bytes is kind 0, number 0 and no text.
    blank_.reset(new (std::nothrow) DatabaseCell[static_cast<size_t>(columns)]());
    if (!blank_) {
        plat::DebugPrintf("Error: DatabaseTable::Setup(): no memory for a row of %d cells\n", columns);
        Clear();
        return;
    }
    // Rounded up, so that a last group of fewer than kBlockRows rows also gets a block.
    blocks_.resize((static_cast<size_t>(rows) + kBlockRows - 1) / kBlockRows);
    rowReady_.assign(static_cast<size_t>(rows), 0);
    rows_ = rows;
    columns_ = columns;
}

// Records are built on pointers into the blocks, so a record taken before this call must not be
// used after it.
void DatabaseTable::Clear() {
    rows_ = 0;
    columns_ = 0;
    textColumns_.clear();
    blocks_.clear();
    blocks_.shrink_to_fit();
    blank_.reset();
    rowReady_.clear();
    rowReady_.shrink_to_fit();
    warnedNoMemory_ = false;
}

bool DatabaseTable::MakeBlock(size_t index) {
    Block& b = blocks_[index];
    if (b.cells) return true;
    const size_t cellCount = static_cast<size_t>(kBlockRows) * static_cast<size_t>(columns_);
    b.cells.reset(new (std::nothrow) DatabaseCell[cellCount]());
    if (b.cells && !textColumns_.empty()) {
        b.texts.reset(
            new (std::nothrow) char[static_cast<size_t>(kBlockRows) * textColumns_.size() * kTextSize]());
        // Cells without their text store would leave the text columns nothing to point at. The
        // cells are given back, the block counts as not made, and the next write tries again.
        if (!b.texts) b.cells.reset();
    }
    if (!b.cells) {
        // One message per table is enough; the flag is reset by Clear.
        if (warnedNoMemory_) return false;
        warnedNoMemory_ = true;
        plat::DebugPrintf("Error: DatabaseTable: no memory for rows %zu..%zu; they read as empty\n",
                          index * kBlockRows, index * kBlockRows + kBlockRows - 1);
        return false;
    }
    return true;
}

int DatabaseTable::StoredRows() const {
    int stored = 0;
    // Counts whole blocks, so the sum can exceed Rows() when the last block is partly used.
    for (const Block& b : blocks_) stored += b.cells ? kBlockRows : 0;
    return stored;
}

DbRecord DatabaseTable::Row(int r) const {
    // An index outside the table gives an empty record. The lookups below rely on this when they
    // pass on -1 for "not found".
    if (r < 0 || r >= rows_) return DbRecord();
    const Block& b = blocks_[static_cast<size_t>(r / kBlockRows)];
    // Rows of a block that was not made share the one blank row, so reading takes no memory.
    if (!b.cells) return DbRecord(blank_.get(), columns_);
    return DbRecord(&b.cells[static_cast<size_t>(r % kBlockRows) * static_cast<size_t>(columns_)], columns_);
}

DatabaseCell* DatabaseTable::MutableCell(int r, int c) {
    if (r < 0 || r >= rows_ || c < 0 || c >= columns_) return nullptr;
    const size_t blockIndex = static_cast<size_t>(r / kBlockRows);
    // Asking for a cell to write is what makes its block, even if the caller then stores nothing.
    if (!MakeBlock(blockIndex)) return nullptr;
    Block& b = blocks_[blockIndex];
    const size_t inBlock = static_cast<size_t>(r % kBlockRows);
    DatabaseCell* row = &b.cells[inBlock * static_cast<size_t>(columns_)];
    // The first access to a row turns its text columns into kind 1 and points each at its own
    // piece of the block's text store. FillRow depends on it, as it asks for the kind right after
    // this call.
    if (!rowReady_[static_cast<size_t>(r)]) {
        rowReady_[static_cast<size_t>(r)] = 1;
        if (textColumns_.empty()) return &row[c];
        // Each row owns one piece per text column: with four text columns, the row at position 1
        // of the block starts at piece 4.
        char* next = &b.texts[inBlock * textColumns_.size() * kTextSize];
        for (int t : textColumns_) {
            row[t].kind = 1;
            row[t].text = next;
            next += kTextSize;
        }
    }
    return &row[c];
}

// ---------------------------------------------------------------- readers

int ReadTableText(const uint8_t* data, size_t size, const TableFileFormat& format, DatabaseTable& table,
                  std::vector<ColumnTitle>* titles) {
    // The result is the number of rows filled, not a success flag. Data that ends within the
    // header gives 0.
    LineReader reader(data, size, 1023, format.fileName);
    std::string_view line;
    if (format.layout == TableLayout::kPlayerLevel) {
        if (!reader.Skip(format.headerLines)) return 0;
        // In this layout the column titles follow the skipped lines, so its rows start one line
        // later than headerLines alone suggests.
        if (!reader.Next(&line)) return 0;
        ReadTitles(line, format, titles);
    } else if (!reader.Skip(format.headerLines)) {
        return 0;
    }

    int filled = 0;
    int sequence = 0;  // rows read in file order
    bool sawEnd = false;
    bool full = false;
    bool shortLine = false;
    for (;;) {
        int row = sequence;
        // Skipped block lines may hold the end line when the data ends there.
        auto skip = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (!reader.Next(&line)) return false;
                if (IsEndLine(line)) {
                    sawEnd = true;
                    return false;
                }
            }
            return true;
        };
        // Five lines without data stand between groups of 200 rows. They are passed before rows
        // 200, 400 and so on, while the row number in the table runs on without a gap.
        if (format.layout == TableLayout::kPlayerLevel && sequence > 0 && sequence % 200 == 0) {
            if (!skip(5)) break;
        }
        if (format.layout == TableLayout::kSkillLevel) {
            // Splits the count of rows read into group, skill and level. Row 345 of the file is
            // skill 17, level 5; that is skill 2 of group 1, and SkillLevelRow puts it at 5 + (16
            // + 2) * 20 = 365.
            int skillInFile = sequence / kSkillLevels;
            int level = sequence % kSkillLevels;
            int group = skillInFile / kSkillsPerFileGroup;
            int skill = skillInFile % kSkillsPerFileGroup;
            if (level == 0 && sequence > 0) {
                // Row 20 starts the second skill and passes two lines; row 300 starts the second
                // group (300 / 20 = 15, remainder 0) and passes four.
                if (!skip(skill == 0 ? 4 : 2)) break;
            }
            // SkillLevelRow would answer -1 for a seventh group. The row count is used instead, so
            // that the test below ends the reading as for a full table.
            row = group < kSkillGroups ? GameDatabase::SkillLevelRow(group, skill, level) : table.Rows();
        }
        // Tested before the next line is read, so the offset logged below is where the ignored
        // part begins.
        if (row >= table.Rows()) {
            full = true;
            break;
        }
        if (!reader.Next(&line)) break;
        if (IsEndLine(line)) {
            sawEnd = true;
            break;
        }
        // A line of fewer than three characters, such as an empty one, ends the table without a
        // log line.
        if (line.size() < 3) {
            shortLine = true;
            break;
        }
        FillRow(table, row, line, format);
        ++filled;
        ++sequence;
    }
    if (full) {
        size_t offset = reader.Position();
        std::string_view rest;
        // A table that is exactly full is normal: nothing is logged when the end line or the end
        // of the data comes next.
        if (reader.Next(&rest) && !IsEndLine(rest)) {
            plat::DebugPrintf("%s: table full at offset %zu; the remaining rows are ignored\n",
                              format.fileName, offset);
        }
    } else if (!sawEnd && !shortLine) {
        plat::DebugPrintf("%s: no end line before the end of the file (offset %zu)\n", format.fileName, size);
    }
    return filled;
}

int ReadSoundText(const uint8_t* data, size_t size, const char* fileName, std::vector<std::string>& names) {
    LineReader reader(data, size, 1023, fileName);
    if (!reader.Skip(3)) return 0;
    std::string_view line;
    int rows = 0;
    while (rows < GameDatabase::kSoundCount && reader.Next(&line)) {
        if (IsEndLine(line) || line.size() < 3) break;
        // Counted before the number is checked, so a row with a number out of range still counts
        // towards the limit and the result.
        ++rows;
        size_t tab = line.find('\t');
        // Without a tab the whole line is read as the number, and the empty name replaces the
        // default one.
        int index = ParseNumber(line.substr(0, tab));
        if (index < 0 || index >= static_cast<int>(names.size())) continue;
        std::string_view name;
        if (tab != std::string_view::npos) {
            name = line.substr(tab + 1);
            // The name ends at the first blank, so anything behind it on the line is ignored.
            size_t stop = name.find_first_of(" \r\n");
            if (stop != std::string_view::npos) name = name.substr(0, stop);
        }
        // Limits a name to 31 characters.
        char buffer[32];
        CopyText(buffer, sizeof buffer, name);
        names[static_cast<size_t>(index)] = buffer;
    }
    return rows;
}

int ReadStringText(const uint8_t* data, size_t size, const char* fileName, std::vector<std::string>& strings,
                   std::vector<uint8_t>& present) {
    LineReader reader(data, size, 2047, fileName);
    std::string_view line;
    int stored = 0;
    // Each line names its own string number, so their order is free and a repeated number keeps
    // the last text. Blank and skipped lines count towards the limit of lines examined too, but
    // not towards the result.
    for (int examined = 0; examined < GameDatabase::kStringCount && reader.Next(&line); ++examined) {
        size_t start = line.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) continue;
        size_t stop = line.find_first_of(" \t\r\n", start);
        std::string_view token =
            line.substr(start, stop == std::string_view::npos ? line.npos : stop - start);
        if (plat::EqualsIgnoringCase(token, "Endoffile")) break;
        bool numeric = token.find_first_not_of("0123456789") == std::string_view::npos;
        // One to four digits make a number: "12" gives 12, while "-1", "12a" and "00012" give -1
        // and are skipped.
        int index = numeric && token.size() <= 4 ? ParseNumber(token) : -1;
        if (index < 0 || index >= static_cast<int>(strings.size())) {
            // A damaged string table can hold any number of such lines.
            static plat::LogLimiter limiter;
            limiter.Printf("%s: line at offset %zu has no string number 0..%zu; skipped\n", fileName,
                           reader.LineOffset(), strings.size() - 1);
            continue;
        }
        std::string_view text;
        // Only the one character after the number is dropped; further blanks belong to the text. A
        // line with nothing but a number stores an empty string and marks it present, which
        // GetString tells apart from a missing one.
        if (stop != std::string_view::npos) text = line.substr(stop + 1);
        size_t nul = text.find('\0');
        if (nul != std::string_view::npos) text = text.substr(0, nul);
        strings[static_cast<size_t>(index)] = std::string(text);
        present[static_cast<size_t>(index)] = 1;
        ++stored;
    }
    return stored;
}

// ---------------------------------------------------------------- sources

bool PackDatabaseSource::ReadFile(const char* path, std::vector<uint8_t>* out) {
    if (pack_ == nullptr || path == nullptr || !pack_->IsOpen()) return false;
    // The lookup goes by the key that MakePackKey forms from the path, not by the path as given. A
    // missing entry and a failed read both come back as false.
    const std::string key = MakePackKey(path);
    int index = -1;
    if (!pack_->FindEntry(key.c_str(), &index)) return false;
    return pack_->ReadEntry(index, out) != 0;
}

// ---------------------------------------------------------------- database

GameDatabase::GameDatabase() = default;

GameDatabase::~GameDatabase() {
    Unload();
}

// Each group takes 16 * 20 = 320 rows, so group 1 starts at row 320. The reader fills skills 0 to
// 14 only, which leaves the last 20 rows of a group, 300 to 319 in group 0, without data from the
// file. Arguments out of range give -1.
int GameDatabase::SkillLevelRow(int group, int skill, int level) {
    if (group < 0 || group >= kSkillGroups || skill < 0 || skill >= 16 || level < 0 ||
        level >= kSkillLevels) {
        return -1;
    }
    return level + (group * 16 + skill) * kSkillLevels;
}

bool GameDatabase::ReadInto(DatabaseFileSource& source, const TableFileFormat& format, DatabaseTable& table) {
    std::string path = std::string(kDatabaseFolder) + format.fileName;
    std::vector<uint8_t> bytes;
    // False tells that the file could not be read; how many rows it filled is not reported. On a
    // reload the cells then keep their earlier values.
    if (!source.ReadFile(path.c_str(), &bytes)) {
        plat::DebugPrintf("GameDatabase: %s not found; its table keeps its initial values\n",
                          format.fileName);
        return false;
    }
    ReadTableText(bytes.data(), bytes.size(), format, table,
                  format.layout == TableLayout::kPlayerLevel ? &titles_ : nullptr);
    return true;
}

bool GameDatabase::ReadSounds(DatabaseFileSource& source) {
    std::vector<uint8_t> bytes;
    if (!source.ReadFile("..\\Data\\Database\\Sound.txt", &bytes)) {
        plat::DebugPrintf("GameDatabase: Sound.txt not found; sounds keep their default name\n");
        return false;
    }
    ReadSoundText(bytes.data(), bytes.size(), "Sound.txt", sounds_);
    return true;
}

bool GameDatabase::ReadStrings(DatabaseFileSource& source) {
    std::vector<uint8_t> bytes;
    if (!source.ReadFile("..\\Data\\Database\\String.txt", &bytes)) {
        plat::DebugPrintf("GameDatabase: String.txt not found; the string table stays empty\n");
        return false;
    }
    ReadStringText(bytes.data(), bytes.size(), "String.txt", strings_, stringPresent_);
    return true;
}

int GameDatabase::Load(DatabaseFileSource& source) {
    // The lists name the text columns; other columns hold numbers. They must be in place before a
    // file is read, because the cell's kind decides how a field is stored.
    item_.Setup(kItemRows, kItemColumns, {3, 4, 5, 113, 116, 117});
    kongFu_.Setup(kKongFuRows, kKongFuColumns, {3, 113, 114});
    npc_.Setup(kNpcRows, kNpcColumns, {2, 4, 5, 7});
    playerLevel_.Setup(kPlayerLevelRows, kPlayerLevelColumns, {4, 5, 7});
    skillLevel_.Setup(kSkillLevelRows, kSkillLevelColumns, {3});
    spawn_.Setup(kSpawnRows, kSpawnColumns, {1, 8, 9, 10, 11});
    ai_.Setup(kAiRows, kAiColumns, {});
    hitFrame_.Setup(kHitFrameRows, kHitFrameColumns, {1});
    shop_.Setup(kShopRows, kShopColumns, {});
    // A number that Sound.txt does not list keeps this name, so it still names a file.
    sounds_.assign(kSoundCount, "01.wav");
    strings_.assign(kStringCount, std::string());
    stringPresent_.assign(kStringCount, 0);
    titles_.assign(kPlayerLevelColumns, ColumnTitle{});

    bool all = true;
    // The &= form reads every file even after one was missing, where a short-circuiting && would
    // skip the rest.
    all &= ReadInto(source, kItemFile, item_);
    all &= ReadInto(source, kItemCFile, item_);
    all &= ReadInto(source, kKongFuFile, kongFu_);
    all &= ReadInto(source, kNpcFile, npc_);
    all &= ReadInto(source, kNpcCFile, npc_);
    all &= ReadInto(source, kPlayerLevelFile, playerLevel_);
    all &= ReadInto(source, kPlayerLevelCFile, playerLevel_);
    all &= ReadInto(source, kSkillLevelFile, skillLevel_);
    all &= ReadSounds(source);
    all &= ReadInto(source, kSpawnFile, spawn_);
    all &= ReadInto(source, kAiFile, ai_);
    all &= ReadInto(source, kHitFrameFile, hitFrame_);
    all &= ReadStrings(source);
    all &= ReadInto(source, kShopFile, shop_);

    // Comes after all the files, because it needs both the strings and the item rows.
    FillDerived();
    // Set even if files were missing; the return value alone reports that.
    loaded_ = true;
    return all ? 1 : 0;
}

int GameDatabase::Reload(DatabaseFileSource& source) {
    if (sharedWithServer_.load()) {
        plat::DebugPrintf("GameDatabase: reload refused while a game server reads the tables\n");
        return 0;
    }
    // Before a first Load the tables have no rows to read into.
    if (!loaded_) return 0;
    // The tables are not set up again. New values are written over the existing cells, so table
    // records handed out earlier stay usable and show them, and a row or field that the new file
    // lacks keeps its old value.
    ReadInto(source, kItemFile, item_);
    ReadInto(source, kItemCFile, item_);
    ReadInto(source, kKongFuFile, kongFu_);
    ReadInto(source, kNpcFile, npc_);
    ReadInto(source, kNpcCFile, npc_);
    ReadInto(source, kPlayerLevelFile, playerLevel_);
    ReadInto(source, kPlayerLevelCFile, playerLevel_);
    ReadInto(source, kSkillLevelFile, skillLevel_);
    ReadSounds(source);
    ReadInto(source, kSpawnFile, spawn_);
    ReadInto(source, kAiFile, ai_);
    ReadInto(source, kHitFrameFile, hitFrame_);
    ReadInto(source, kShopFile, shop_);
    ReadStrings(source);
    // Rows may have moved: index them again.
    IndexItems();
    return 1;
}

void GameDatabase::Unload() {
    for (DatabaseTable* t :
         {&item_, &kongFu_, &npc_, &playerLevel_, &skillLevel_, &spawn_, &ai_, &hitFrame_, &shop_}) {
        t->Clear();
    }
    sounds_.clear();
    strings_.clear();
    stringPresent_.clear();
    titles_.clear();
    // With no item rows left this empties the index; otherwise FindItem would go on returning rows
    // that are gone.
    IndexItems();
    loaded_ = false;
}

void GameDatabase::FillDerived() {
    for (int list = 0; list < 2; ++list) {
        // Entry 0 of each list is empty and entries 1 to 4 come from the strings: 0 to 3 for list
        // 0, 4 to 7 for list 1. For list 1 and i = 2, string 6 becomes entry 3.
        jobNames_[list][0][0] = '\0';
        for (int i = 0; i < 4; ++i) {
            const char* s = GetString(list * 4 + i);
            CopyText(jobNames_[list][i + 1], sizeof jobNames_[list][i + 1], s ? s : "");
        }
    }
    const char* font = GetString(8);
    fontName_ = font ? font : "";

    buildNumber_ = kBuildNumber;
    // The version is kept in hundredths, so 150 would print as "1.50".
    std::snprintf(versionText_, sizeof versionText_, "%.02f", kVersion * 0.01);
    IndexItems();

    // Ties a level number to its file and to the number of the string that names it.
    struct Fixed {
        int level;
        const char* file;
        int string;
    };
    static const Fixed kLevels[] = {
        {0, "demo1.lvl", 37},
        {1, "chapter1.lvl", 33},
        {2, "chapter2.lvl", 34},
        {3, "chapter3.lvl", 35},
        {4, "chapter4.lvl", 36},
        {11, "CH_Mode_DeadMatch.lvl", 38},
        {12, "CH_Mode_DeadMatch_Group.lvl", 39},
        {13, "CH_Mode_GetFlag.lvl", 40},
        {14, "CH_Mode_Goal.lvl", 41},
        {15, "CH_Mode_Bomb.lvl", 42},
        {16, "CH_Mode_FindItem.lvl", 43},
        {17, "CH_Mode_Berserk.lvl", 44},
        {18, "CH_Mode_NoOneCanDie.lvl", 45},
        {19, "CH_Mode_Gold.lvl", 46},
    };
    // The level numbers have a gap: 5 to 10 are not in the list and keep the default entry set
    // here.
    for (LevelEntry& e : levels_) e = LevelEntry{};
    for (const Fixed& f : kLevels) {
        const char* name = GetString(f.string);
        // The level number is used as an index without a test, so a new one in the list must stay
        // below kLevelCount.
        CopyText(levels_[f.level].name, sizeof levels_[f.level].name, name ? name : "");
        CopyText(levels_[f.level].file, sizeof levels_[f.level].file, f.file);
    }
}

// Builds the index from nothing on each call. Rows are collected in ascending order, and the
// stable sort keeps that order among equal keys.
void GameDatabase::IndexItems() {
    itemIndex_.clear();
    itemIndex_.reserve(static_cast<size_t>(item_.Rows()));
    for (int r = 0; r < item_.Rows(); ++r) {
        const DbRecord rec = item_.Row(r);
        // Unfilled rows read as (0, 0): that pair names no item.
        if (rec.Num(1) == 0 && rec.Num(2) == 0) continue;
        itemIndex_.push_back({ItemKey(rec.Num(1), rec.Num(2)), r});
    }
    // Where two rows share a type and id, the first row is the item.
    std::stable_sort(itemIndex_.begin(), itemIndex_.end(),
                     [](const ItemIndexEntry& x, const ItemIndexEntry& y) { return x.key < y.key; });
}

int GameDatabase::FindItem(int type, int id) const {
    // Refused without a search, to match IndexItems, which leaves rows with this pair out.
    if (type == 0 && id == 0) return -1;
    const uint64_t key = ItemKey(type, id);
    // Finds the first entry whose key is not below the wanted one. That is the lowest row among
    // duplicates, but it can also be a larger key or the end, hence the two tests that follow.
    const auto at = std::lower_bound(itemIndex_.begin(), itemIndex_.end(), key,
                                     [](const ItemIndexEntry& e, uint64_t k) { return e.key < k; });
    return at != itemIndex_.end() && at->key == key ? at->row : -1;
}

int GameDatabase::IsItemSellable(int type, int id) const {
    int row = FindItem(type, id);
    if (row < 0) return 0;
    // A negative number in column 6 marks an item that cannot be sold; 0 still counts as sellable.
    // An unknown item answers 0 above.
    return item_.Num(row, 6) >= 0 ? 1 : 0;
}

const char* GameDatabase::SoundName(int i) const {
    if (i < 0 || i >= static_cast<int>(sounds_.size())) return "";
    return sounds_[static_cast<size_t>(i)].c_str();
}

const char* GameDatabase::GetString(int i) const {
    // Null means that the table has no such string, while a string that is present but empty gives
    // "". The range test has to come first, as it guards the index into stringPresent_.
    if (i < 0 || i >= static_cast<int>(strings_.size()) || !stringPresent_[static_cast<size_t>(i)])
        return nullptr;
    return strings_[static_cast<size_t>(i)].c_str();
}

const char* GameDatabase::ColumnTitleText(int column) const {
    if (column < 0 || column >= static_cast<int>(titles_.size())) return "";
    return titles_[static_cast<size_t>(column)].data();
}

const char* GameDatabase::JobName(int list, int i) const {
    if (list < 0 || list > 1 || i < 0 || i > 4) return "";
    return jobNames_[list][i];
}

const GameDatabase::LevelEntry* GameDatabase::Level(int n) const {
    // Null is for numbers out of range only; a number without a level gives the default entry.
    if (n < 0 || n >= kLevelCount) return nullptr;
    return &levels_[n];
}

const GameDatabase::AttachPoints& GameDatabase::WeaponAttach(int i) const {
    // An index out of range takes the nearest end: -3 gives entry 0 and 25 gives entry 10.
    return kAttachPoints[std::clamp(i, 0, 10)];
}

// ---------------------------------------------------------------- lookups

ItemRecord GetItemRecord(const GameDatabase* db, int type, int id) {
    if (db == nullptr) return ItemRecord();
    // An unknown item reaches Row as -1 and comes back as an empty record.
    return db->Items().Row(db->FindItem(type, id));
}

int FindKongFuIndex(const GameDatabase* db, int id) {
    if (db == nullptr) return -1;
    const DatabaseTable& t = db->KongFu();
    // Searches row by row on column 2, and the first match wins.
    for (int r = 0; r < t.Rows(); ++r) {
        if (t.Num(r, 2) == id) return r;
    }
    return -1;
}

KongFuRecord FindKongFuRecord(const GameDatabase* db, int id) {
    if (db == nullptr) return KongFuRecord();
    return db->KongFu().Row(FindKongFuIndex(db, id));
}

HitFrameRecord FindHitFrameRecord(const GameDatabase* db, const char* code) {
    if (db == nullptr || code == nullptr) return HitFrameRecord();
    const DatabaseTable& t = db->HitFrames();
    for (int r = 0; r < t.Rows(); ++r) {
        // Compares at most seven characters: longer codes match by their first seven, shorter ones
        // must be equal as a whole.
        if (std::strncmp(t.Text(r, 1), code, 7) == 0) return t.Row(r);
    }
    return HitFrameRecord();
}

std::string FindWeaponSkinCode(const GameDatabase* db, const char* model, int type0, int type1) {
    // Four characters of the model are compared below, so a shorter name cannot match and is
    // refused.
    if (db == nullptr || model == nullptr || std::strlen(model) < 4) return {};
    const DatabaseTable& t = db->HitFrames();
    for (int r = 0; r < t.Rows(); ++r) {
        const char* code = t.Text(r, 1);
        // A matching code starts with the model's four characters, followed by 'w'. The length is
        // tested first, so that the index 4 and the copy of seven characters stay within the text.
        if (std::strlen(code) < 7 || std::strncmp(code, model, 4) != 0 || code[4] != 'w') continue;
        // Columns 24 and 25 must both match. The seven characters returned are as many as
        // FindHitFrameRecord compares.
        if (t.Num(r, 24) == type0 && t.Num(r, 25) == type1) return std::string(code, 7);
    }
    return {};
}

AiRecord FindAiRecord(const GameDatabase* db, int id) {
    if (db == nullptr) return AiRecord();
    const DatabaseTable& t = db->Ai();
    for (int r = 0; r < t.Rows(); ++r) {
        if (t.Num(r, 1) == id) return t.Row(r);
    }
    return AiRecord();
}

NpcRecord FindNpcRecord(const GameDatabase* db, int number) {
    if (db == nullptr) return NpcRecord();
    // Sixteen characters hold any 32-bit number with its sign and terminator.
    char key[16];
    std::snprintf(key, sizeof key, "%d", number);
    const DatabaseTable& t = db->Npcs();
    for (int r = 0; r < t.Rows(); ++r) {
        const char* text = t.Text(r, 2);
        // The code's first character is passed over, so number 12 finds "A12" but not "A012". An
        // empty text is ruled out first, because text + 1 would then point beyond its terminator.
        if (text[0] != '\0' && std::strcmp(text + 1, key) == 0) return t.Row(r);
    }
    return NpcRecord();
}
