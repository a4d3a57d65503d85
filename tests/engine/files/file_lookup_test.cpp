/*
 * Checks the helpers that turn a loose file name into an open file or pack entry, and the small
 * text and file readers next to them. ParseFileName splits a path, OpenFileInPacks builds a
 * lower-case key and tries it in two packs, and FindFile does a similar search over folders on
 * disk. The line readers join continued lines and report the end with -1, so an empty line stays
 * distinct from it. Tests that need files put them in the temporary directory under names with the
 * process id and delete them at the end.
 */
#include "engine/files/file_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "engine/files/pack_writer.h"

namespace fs = std::filesystem;

TEST(FileLookup, ParseFileNameSplitsAndClassifies) {
    // The name ends at the first dot after the last separator, so "a.b.c" gives "a" and "b.c". The
    // extension keeps its case in the output but is classified without regard to it. A path that
    // ends in a separator has an empty name.
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
        int kind;
    } cases[] = {
        {"models\\Hero.LB3", "models", "Hero", "LB3", kFileLb3},
        {"a.b.c", "", "a", "b.c", kFileUnknown},
        {"x\\y\\z.tga", "x\\y", "z", "tga", kFileTga},
        {"plain", "", "plain", "", kFileUnknown},
        {"m.lss", "", "m", "lss", kFileLss},
        {"m.LMT", "", "m", "LMT", kFileLmt},
        // Paths written on this system: '/' separates too, so a dot in a
        // folder's name is not the file's extension.
        {"dir/file.bmp", "dir", "file", "bmp", kFileBmp},
        {"/home/ann/.local/share/game/Model/hero.lb3", "/home/ann/.local/share/game/Model", "hero", "lb3",
         kFileLb3},
        {"../Data/Model/box.qv3", "../Data/Model", "box", "qv3", kFileQv3},
        {"/opt/game-1.0/Data/stone.TGA", "/opt/game-1.0/Data", "stone", "TGA", kFileTga},
        {"..\\Data\\Model/box.lsk", "..\\Data\\Model", "box", "lsk", kFileLsk},
        {".local/readme", ".local", "readme", "", kFileUnknown},
        {"v1.2/", "v1.2", "", "", kFileUnknown},
        // A Big5 character whose second byte is '\\' (\xA5\x5C) is part of the name.
        {"fx\\\xA5\x5C.bmp", "fx", "\xA5\x5C", "bmp", kFileBmp},
        {"\xB3\x5C\\a.jpg", "\xB3\x5C", "a", "jpg", kFileJpg},
    };
    for (const auto& c : cases) {
        char folder[64], name[64], ext[16];
        EXPECT_EQ(ParseFileName(c.path, folder, name, ext), c.kind) << c.path;
        EXPECT_STREQ(folder, c.folder);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(ext, c.ext);
    }
    EXPECT_EQ(ParseFileName(nullptr, nullptr, 0, nullptr, 0, nullptr, 0), -1);
    // A valid path also gives -1 when there is no output to fill. One buffer is enough, as the
    // call with small shows.
    EXPECT_EQ(ParseFileName("a.bmp", nullptr, 0, nullptr, 0, nullptr, 0), -1);
    // Outputs are cut to their capacity.
    char small[4];
    EXPECT_EQ(ParseFileName("folder\\averylongname.bmp", nullptr, 0, small, sizeof small, nullptr, 0),
              kFileBmp);
    // A capacity of 4 holds three characters and the terminating zero.
    EXPECT_STREQ(small, "ave");
}

TEST(FileLookup, OpenFileInPacksLowerCasesTheWholeKeyAndTriesDefaultsInOrder) {
    std::vector<PackSource> second = {{"tex\\stone.lbt", {'2'}}, {"tex\\stone.bmp", {'b'}}};
    std::vector<PackSource> first = {{"tex\\other.tga", {'o'}}};
    const std::string p1 = fs::temp_directory_path() / ("lk1_" + std::to_string(::getpid()) + ".dfo");
    const std::string p2 = fs::temp_directory_path() / ("lk2_" + std::to_string(::getpid()) + ".dfo");
    std::string error;
    ASSERT_TRUE(WritePack(p1, first, false, &error));
    ASSERT_TRUE(WritePack(p2, second, false, &error));
    DataPack pack1, pack2;
    ASSERT_EQ(pack1.Open(p1.c_str()), 1);
    ASSERT_EQ(pack2.Open(p2.c_str()), 1);

    char key[128];
    // Name and extension have to be writable arrays, as the function lower-cases them in place; a
    // string literal must not be passed here.
    char name[] = "Stone";
    // An empty extension makes the function try the three defaults. A given one, such as tga
    // below, is used on its own.
    char noExt[] = "";
    // The folder keeps its capitals in the caller's text; the key is lower-case.
    DataPack* found =
        OpenFileInPacks(key, sizeof key, "Tex", name, noExt, &pack1, &pack2, "tga", "bmp", "lbt");
    // Pack 1 holds only tex\\other.tga, so stone.tga, stone.bmp and stone.lbt miss there first.
    // Pack 2 then misses tga and matches bmp.
    EXPECT_EQ(found, &pack2);
    EXPECT_STREQ(key, "tex\\stone.bmp");  // tga missing in both, bmp before lbt in pack 2
    EXPECT_STREQ(name, "stone");
    char out;
    // The found entry is already open in the returned pack, so it can be read without another
    // OpenEntry.
    EXPECT_EQ(pack2.Read(&out, 1), 1u);
    EXPECT_EQ(out, 'b');

    char other[] = "OTHER";
    char tga[] = "TGA";
    EXPECT_EQ(OpenFileInPacks(key, sizeof key, "TEX", other, tga, &pack1, &pack2, nullptr, nullptr, nullptr),
              &pack1);
    EXPECT_STREQ(tga, "tga");
    char missing[] = "missing";
    // The second pack may be null, in which case the search ends after the first.
    EXPECT_EQ(OpenFileInPacks(key, sizeof key, "tex", missing, noExt, &pack1, nullptr, "tga", "bmp", "lbt"),
              nullptr);
    EXPECT_STREQ(key, "tex\\missing.lbt");  // the last key tried
    fs::remove(p1);
    fs::remove(p2);
}

