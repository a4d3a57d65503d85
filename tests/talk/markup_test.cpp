// The markup scanner and parser, document loading, symbols and defaults.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cstdio>
#include <memory>
#include <string>

#include "talk/talk_file_path.h"
#include "talk/talk_node.h"
#include "talk/talk_parse.h"
#include "tests/talk/talk_recorder.h"
#include "tests/talk/talk_test_util.h"

namespace {

// The speaker a sentence gets when its tag names none. Writing the same bytes in a speaker
// attribute also sets speakerIsPlayer. They are spelled as escapes so that the encoding of the
// source file can't change them.
const std::string kPlayer = "\xAA\xB1\xAE\x61";

// The index counts the direct children of the talk, lists included, not just sentences. An unknown
// talk name gives null.
TalkSentence* SentenceOf(TalkDocument& doc, const char* talkName, int index) {
    TalkNode* talk = doc.FindNamedNode(talkName);
    return talk != nullptr ? AsSentence(talk->GetChild(index)) : nullptr;
}

TEST(TalkMarkup, MixedCaseTagsBuildOneTalk) {
    TalkRecorder doc;
    // Tag and attribute names match in any mix of case, while values such as T1 and A keep the
    // case they were written in.
    EXPECT_EQ(LoadString(&doc, "<Talk ANAME=T1>\n  <li Speaker=A>Hi</Li>\n</tALK>"), 1);
    EXPECT_EQ(doc.state, kTalkLoaded);
    ASSERT_EQ(doc.childCount, 1);
    TalkNode* talk = doc.GetChild(0);
    EXPECT_EQ(talk->kind, kTalkBlockKind);
    EXPECT_EQ(talk->name, "T1");
    // The document holds the talk as a child, yet the talk has no parent node. Climbing the parent
    // links from a sentence therefore stops at its talk.
    EXPECT_EQ(talk->parent, nullptr);
    TalkSentence* s = AsSentence(talk->GetChild(0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->text, "Hi");
    EXPECT_EQ(s->speaker, "A");
    EXPECT_EQ(s->speakerIsPlayer, 0);
    EXPECT_EQ(s->parent, talk);
    EXPECT_EQ(talk->GetChild(-1), nullptr);
    EXPECT_EQ(talk->GetChild(1), nullptr);
}

TEST(TalkMarkup, EmptyElements) {
    TalkRecorder doc;
    EXPECT_EQ(LoadString(&doc, "<TALK aname=E></TALK><TALK aname=F><LI></LI><RL></RL></TALK>"), 1);
    EXPECT_EQ(doc.FindNamedNode("E")->childCount, 0);
    // An element with nothing between its tags still makes a sentence: the text is empty and the
    // speaker falls back to the default.
    TalkSentence* s = SentenceOf(doc, "F", 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->text, "");
    EXPECT_EQ(s->speaker, kPlayer);
    EXPECT_EQ(s->speakerIsPlayer, 1);
}

// Markup that must fail to load, with the full list of messages it reports. The lists are compared
// whole, so an extra message or a changed order fails as well.
struct ErrorCase {
    const char* text;
    std::vector<std::string> messages;
};

TEST(TalkMarkup, ErrorAlternativesReportTheirMessages) {
    // One mistake often gives several messages. A bare digit in a tag is an unknown token, so
    // speed=3 first reports the 3 and then the speed attribute left without a value. The unquoted
    // two-byte speaker reports each byte and then the missing speaker.
    const ErrorCase cases[] = {
        {"<TALK speed=3><LI>x</LI></TALK>", {"Unknown token 3\n", "Speed=\"??\""}},
        {"<TALK fontsize=(20)></TALK>", {"missing font height"}},
        {"<TALK fontsize></TALK>", {"missing font width & height"}},
        {"<TALK fontcolor=></TALK>", {"missing color information"}},
        {"<TALK func></TALK>", {"\"=xxx\" expected"}},
        {"<TALK func=></TALK>", {"func=?? , no function assigned."}},
        {"<TALK link></TALK>", {"\"=xxx\" expected"}},
        {"<TALK pevent=></TALK>", {"pevent=?? , no prefix action event assigned."}},
        {"<TALK aname></TALK>", {"aname=\"????\" , no name assigned."}},
        {"<TALK bgcolor=(1,2)></TALK>", {"bgColor=\"??,??,??\""}},
        {"<TALK position=(1)></TALK>", {"Position=\"??,??\""}},
        {"<TALK if></TALK>", {"if=\"xxxx\""}},
        {"<TALK script=></TALK>", {"script=\"????\""}},
        {"<TALK speaker=\xAA\xB1></TALK>",
         {"Unknown token \xAA\n", "Unknown token \xB1\n", "Speaker=\"????\", no speaker assigned"}},
        {"<TALK><LI>##nothing</LI></TALK>", {"string nothing is not defined"}},
        {"<string s></string>", {"define string error", "Structure error.", "Structure error."}},
        {"<string s>a</string><string s>b</string>", {"string s already defined"}},
        {"<TALK><LI>x</LI></TALK", {"\">\" expected"}},
        {"<TALK><SL", {"\">\" expected"}},  // the parse stops at the end; nothing more is reported
        {"<TALK><LI>x</LI></SL>", {"\"</TALK>\" expected", "Structure error.", "Structure error."}},
        {"<TALK><LI>x</LI><LI>y</TALK>", {"\"</LI>\" expected", "Structure error.", "Structure error."}},
        {"<define> speed = 2 </TALK>",
         {"Unknown token <", "Unknown token /", "</define> expected", "Structure error.", "Unknown token >"}},
        {"<TALK><LI>x</LI>\n<SL>\n<LI>y</LI></SX></TALK>",
         {"Unknown token SX", "\"</SL>\" expected", "Structure error.", "Structure error.",
          "Structure error.", "Structure error."}},
    };
    for (const ErrorCase& c : cases) {
        TalkRecorder doc;
        EXPECT_EQ(LoadString(&doc, c.text), 0) << c.text;
        // Messages leaves out the file and line prefix that doc.errors carries, so the table holds
        // the bare text. The prefix has a test of its own below.
        EXPECT_EQ(Messages(doc), c.messages) << c.text;
    }
}

TEST(TalkMarkup, ErrorLinesNameFileAndLine) {
    TalkRecorder doc;
    // The comment spans two lines and the tag opens on the third, so the expected (3) shows that
    // line ends inside a comment are counted. The last argument is the file name used in the
    // prefix; without it the tests see t.tlk.
    LoadString(&doc, "<!-- one\ntwo -->\n<TALK speed=3>\n</TALK>", "village.tlk");
    ASSERT_EQ(doc.errors.size(), 2u);
    EXPECT_EQ(doc.errors[0], "village.tlk(3): error :Unknown token 3\n");
    EXPECT_EQ(doc.errors[1], "village.tlk(3): error :Speed=\"??\"");
}

TEST(TalkMarkup, BadValuesStillBuildTheElement) {
    TalkRecorder doc;
    LoadString(
        &doc,
        "<define> bgcolor = (1, 2, 3); </define>\n"
        "<TALK aname=T speed=3 bgcolor=\"255,0\" fontxstep=\"abc\" headerspace=\"7.5\"><LI>x</LI></TALK>");
    TalkNode* talk = doc.FindNamedNode("T");
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(doc.childCount, 1);
    EXPECT_EQ(talk->childCount, 1);
    // The tag gives two of three colour parts, so red and green become 255 and 0 and blue stays at
    // the 3 from the define block.
    EXPECT_EQ(talk->bgColor.red, 255);
    EXPECT_EQ(talk->bgColor.green, 0);
    EXPECT_EQ(talk->bgColor.blue, 3);  // kept from the defaults
    // Quoted text that is not a number reads as 0 and raises no error.
    EXPECT_EQ(talk->fontXStep, 0);
    EXPECT_EQ(talk->headerSpace, 7.5f);
    // Both errors come from speed=3: the unknown token and the attribute without a value. The
    // short colour and the "abc" step are accepted silently.
    EXPECT_EQ(doc.errorCount, 2);
}

TEST(TalkMarkup, AbandonedTalkKeepsItsNamesAndRuns) {
    TalkRecorder doc;
    LoadString(&doc,
               "<TALK aname=A><LI aname=INNER>x</LI><SL></SX>\n<LI>y</LI></TALK>\n"
               "<TALK aname=B foo=1><LI>z</LI></TALK>\n"
               "<TALK aname=C><LI>ok</LI></TALK>");
    // Talk A breaks at the wrong closing tag and B at the unknown attribute, so neither joins the
    // document. The parser picks up again in time to build C whole.
    EXPECT_EQ(doc.childCount, 1);  // only C
    EXPECT_EQ(doc.GetChild(0)->name, "C");
    EXPECT_EQ(Messages(doc)[0], "Unknown token SX");
    EXPECT_NE(std::find(doc.errors.begin(), doc.errors.end(), "t.tlk(3): error :\">\" expected"),
              doc.errors.end());
    // Nodes of the abandoned talks stay alive with their names.
    ASSERT_NE(doc.FindNamedNode("INNER"), nullptr);
    // A walk can start at any named node, here a sentence inside a talk that the document doesn't
    // hold as a child. Its name must therefore never point at freed memory.
    EXPECT_EQ(RunScripted(&doc, "INNER", {}),
              "run INNER\nsay " + std::string("\xAA\xB1\xAE\x61\xA9\x6D\xA6\x57") + ": x\nend\n");
    EXPECT_NE(doc.FindNamedNode("B"), nullptr);
}

TEST(TalkMarkup, StringTableAndDefines) {
    TalkRecorder doc;
    EXPECT_EQ(LoadString(&doc,
                         "<string greet>Hello there</string>\n"
                         "<define> int v = 2.9 int w color c = 1 2 3 vector2 p = 1 2 size q </define>\n"
                         "<TALK aname=T><LI>##greet</LI><LI>#greet</LI></TALK>"),
              1);
    // Two hash signs replace the text with the string table entry. A single one has no meaning
    // here and stays part of the sentence.
    EXPECT_EQ(SentenceOf(doc, "T", 0)->text, "Hello there");
    EXPECT_EQ(SentenceOf(doc, "T", 1)->text, "#greet");
    // An int variable drops the fraction, so 2.9 becomes 2, and one declared without a value is 0.
    // The colour is accepted by the parser, but LookupVariable doesn't find it.
    EXPECT_EQ(doc.LookupVariable("v")->value, 2);
    EXPECT_EQ(doc.LookupVariable("w")->value, 0);
    EXPECT_EQ(doc.LookupVariable("c"), nullptr);

    // For strings, variables and node names alike the first definition wins and the later one is
    // reported. The earlier load also defined v, yet v is reported just once here, because a load
    // starts with empty tables. The string error names file and line; the two symbol errors don't.
    LoadString(&doc,
               "<string s>one</string><string s>two</string>\n"
               "<define> int v = 1 </define><define> int v = 9 </define>\n"
               "<TALK aname=T><LI aname=X>a</LI><LI aname=X>b</LI><LI>##s</LI></TALK>");
    ASSERT_EQ(doc.errors.size(), 3u);
    EXPECT_EQ(doc.errors[0], "t.tlk(1): error :string s already defined");
    EXPECT_EQ(doc.errors[1], "Symble Name:\"v\" was used again\n");
    EXPECT_EQ(doc.errors[2], "Symble Name:\"X\" was used again\n");
    EXPECT_EQ(doc.LookupVariable("v")->value, 1);
    EXPECT_EQ(AsSentence(doc.FindNamedNode("X"))->text, "a");
    EXPECT_EQ(SentenceOf(doc, "T", 2)->text, "one");
}

TEST(TalkMarkup, DocumentDefaultsAndDefineBlocks) {
    TalkRecorder doc;
    EXPECT_EQ(doc.state, kTalkConstructed);
    EXPECT_EQ(doc.border, 1);
    EXPECT_EQ(doc.fontColor.red, 4);
    EXPECT_EQ(doc.fontSize.y, 20);
    EXPECT_EQ(doc.fontXStep, 22);
    EXPECT_EQ(doc.lineYStep, 25);
    EXPECT_EQ(doc.headerSpace, -1);
    EXPECT_EQ(doc.position.y, 400);
    EXPECT_EQ(doc.size.x, 700);
    EXPECT_EQ(doc.highlight.green, 255);
    EXPECT_EQ(doc.selectedColor.green, 50);
    EXPECT_EQ(doc.speakerColor.blue, 4);
    EXPECT_EQ(doc.speakerColor.count, 3);
    EXPECT_FLOAT_EQ(doc.scaleX, 0.8f);
    // The scale follows the screen size: 1024 / 800 and 768 / 600 both come to 1.28. The factors
    // are floats, hence the comparison with a tolerance.
    doc.SetScreenSize(1024, 768);
    EXPECT_FLOAT_EQ(doc.scaleX, 1.28f);
    EXPECT_FLOAT_EQ(doc.scaleY, 1.28f);

    // A define block changes the defaults for what follows it, so talk A, written before the
    // block, keeps speed 0 and B gets 3. Values then pass down from talk to list to sentence, and
    // an attribute on a tag overrides them from there on, as the list's colour does for its first
    // sentence.
    LoadString(&doc,
               "<TALK aname=A></TALK>\n"
               "<define> speed = 3 fontcolor = 9 8 7 speaker = Nobody font = \"Song\" </define>\n"
               "<TALK aname=B><SL fontcolor=(1,2,3) speaker=Bob aname=S><LI>a</LI>"
               "<LI fontcolor=(5,5,5) speaker=\"\xAA\xB1\xAE\x61\">b</LI></SL></TALK>");
    EXPECT_EQ(doc.errorCount, 0);
    TalkNode* a = doc.FindNamedNode("A");
    TalkNode* b = doc.FindNamedNode("B");
    EXPECT_EQ(a->speed, 0);
    EXPECT_EQ(b->speed, 3);
    EXPECT_EQ(b->font, "Song");
    EXPECT_EQ(b->fontColor.red, 9);
    TalkNode* list = doc.FindNamedNode("S");
    TalkSentence* first = AsSentence(list->GetChild(0));
    TalkSentence* second = AsSentence(list->GetChild(1));
    EXPECT_EQ(first->fontColor.red, 1);  // from the list
    EXPECT_EQ(first->speed, 3);          // through the list from the talk
    EXPECT_EQ(first->speaker, kPlayer);  // speaker and name are not inherited
    EXPECT_EQ(first->name, "");
    EXPECT_EQ(second->fontColor.red, 5);
    EXPECT_EQ(second->speakerIsPlayer, 1);
    EXPECT_EQ(list->speakerIsPlayer, 0);

    // Inside a define block parentheses, commas and semicolons only separate.
    LoadString(&doc, "<define> fontcolor = (9, 8, 7); speed = (4); </define>\n<TALK aname=C></TALK>");
    EXPECT_EQ(doc.errorCount, 0);
    TalkNode* c = doc.FindNamedNode("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->fontColor.red, 9);
    EXPECT_EQ(c->fontColor.blue, 7);
    EXPECT_EQ(c->speed, 4);
}

TEST(TalkMarkup, IncludesFromTheTalkPack) {
    MemoryPackSource pack;
    pack.entries["common.inc"] = "<string greet>Hello</string>\n<!-- shared -->\n";
    // This entry includes another one, so the test also covers returning through two levels to the
    // right place in the outer text.
    pack.entries["lines.inc"] = "<LI>Inside</LI>\n#include \"deeper.inc\"\n";
    pack.entries["deeper.inc"] = "<LI>Deeper</LI>";
    pack.entries["self.inc"] = "\n#include \"self.inc\"\n<LI>Once</LI>";
    TalkRecorder doc;
    doc.SetPackSource(&pack);

    // The first include defines a string that the including text uses afterwards. The second sits
    // inside the talk, directly after a closing tag, and its sentences become children in reading
    // order: Hello, Inside, Deeper, After.
    EXPECT_EQ(LoadString(&doc,
                         "#include \"common.inc\"\n"
                         "<TALK aname=T><LI>##greet</LI>#include \"lines.inc\"\n<LI>After</LI></TALK>"),
              1);
    TalkNode* talk = doc.FindNamedNode("T");
    ASSERT_EQ(talk->childCount, 4);
    EXPECT_EQ(AsSentence(talk->GetChild(0))->text, "Hello");
    EXPECT_EQ(AsSentence(talk->GetChild(1))->text, "Inside");
    EXPECT_EQ(AsSentence(talk->GetChild(2))->text, "Deeper");
    EXPECT_EQ(AsSentence(talk->GetChild(3))->text, "After");
    // Whatever is opened from the pack must be closed again. The same check below covers a load
    // with a missing entry and a refused one.
    EXPECT_EQ(pack.opens, pack.closes);

    // Neither bad include stops the parse. The missing one is passed over, and the self-include is
    // refused while the rest of self.inc is still read, which is where the one child comes from.
    // The load as a whole still returns 0.
    EXPECT_EQ(LoadString(&doc, "<TALK aname=T>\n#include \"missing.inc\"\n#include \"self.inc\"\n</TALK>",
                         "main.tlk"),
              0);
    EXPECT_EQ(doc.errors, (std::vector<std::string>{"main.tlk(2): error :Can't find include file missing.inc",
                                                    "self.inc(2): error :recusive include file self.inc"}));
    EXPECT_EQ(doc.FindNamedNode("T")->childCount, 1);  // self.inc was read once
    EXPECT_EQ(pack.opens, pack.closes);

    // With no source set an include is reported as missing, even though the pack still holds that
    // entry.
    doc.SetPackSource(nullptr);
    LoadString(&doc, "#include \"common.inc\"");
    EXPECT_EQ(Messages(doc), std::vector<std::string>{"Can't find include file common.inc"});
}

TEST(TalkScanner, CollapseSpaceAndKeywords) {
    // The text is changed in place and the return value is the number of line ends it held, which
    // would otherwise be lost to line counting. A run of white space with a line end in it becomes
    // one space, or nothing at the end of the text. A tab within a line stays as it is.
    struct Case {
        const char* in;
        const char* out;
        int lines;
    } cases[] = {
        {"Hello,\r\n   world \n", "Hello, world", 2},
        {"A \n\n  B  ", "A B", 2},
        {"one", "one", 0},
        {"a\tb", "a\tb", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(CollapseSpace(&text), c.lines) << c.in;
        EXPECT_EQ(text, c.out);
    }
    EXPECT_EQ(KeywordLookup("TaLk"), KEY_talk);
    // Some keywords have several spellings: "list" gives the same key as li, and "sp" the same as
    // speaker. A word that is no keyword gives 0, however long it is.
    EXPECT_EQ(KeywordLookup("list"), KEY_li);
    EXPECT_EQ(KeywordLookup("sp"), KEY_speaker);
    EXPECT_EQ(KeywordLookup(std::string(40, 'a')), 0);
    // The word define is not in this keyword table, although the markup has a define block.
    EXPECT_EQ(KeywordLookup("define"), 0);
}

TEST(TalkScanner, TextRunsCommentsAndIncludeSpelling) {
    TalkRecorder doc;
    EXPECT_EQ(LoadString(&doc,
                         "<TALK aname=T><LI><!-- a > b -->x</LI><LI>#INCLUDE \"x\"</LI>"
                         "<LI>A \n\n  B  </LI><LI speaker=\"two\nlines\">q</LI>\n</TALK>\n<TALK speed=3>"),
              0);
    // A comment in a sentence ends at the first closing angle bracket, even one in the middle of
    // it, so the remainder up to the x is read as text.
    EXPECT_EQ(SentenceOf(doc, "T", 0)->text, "b -->x");
    // The include directive is recognised in lower case only, unlike tags and attributes. In
    // capitals it is ordinary sentence text.
    EXPECT_EQ(SentenceOf(doc, "T", 1)->text, "#INCLUDE \"x\"");
    EXPECT_EQ(SentenceOf(doc, "T", 2)->text, "A B");
    EXPECT_EQ(SentenceOf(doc, "T", 3)->speaker, "two\nlines");
    // Four line ends outside quotes before the second talk; the one inside
    // the quoted speaker is not counted.
    ASSERT_FALSE(doc.errors.empty());
    EXPECT_EQ(doc.errors[0], "t.tlk(5): error :Unknown token 3\n");
}

TEST(TalkLoad, FilesFromDisk) {
    TalkRecorder doc;
    EXPECT_EQ(doc.Load("/nonexistent/talk.tlk"), 0);
    EXPECT_EQ(doc.errors, std::vector<std::string>{"Open file /nonexistent/talk.tlk fail."});
    EXPECT_EQ(doc.childCount, 0);

    const std::string path = ::testing::TempDir() + "talk_load_test.tlk";
    // The file has carriage returns before its line ends, as well as a link to a name that doesn't
    // exist.
    const std::string text =
        "<define>\r\n int v = 3\r\n</define>\r\n<TALK aname=T link=NOWHERE>\r\n<LI>x</LI>\r\n</TALK>\r\n";
    ASSERT_TRUE(plat::WriteFileAtomic(path, text.data(), text.size()));
    EXPECT_EQ(doc.Load(path.c_str()), 0);
    // An unresolved link makes the load return 0, but the talk is kept with a null target. Code
    // that follows links has to expect null even where a node asked for one.
    EXPECT_EQ(doc.errors, std::vector<std::string>{"Symbol Name:\"NOWHERE\" is undefined\n"});
    EXPECT_EQ(doc.childCount, 1);
    EXPECT_EQ(doc.FindNamedNode("T")->linkTarget, nullptr);

    const std::string good = "<TALK aname=U><LI>y</LI></TALK>";
    // The same path and the same document are used again, so what is checked next must come from
    // the second load and not from leftovers of the first.
    ASSERT_TRUE(plat::WriteFileAtomic(path, good.data(), good.size()));
    EXPECT_EQ(doc.Load(path.c_str()), 1);
    EXPECT_EQ(doc.state, kTalkLoaded);
    EXPECT_EQ(doc.errorCount, 0);
    EXPECT_EQ(doc.childCount, 1);
    EXPECT_EQ(doc.FindNamedNode("T"), nullptr);  // the first file's names and variables are gone
    EXPECT_EQ(doc.LookupVariable("v"), nullptr);
    std::remove(path.c_str());
}

TEST(TalkLoad, NothingCarriesOverBetweenLoads) {
    TalkRecorder doc;
    // Ends inside a comment, then inside a quoted script and a define block.
    LoadString(&doc, "<TALK aname=A><!-- never closed");
    LoadString(&doc, "<define> int a speed = 2");
    LoadString(&doc, "<TALK script=\"sys(e");
    // If the scanner were still inside a comment, a quoted string or a define block, this tag
    // would be swallowed or misread. A clean load with a single child shows that it starts over.
    EXPECT_EQ(LoadString(&doc, "<TALK aname=T><LI>x</LI></TALK>"), 1);
    EXPECT_EQ(doc.childCount, 1);
}

TEST(TalkLoad, ParserStackLimitFailsTheLoad) {
    TalkRecorder doc;
    std::string deep = "<TALK>";
    // The 12000 lists are never closed, so each one stays on the parser's stack until its limit is
    // reached. Running out must end in a reported error and a failed load, not in a crash.
    for (int i = 0; i < 12000; ++i) deep += "<SL>";
    EXPECT_EQ(LoadString(&doc, deep), 0);
    ASSERT_FALSE(doc.errors.empty());
    EXPECT_EQ(doc.errors.back(), "internal error");
}

// Far deeper than any stack holds frames for: freeing it must not recurse.
TEST(TalkLoad, ADeepTreeIsFreedWithoutRecursion) {
    auto root = std::make_unique<TalkSequenceList>();
    // The tip is a plain pointer to the last node; the tree owns the nodes through the unique
    // pointers in children. It stays valid while the chain grows, because each node gets a single
    // child.
    TalkNode* tip = root.get();
    for (int i = 0; i < 500000; ++i) {
        tip->AddChild(std::make_unique<TalkSequenceList>());
        tip = tip->children.back().get();
    }
    // By default a unique pointer destroys its child inside the parent's destructor, one nested
    // call per level, or 500000 here. Failure would show as a crash, so reaching the next line is
    // the pass.
    root.reset();
    SUCCEED();
}

TEST(TalkLoad, ReportErrorCutsLongMessages) {
    TalkRecorder doc;
    // Of the 300 characters 127 are kept.
    doc.ReportError("%s", std::string(300, 'x').c_str());
    // A null format is still counted as an error, but it records no text. That is why the count is
    // 2 and the list holds one entry.
    doc.ReportError(nullptr);
    EXPECT_EQ(doc.errorCount, 2);
    ASSERT_EQ(doc.errors.size(), 1u);
    EXPECT_EQ(doc.errors[0].size(), 127u);
}

}  // namespace

namespace {

TEST(TalkLoad, LevelNamedFilesStayInTheDataFolder) {
    const std::string data = ::testing::TempDir() + "talk_data";
    ASSERT_TRUE(plat::MakeDirectories(data + "/Talk"));
    const std::string text = "<TALK aname=T><LI>x</LI></TALK>";
    ASSERT_TRUE(plat::WriteFileAtomic(data + "/Talk/chapter1.txt", text.data(), text.size()));
    // The files were created just now, so path lookups remembered from earlier must not be used to
    // answer for them.
    plat::FlushPathCache();
    // The names use backslashes and a different case from the file on disk, and one starts with
    // the parent and DATA folders. That prefix stands for the data folder passed in, which is
    // called talk_data here.
    for (const char* name : {"..\\DATA\\TALK\\CHAPTER1.TXT", "Talk\\chapter1.txt", "talk/Chapter1.txt"}) {
        std::string path;
        ASSERT_TRUE(ResolveTalkFilePath(data, name, &path)) << name;
        TalkRecorder doc;
        // Loading through the resolved path proves that it leads to the real file, and not just
        // that the name was accepted.
        EXPECT_EQ(doc.Load(path.c_str()), 1) << name;
    }
    // These names are refused: climbing out, an absolute path, a climb after the accepted Data
    // prefix, a drive letter and an empty name.
    for (const char* name :
         {"..\\..\\etc\\passwd", "/etc/passwd", "..\\Data\\..\\x.txt", "C:\\talk.txt", ""}) {
        std::string path;
        EXPECT_FALSE(ResolveTalkFilePath(data, name, &path)) << name;
    }
}

}  // namespace
