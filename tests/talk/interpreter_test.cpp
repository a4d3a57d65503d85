// The interpreter: golden transcripts of each kind of walk, and the rules
// around choices, random picks, skips and runaway links.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <fstream>
#include <sstream>

#include "tests/talk/talk_recorder.h"
#include "tests/talk/talk_test_util.h"

namespace {

// Binary mode keeps the golden file's line ends as they are, so the comparison is byte for byte. A
// file that can't be opened gives an empty string rather than an error, and the golden test then
// fails on the mismatch with its transcript.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One scripted walk: it starts at the label, RunScripted gets the choices in order, and the
// outcome must equal the named golden file, given without folder or extension. Choice indices
// count from zero, so the two OPTIONAL rows differ just in which option they take.
struct GoldenCase {
    const char* label;
    std::vector<int> choices;
    const char* golden;
};

// Each golden transcript is worked out by hand from the walk rules; the
// reasoning for every file is in tests/talk/golden/README.md.
TEST(TalkInterpreter, GoldenTranscripts) {
    const GoldenCase cases[] = {
        {"SEQ", {}, "sequence"},
        {"RANDOM", {}, "random"},
        {"OPTIONAL", {0}, "optional_north"},
        {"OPTIONAL", {1}, "optional_south"},
        {"BACK", {0, 1}, "back"},
        {"CALL", {}, "link"},
        {"JUMP", {}, "switch"},
        {"ENDFUNC", {}, "end"},
        {"SKIP", {}, "skip"},
        {"NOTHING", {}, "condition_false"},
        {"NO_SUCH_LABEL", {}, "missing_label"},
    };
    const std::string fixture = std::string(VH_SOURCE_DIR) + "/tests/talk/fixtures/walk.tlk";
    for (const GoldenCase& c : cases) {
        TalkRecorder doc;
        // A new recorder loads the fixture for each case, so no walk sees variables or a
        // transcript left by the one before. A failed load ends the whole test, while a transcript
        // mismatch lets the remaining cases run.
        ASSERT_EQ(doc.Load(fixture.c_str()), 1) << (doc.errors.empty() ? "" : doc.errors[0]);
        doc.RecordSystemCalls(true);
        // Seeding again for each case keeps the RANDOM transcript independent of how many draws
        // earlier cases made, so rows can be added or reordered.
        plat::SRand(7);
        const std::string transcript = RunScripted(&doc, c.label, c.choices);
        const std::string path = std::string(VH_SOURCE_DIR) + "/tests/talk/golden/" + c.golden + ".txt";
        EXPECT_EQ(transcript, ReadFile(path)) << c.golden;
    }
}

TEST(TalkInterpreter, ShownSentencesWaitForContinue) {
    TalkRecorder doc;
    LoadString(&doc, "<TALK aname=T><LI speaker=A>one</LI><LI speaker=A>two</LI></TALK>");
    EXPECT_EQ(doc.Update(), kTalkFinished);  // nothing started
    ASSERT_NE(doc.RunTalk("T"), nullptr);
    EXPECT_EQ(doc.Update(), kTalkShowing);
    EXPECT_EQ(doc.Update(), kTalkShowing);  // waits
    doc.Continue();
    EXPECT_EQ(doc.Update(), kTalkShowing);
    EXPECT_EQ(AsSentence(doc.currentNode)->text, "two");
    // Restarting while a sentence is shown walks the new talk at once.
    doc.RunTalk("T");
    EXPECT_EQ(doc.Update(), kTalkShowing);
    EXPECT_EQ(AsSentence(doc.currentNode)->text, "one");
    // The talk has two sentences, so it takes two Continue calls to finish: the first moves on to
    // "two", the second runs off the end and empties the stack.
    doc.Continue();
    doc.Update();
    doc.Continue();
    EXPECT_EQ(doc.Update(), kTalkFinished);
    EXPECT_EQ(doc.stackDepth, 0);

    // The state is forced by hand here. Continue on a full page returns to showing, which differs
    // from Continue on a shown sentence, where the next Update moves the walk on.
    doc.state = kTalkPageFull;
    doc.Continue();
    EXPECT_EQ(doc.state, kTalkShowing);
    const int ends = doc.endCount;
    EXPECT_EQ(doc.RunTalk("UNKNOWN"), nullptr);
    EXPECT_EQ(doc.Update(), kTalkFinished);
    EXPECT_EQ(doc.state, kTalkShowing);  // no talk ran: the state word is left alone
    EXPECT_EQ(doc.endCount, ends) << "no talk ran: nothing ends";

    // A label the file lacks ends a talk that is running.
    doc.RunTalk("T");
    ASSERT_EQ(doc.Update(), kTalkShowing);
    EXPECT_EQ(doc.RunTalk("UNKNOWN"), nullptr);
    EXPECT_EQ(doc.endCount, ends + 1);
    EXPECT_EQ(doc.Update(), kTalkFinished);
    EXPECT_EQ(doc.stackDepth, 0);
}

TEST(TalkInterpreter, ConditionFailingOnContinueSkipsTheRest) {
    TalkRecorder doc;
    doc.RecordSystemCalls(true);
    // The condition is asked twice, once before the sentence is shown and again after Continue.
    // The flag turns from 1 to 0 in between, so the event that would follow the sentence must not
    // reach the transcript.
    LoadString(&doc, "<TALK aname=T><LI speaker=A if=\"sys(q FLAG)\" event=AFTER>shown</LI></TALK>");
    doc.answers["FLAG"] = 1;
    doc.RunTalk("T");
    EXPECT_EQ(doc.Update(), kTalkShowing);
    doc.answers["FLAG"] = 0;
    doc.Continue();
    EXPECT_EQ(doc.Update(), kTalkFinished);
    EXPECT_EQ(doc.transcript.find("AFTER"), std::string::npos);
}

TEST(TalkInterpreter, SortPutsEnabledChildrenFirst) {
    TalkRecorder doc;
    LoadString(
        &doc,
        "<TALK aname=T><OL aname=L><LI>1</LI><LI if=\"0\">2</LI><LI>3</LI><LI if=\"0\">4</LI>"
        "<LI if=\"1\">5</LI></OL><RL aname=R><LI if=\"0\">a</LI><LI>b</LI><LI if=\"1\">c</LI></RL></TALK>");
    ASSERT_EQ(doc.errorCount, 0);
    TalkNode* list = doc.FindNamedNode("L");
    // Enabled children move to the front and both groups keep their file order: 1, 3, 5 and then
    // 2, 4 give "13524". The count of 3 marks where the enabled part ends.
    list->SortChildrenByCondition();
    std::string order;
    for (int i = 0; i < list->childCount; ++i) order += AsSentence(list->GetChild(i))->text;
    EXPECT_EQ(order, "13524");
    EXPECT_EQ(list->enabledCount, 3);
    TalkNode* random = doc.FindNamedNode("R");
    random->SortChildrenByCondition();
    EXPECT_EQ(AsSentence(random->GetChild(0))->text, "b");
    EXPECT_EQ(AsSentence(random->GetChild(2))->text, "a");
    EXPECT_EQ(random->enabledCount, 2);
}

TEST(TalkInterpreter, ChoicesAreBoundByTheChildCount) {
    TalkRecorder doc;
    doc.RecordSystemCalls(true);
    LoadString(&doc,
               "<TALK aname=T><LI>Q<OL><LI event=YES>yes</LI><LI if=\"0\" event=HIDDEN>hidden</LI></OL></LI>"
               "<LI>after</LI></TALK>");
    // The list has two children, one of them disabled, so indices 0 and 1 are accepted, and -1 and
    // 2 are refused without leaving the choosing state. The bound is the child count, not the
    // enabled count.
    doc.RunTalk("T");
    EXPECT_EQ(doc.Update(), kTalkChoosing);
    EXPECT_EQ(doc.Choose(-1), 0);
    EXPECT_EQ(doc.Choose(2), 0);
    EXPECT_EQ(doc.state, kTalkChoosing);
    // A disabled option is taken and at once skipped by its own condition:
    // the choice closes and the walk goes on after the question.
    EXPECT_EQ(doc.Choose(1), 1);
    EXPECT_EQ(doc.Update(), kTalkShowing);
    EXPECT_EQ(AsSentence(doc.currentNode)->text, "after");
    EXPECT_EQ(doc.transcript.find("HIDDEN"), std::string::npos);
    doc.RunTalk("T");
    doc.Update();
    EXPECT_EQ(doc.Choose(0), 1);
    EXPECT_EQ(doc.Update(), kTalkShowing);
    EXPECT_NE(doc.transcript.find("YES"), std::string::npos);

    // A choice with nothing to offer is passed over instead of waiting forever.
    LoadString(&doc, "<TALK aname=T><LI>Q<OL><LI if=\"0\">hidden</LI></OL></LI><LI>after</LI></TALK>");
    // No choices are scripted because none must be asked for. The question text "Q" is missing
    // from the expected transcript too, so the walk goes straight to the next sentence.
    EXPECT_EQ(RunScripted(&doc, "T", {}), "run T\nsay " + doc.playerName + ": after\nend\n");
}

TEST(TalkInterpreter, RandomPicksAreWeightedLikeTheRounding) {
    TalkRecorder doc;
    LoadString(&doc,
               "<TALK aname=T><RL><LI>a</LI><LI>b</LI><LI>c</LI></RL></TALK>"
               "<TALK aname=ONE><RL><LI if=\"0\">x</LI><LI>y</LI></RL></TALK>"
               "<TALK aname=EMPTY><RL></RL><LI>after</LI></TALK>");
    plat::SRand(11);
    int counts[3] = {};
    for (int i = 0; i < 3000; ++i) {
        doc.RunTalk("T");
        ASSERT_EQ(doc.Update(), kTalkShowing);
        ++counts[AsSentence(doc.currentNode)->text[0] - 'a'];
    }
    // The middle child gets half of the picks and each end a quarter, as when an even draw over 0
    // to 2 is rounded to the nearest index. Of 3000 picks that makes 750, 1500 and 750. An even
    // pick would give about 1000 each and fall outside all three tolerances.
    EXPECT_NEAR(counts[1], 1500, 150);
    EXPECT_NEAR(counts[0], 750, 120);
    EXPECT_NEAR(counts[2], 750, 120);
    // The disabled child stands first in the file, and one lucky pick would prove nothing, so the
    // walk is repeated 20 times.
    for (int i = 0; i < 20; ++i) {
        doc.RunTalk("ONE");
        ASSERT_EQ(doc.Update(), kTalkShowing);
        EXPECT_EQ(AsSentence(doc.currentNode)->text, "y");
    }
    // A random list with no children is left at once.
    doc.RunTalk("EMPTY");
    ASSERT_EQ(doc.Update(), kTalkShowing);
    EXPECT_EQ(AsSentence(doc.currentNode)->text, "after");
}

TEST(TalkInterpreter, LinkCycleEndsTheTalk) {
    TalkRecorder doc;
    LoadString(&doc,
               "<TALK aname=T><LI aname=A link=B></LI><LI aname=B link=A></LI></TALK>"
               "<TALK aname=SELF><SL aname=S><LI link=S></LI></SL></TALK>");
    // A cycle is not a load error: the links resolve, and it is the walk that has to stop. T
    // bounces between two sentences, while SELF enters a list again from inside itself. Both must
    // finish within a single Update and leave the stack empty.
    ASSERT_EQ(doc.errorCount, 0);
    for (const char* label : {"T", "SELF"}) {
        doc.RunTalk(label);
        EXPECT_EQ(doc.Update(), kTalkFinished) << label;
        EXPECT_EQ(doc.endCount > 0, true);
        EXPECT_EQ(doc.stackDepth, 0);
    }
}

TEST(TalkInterpreter, LongLabelsAreCut) {
    TalkRecorder doc;
    const std::string label(100, 'L');
    LoadString(&doc, "<TALK aname=" + label + "><LI>x</LI></TALK>");
    // The lookup takes the full 100 characters and finds the talk, while the stored current name
    // is cut to 63. Code that compares the stored name with a long label must allow for that.
    ASSERT_NE(doc.RunTalk(label.c_str()), nullptr);
    EXPECT_EQ(doc.currentTalkName, std::string(63, 'L'));
    // BeginTalk takes a position instead of a label. Index 0 is the one talk in the document;
    // index 1 is past the end, so it returns null and also clears the current node.
    ASSERT_NE(doc.BeginTalk(0), nullptr);
    EXPECT_EQ(doc.currentTalkName.size(), 63u);
    EXPECT_EQ(doc.BeginTalk(1), nullptr);
    EXPECT_EQ(doc.currentNode, nullptr);
}

}  // namespace