TEST(FileLookup, WithDefaultExtensionsPackOneWinsEvenWithALaterExtension) {
    // Pack 1 holds only the last default extension, pack 2 the first: every
    // default is tried in pack 1 before pack 2 is asked at all.
    const std::string p1 = fs::temp_directory_path() / ("lo1_" + std::to_string(::getpid()) + ".dfo");
    const std::string p2 = fs::temp_directory_path() / ("lo2_" + std::to_string(::getpid()) + ".dfo");
    std::string error;
    ASSERT_TRUE(WritePack(p1, {{"tex\\stone.lbt", {'1'}}}, false, &error)) << error;
    ASSERT_TRUE(WritePack(p2, {{"tex\\stone.tga", {'2'}}}, false, &error)) << error;
    DataPack pack1, pack2;
    ASSERT_EQ(pack1.Open(p1.c_str()), 1);
    ASSERT_EQ(pack2.Open(p2.c_str()), 1);
    char key[128];
    char name[] = "stone";
    char noExt[] = "";
    EXPECT_EQ(OpenFileInPacks(key, sizeof key, "tex", name, noExt, &pack1, &pack2, "tga", "bmp", "lbt"),
              &pack1);
    EXPECT_STREQ(key, "tex\\stone.lbt");
    char out = 0;
    EXPECT_EQ(pack1.Read(&out, 1), 1u);
    // The byte differs between the packs, so it proves which one the data came from.
    EXPECT_EQ(out, '1');
    fs::remove(p1);
    fs::remove(p2);
}

TEST(FileLookup, FindFileSearchesFoldersAndDefaultExtensions) {
    const fs::path root = fs::temp_directory_path() / ("find_" + std::to_string(::getpid()));
    fs::create_directories(root / "media");
    fs::create_directories(root / "tex");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the search.
    std::ofstream(root / "tex" / "Rock.bmp") << "x";
    std::ofstream(root / "media" / "rock.lbt") << "x";
    const std::string media = (root / "media").string(), tex = (root / "tex").string();
    char out[512];
    EXPECT_EQ(
        FindFile(out, sizeof out, nullptr, "rock", nullptr, media.c_str(), tex.c_str(), "tga", "bmp", "lbt"),
        1);
    // The result joins folder and name with a backslash even though the folder part uses the
    // system's separator.
    EXPECT_EQ(std::string(out), media + "\\rock.lbt");  // folder 1 with all three before folder 2
    EXPECT_EQ(FindFile(out, sizeof out, nullptr, "rock", "bmp", media.c_str(), tex.c_str(), nullptr, nullptr,
                       nullptr),
              1);
    // The path carries the name as it was asked for, not the spelling on disk.
    EXPECT_EQ(std::string(out), tex + "\\rock.bmp");  // case-insensitive match of Rock.bmp
    // A folder given by the caller replaces the default ones. tex has just Rock.bmp, which neither
    // tga nor lbt matches, and the rock.lbt in media is not considered.
    EXPECT_EQ(FindFile(out, sizeof out, tex.c_str(), "rock", nullptr, media.c_str(), nullptr, "tga", "lbt",
                       nullptr),
              0);
    fs::remove_all(root);
}

TEST(TextLines, ContinuationTabsCarriageReturnsAndEnd) {
    // A backslash followed by nothing but blanks before the line end joins the next line. In the
    // third case the backslash and newline go, while the blank before it, the one after it and the
    // carriage return leave three blanks between a and b. A last line without a newline still
    // counts, and a final newline adds no empty line.
    struct Case {
        std::string input;
        std::vector<std::string> lines;  // "<-1>" marks the end
    } cases[] = {
        {"first \\\nb\n", {"first b"}},
        {"tex\\stone.tga 1\n", {"tex\\stone.tga 1"}},  // an inner backslash stays
        {"a \\ \r\nb\r\nc", {"a   b ", "c"}},          // carriage returns become blanks here
        {"\t\tx\n\nlast", {"  x", "", "last"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        size_t pos = 0;
        std::vector<std::string> got;
        char line[256];
        while (true) {
            size_t used = 0;
            int n = ReadTextLine(c.input.data() + pos, c.input.size() - pos, line, sizeof line, &used);
            if (n < 0) break;
            EXPECT_EQ(static_cast<size_t>(n), std::strlen(line));
            got.emplace_back(line);
            // Advances by the input bytes consumed, which differ from n because line ends and
            // continuation marks are not in the output.
            pos += used;
        }
        EXPECT_EQ(got, c.lines) << c.input;
    }
}

TEST(TextLines, LongLinesAreCutNotOverrun) {
    std::string input(5000, 'y');
    input += "\nnext\n";
    char line[16];
    size_t used = 0;
    EXPECT_EQ(ReadTextLine(input.data(), input.size(), line, sizeof line, &used), 15);
    EXPECT_EQ(std::string(line), std::string(15, 'y'));
    // The part that did not fit is consumed too, 5000 letters and the newline, so the next call
    // starts at "next" and not in the cut tail.
    EXPECT_EQ(used, 5001u);
    EXPECT_EQ(ReadTextLine(input.data() + used, input.size() - used, line, sizeof line), 4);
    EXPECT_STREQ(line, "next");
}

TEST(TextLines, FileReaderKeepsCarriageReturnsAndStopsAtEachLine) {
    const fs::path path = fs::temp_directory_path() / ("lines_" + std::to_string(::getpid()));
    // Binary mode writes the bytes unchanged, so the carriage return reaches the reader as it
    // stands here.
    std::ofstream(path, std::ios::binary) << "one \\\ntwo\r\n" << std::string(6000, 'z') << "\nend";
    plat::File f;
    ASSERT_TRUE(f.Open(path.string(), plat::File::kRead));
    char line[8192];
    // Seven characters of "one two" and the carriage return, which this reader keeps where
    // ReadTextLine would give a blank.
    EXPECT_EQ(ReadTextLineFromFile(f, line, sizeof line), 8);
    EXPECT_STREQ(line, "one two\r");
    EXPECT_EQ(ReadTextLineFromFile(f, line, sizeof line), 6000);
    EXPECT_EQ(ReadTextLineFromFile(f, line, sizeof line), 3);
    EXPECT_STREQ(line, "end");
    EXPECT_EQ(ReadTextLineFromFile(f, line, sizeof line), -1);
    fs::remove(path);
}

TEST(TextLines, TrimBlanks) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"\t\t", ""}, {"  a b  ", "a b"}, {"\tx\t", "x"}, {"", ""}, {"solid", "solid"}};
    for (const auto& c : cases) {
        std::string buf = c.in;
        // Trims in the caller's buffer, so it needs writable, terminated text. Tabs count as
        // blanks, and blanks inside the text stay.
        TrimBlanks(buf.data());
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
    std::string longLine = " " + std::string(3000, 'q') + " ";
    TrimBlanks(longLine.data());
    // Measured with strlen because the string object still has its old size of 3002; only the
    // terminating zero has moved.
    EXPECT_EQ(std::strlen(longLine.c_str()), 3000u);
}

TEST(FileLookup, StrEqualAndFormatPath) {
    // The third argument 1 ignores case, 0 compares exactly. A null string equals nothing here and
    // gives 0.
    EXPECT_EQ(StrEqual("Tga", "TGA", 1), 1);
    EXPECT_EQ(StrEqual("Tga", "TGA", 0), 0);
    EXPECT_EQ(StrEqual(nullptr, "a", 1), 0);
    char out[32];
    FormatPath(out, sizeof out, "f", "n", "e");
    EXPECT_STREQ(out, "f\\n.e");
    // An empty folder drops the backslash as well, so the result does not begin with a separator.
    FormatPath(out, sizeof out, "", "n", "e");
    EXPECT_STREQ(out, "n.e");
    FormatPath(out, 4, "folder", "name", "ext");
    EXPECT_STREQ(out, "fol");
}

TEST(FileHandle, OpenReadSeekSize) {
    const fs::path path = fs::temp_directory_path() / ("fh_" + std::to_string(::getpid()));
    // Opening a file that does not exist yet gives a null pointer and does not create it.
    EXPECT_EQ(FileHandle::Open(path.c_str(), FileHandle::kAccessRead, 0, FileHandle::kOpenExisting, 0),
              nullptr);
    std::ofstream(path) << "0123456789";
    FileHandle* h = FileHandle::Open(path.c_str(), FileHandle::kAccessRead, 0, FileHandle::kOpenExisting, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetSize(), 10u);
    // Counts from the start of the file and returns the new position, so the read below begins at
    // the digit 4.
    EXPECT_EQ(h->Seek(4, 0), 4u);
    char buf[4];
    EXPECT_EQ(h->Read(buf, 4), 4u);
    // Read adds no terminating zero, so the length is passed when the string is built.
    EXPECT_EQ(std::string(buf, 4), "4567");
    EXPECT_EQ(FileHandle::Close(h), 1);
    // Closing a null handle counts as success, so callers need no check of their own.
    EXPECT_EQ(FileHandle::Close(nullptr), 1);
    fs::remove(path);
}
