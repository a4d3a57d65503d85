// The dialogue host and the talk session on a null engine root, with the
// text balloons they draw into.
#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/sys.h>
#include <platform/text.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/files/data_pack.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/image2d/layer_font.h"
#include "engine/render/render_device.h"
#include "gamedata/data_pack_entry_source.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"
#include "talk/talk_world.h"
#include "tests/talk/big5_text.h"
#include "tests/talk/talk_test_util.h"
#include "ui/ime_text_input.h"
#include "ui/text_balloon_manager.h"

namespace {

// The talk's system calls: "MONEY" answers the player's money, the rest 0.
class MoneySys : public TalkSys {
  public:
    int money = 150;
    TalkSysResult Run(int32_t /*mode*/, const char* command, int32_t /*argument*/) override {
        TalkSysResult result;
        // The std::string wrapper makes this compare the characters of the command rather than the
        // pointers. The mode is ignored, so a query and an assignment of MONEY get the same
        // answer.
        result.value = std::string(command) == "MONEY" ? money : 0;
        return result;
    }
};

// The world as the talk sees it: a player at a fixed place and a state word.
class TestWorld : public TalkWorld {
  public:
    // Each call is counted in placements, so a test can tell that the balloon was positioned at
    // all without looking at where it was drawn.
    bool LocalPlayerPosition(float out[3]) override {
        out[0] = 10, out[1] = 20, out[2] = 30;
        ++placements;
        return true;
    }
    // The tests use two values: 1 while the game is in play, which is also the starting state, and
    // 2 while a talk is running.
    int GameState() override { return state; }
    void SetGameState(int s) override { state = s; }
    bool HasTalkPartner() override { return partner; }
    void ClearTalkPartner() override { partner = false; }
    void MarkPartnerTalking() override { ++partnerTalking; }
    void SetLocalPlayerStanding() override { ++stood; }
    void SetTalkTextSize(int size) override { textSize = size; }
    // Null unless a test hands over a source; only the sample talk does, so the other tests run
    // without packed game data.
    PackEntrySource* Packs() override { return packs; }
    bool HoldsAnchorObject() override { return false; }
    void ShowPointerIfHidden() override {}
    TalkSys* ScriptSys() override { return &sys; }
    const char* TalkFont() override { return font; }
    TextBalloonManager& Balloons() override { return balloons; }

    TextBalloonManager balloons;
    int state = 1;
    const char* font = nullptr;
    bool partner = false;
    int partnerTalking = 0, stood = 0, textSize = 0, placements = 0;
    PackEntrySource* packs = nullptr;
    MoneySys sys;
};

// Builds an engine root on null graphics and text systems, so talks run with no window or game
// data. Hosts and sessions refer to world_, which as a fixture member outlives those made inside a
// test body.
class DialogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        system_ = plat::gfx::MakeNullSystem(plat::gfx::NullSystemConfig{});
        // The override goes in before the root is created, so what the root asks of the graphics
        // system while being built reaches the null one. Only a raw pointer is passed; system_
        // keeps the ownership until after TearDown has cleared it.
        plat::gfx::SetSystemOverride(system_.get());
        text_ = plat::CreateNullTextSystem();
        root_ = CreateEngineRoot(nullptr, 0, 0, 1024, 768, 32, 0, 1, 1, hooks);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a root
        // handle of 0.
        ASSERT_NE(root_, 0u);
        RootTextFaces(LookupEngineRoot(root_))->UseSystem(text_.get());
        EngineRootHandle root;
        root.Set(root_);
        Layer2DHandle layer;
        layer.Set(root.GetMainLayer());
        // Stand-alone images for the balloon's title and body. They are given sizes but no file
        // name, so no game files are needed. The 96-high body matters to the page-full case in
        // EscapesSetColourLinesAndPauses.
        const uint32_t title = layer.CreateImage(0), body = layer.CreateImage(0);
        Image2DHandle img;
        img.Set(title);
        img.Load(nullptr, 1, 128, 24, 0);
        img.Set(body);
        img.Load(nullptr, 1, 256, 96, 0);
        world_.balloons.SetDefaults("AR PL UMing TW", 18);
        world_.balloons.Init(0, root.GetMainView(), 0, title, body, -1);
        // A fixed seed makes random choices repeat from run to run; the sample talk sets its own
        // later.
        plat::SRand(1);
    }
    // Runs in the reverse of SetUp: the balloons go while the root that holds their images still
    // exists, and the root goes while the null graphics system is still in place. system_ and
    // text_ are released after this, with the fixture's members.
    void TearDown() override {
        world_.balloons.Shutdown();
        DestroyEngineRoot(root_);
        plat::gfx::SetSystemOverride(nullptr);
    }
    std::unique_ptr<DialogueHost> Host(const std::string& markup) {
        auto host = std::make_unique<DialogueHost>(root_, world_);
        host->displayEnabled = 1;
        host->SetErrorEcho(false);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. A load failure is therefore reported with the first error, and the test goes on
        // with the host it gets.
        EXPECT_EQ(LoadString(host.get(), markup), 1) << (host->errors.empty() ? "" : host->errors[0]);
        // Sizing the screen also leaves the host with a balloon number of 0 or more, which
        // Balloon() relies on when it dereferences the lookup.
        host->SetScreenSize(1024, 768);
        return host;
    }
    // Looks the balloon up by the host's number on each call. The result is dereferenced
    // unchecked, so the host must already have a balloon.
    TextBalloon& Balloon(const DialogueHost& host) { return *world_.balloons.Get(host.balloon); }
    std::string Shown(const DialogueHost& host) { return Balloon(host).text; }

    std::unique_ptr<plat::gfx::System> system_;
    std::unique_ptr<plat::TextSystem> text_;
    uint32_t root_ = 0;
    TestWorld world_;
};

TEST_F(DialogueTest, FontSizeFollowsTheScreenWidth) {
    DialogueHost host(root_, world_);
    struct Case {
        int w, h, size;
    };
    // One host is resized three times, so this also covers a change of resolution in mid-session:
    // the font size must follow in the host and in the world, and the balloon must stay valid
    // after each change.
    for (const Case& c : {Case{1024, 768, 18}, Case{800, 600, 16}, Case{640, 480, 14}}) {
        host.SetScreenSize(c.w, c.h);
        EXPECT_EQ(host.FontSize(), c.size);
        EXPECT_EQ(world_.textSize, c.size);
        EXPECT_GE(host.balloon, 0);
    }
}

TEST_F(DialogueTest, GradualTextRevealsTwoCharactersPerUpdate) {
    // The first line has a speed and appears in steps: \"ab\", then \"abcd\", then the rest. The
    // second has none and appears whole. The escape test uses speed 1 and also gets two characters
    // per update, so the number does not change the step here.
    auto host = Host("<TALK aname=T><LI speaker=A speed=\"5\">abcde</LI><LI speaker=B>whole</LI></TALK>");
    EXPECT_EQ(host->Update(), kTalkLoaded) << "no talk has run yet";
    host->RunTalk("T");
    EXPECT_EQ(host->Update(), kTalkShowing);
    EXPECT_EQ(Shown(*host), "ab");
    EXPECT_STREQ(Balloon(*host).title, "A");
    host->Update();
    EXPECT_EQ(Shown(*host), "abcd");
    // The first Advance only completes the line, and the talk stays on it; a second one is needed
    // to move to the next line.
    host->Advance(0, 0);  // the rest at once
    EXPECT_EQ(Shown(*host), "abcde");
    EXPECT_EQ(host->inputTaken, 1);
    host->Advance(0, 0);  // then on
    EXPECT_EQ(host->Update(), kTalkShowing);
    EXPECT_EQ(Shown(*host), "whole") << "speed 0 shows everything on the update that reaches it";
    EXPECT_GT(world_.placements, 0) << "the balloon goes over the player";
    // Set by hand because no TalkSession is present to mark the game as talking. It gives the host
    // something to undo when the talk ends.
    world_.state = 2;
    host->OnKey(kDialogueKeyEnter);
    EXPECT_EQ(host->Update(), kTalkFinished);
    EXPECT_EQ(world_.state, 1) << "the end of the talk hands play back";
    EXPECT_EQ(Balloon(*host).state, kBalloonClosing);
    host->OnKey(kDialogueKeyEnter);
    EXPECT_EQ(host->inputTaken, 0) << "no talk: the input is the world's";
    host->Pause();
    EXPECT_EQ(host->Update(), kTalkHostPaused);
}

TEST_F(DialogueTest, EscapesSetColourLinesAndPauses) {
    // In the markup, a backslash with three comma-separated numbers and a C sets the colour, and
    // \\rC restores the node's own. Talk C starts from 1,2,3, shows \"ab\" in 255,0,0 and \"cd\"
    // in 1,2,3, then takes 9 as red and stops at the x, leaving green 2 and blue 3. Escapes do not
    // count towards the two characters revealed per update.
    auto host = Host(
        "<TALK aname=C><LI speaker=A speed=\"1\" fontcolor=\"1,2,3\">\\255,0,0Cab\\rCcd\\9,x,7Cef</LI></TALK>"
        "<TALK aname=P><LI speaker=A>ab\\Pcd</LI></TALK>"
        "<TALK aname=N><LI speaker=A>\\N\\Nx</LI></TALK>"
        "<TALK aname=F><LI speaker=A lineystep=\"100\">a\\Nb\\Nc</LI></TALK>");
    host->RunTalk("C");
    host->Update();
    EXPECT_EQ(Shown(*host), "ab");
    EXPECT_EQ(Balloon(*host).red, 255);
    EXPECT_EQ(Balloon(*host).green, 0);
    host->Update();
    EXPECT_EQ(Shown(*host), "abcd");
    EXPECT_EQ(Balloon(*host).red, 1) << "the reset escape returns to the node's colour";
    EXPECT_EQ(Balloon(*host).blue, 3);
    host->Update();
    EXPECT_EQ(Shown(*host), "abcdef");
    EXPECT_EQ(Balloon(*host).red, 9) << "a number that does not parse stops the colour there";
    EXPECT_EQ(Balloon(*host).green, 2);
    EXPECT_EQ(Balloon(*host).blue, 3);

    // The pause holds over repeated updates, and the text after it joins the same balloon: \"ab\"
    // becomes \"abcd\" instead of starting afresh.
    host->RunTalk("P");
    EXPECT_EQ(host->Update(), kTalkTextPaused);
    EXPECT_EQ(Shown(*host), "ab");
    EXPECT_EQ(host->Update(), kTalkTextPaused);
    host->OnKey(kDialogueKeyUp);
    EXPECT_EQ(host->state, kTalkTextPaused) << "only the confirm key goes on";
    host->OnKey(kDialogueKeyEnter);
    EXPECT_EQ(host->Update(), kTalkShowing);
    EXPECT_EQ(Shown(*host), "abcd");

    // For \\N\\Nx, the character two places after the first backslash is another backslash, so the
    // first N is shown as a letter. The second \\N is a real line break, which moves lineIndex to
    // 1 but leaves no character in the text.
    host->RunTalk("N");
    host->Update();
    EXPECT_EQ(Shown(*host), "Nx") << "a backslash followed two places on by another shows the letter";
    EXPECT_EQ(Balloon(*host).lineIndex, 1);

    // Lines are 100 apart on a 96-high body, so the break after \"b\" fills the page and \"c\" has
    // to wait. Advance turns the page, and the following update shows the held text.
    host->RunTalk("F");
    EXPECT_EQ(host->Update(), kTalkPageFull);
    EXPECT_EQ(Shown(*host), "ab");
    host->Advance(0, 0);
    EXPECT_EQ(Balloon(*host).pages, 1);
    EXPECT_EQ(host->Update(), kTalkShowing);
    EXPECT_EQ(Shown(*host), "c") << "the next page starts empty";
}

TEST_F(DialogueTest, ChoicesByKeysAndMouseAndARowPastTheDrawnOnes) {
    auto host = Host(
        "<define> int n = 0 </define>"
        "<TALK aname=T><LI speaker=A>Q?<OL>"
        "<LI>one<LI speaker=A>took one</LI></LI><LI>two</LI><LI>three</LI></OL></LI></TALK>"
        "<TALK aname=S><LI speaker=A>Q?<OL>"
        "<LI if=\"n == 1\">one</LI><LI>two</LI><LI if=\"n == 1\">three</LI></OL></LI></TALK>");
    host->RunTalk("T");
    host->Update();
    // The question is fully shown after one update, so Enter moves past it; the options are only
    // drawn on the update after that.
    host->OnKey(kDialogueKeyEnter);
    EXPECT_EQ(host->Update(), kTalkChoosing);
    EXPECT_EQ(Shown(*host), "Q?onetwothree");
    host->OnKey(kDialogueKeyEnter);
    EXPECT_EQ(host->state, kTalkChoosing) << "nothing highlighted, nothing taken";
    int seen[4];
    // Starting with nothing highlighted (-1), Down gives 0, 1 and 2 and then wraps to 0 with three
    // options. Up from -1, tested below, lands on the last one.
    for (int& s : seen) {
        host->OnKey(kDialogueKeyDown);
        s = host->highlightedChoice;
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 2);
    EXPECT_EQ(seen[3], 0);
    host->highlightedChoice = -1;
    host->OnKey(kDialogueKeyUp);
    EXPECT_EQ(host->highlightedChoice, 2);
    EXPECT_EQ(Balloon(*host).red, 255) << "the highlighted option, drawn last, is in its colour";
    EXPECT_EQ(Balloon(*host).blue, 0);
    // The mouse: the middle third is option 0, the lower third option 1.
    float left, top, w, h;
    // The rectangle is read from the balloon, so the hover points hold wherever it was placed.
    // Heights of 0.5 and 0.9 lie well inside the middle and lower thirds, away from the boundaries
    // near 0.33 and 0.67.
    Balloon(*host).BodyRect(&left, &top, &w, &h);
    const int x = static_cast<int>(left + w / 2);
    host->HoverChoice(x, static_cast<int>(top + h * 0.5f));
    EXPECT_EQ(host->highlightedChoice, 0);
    host->HoverChoice(x, static_cast<int>(top + h * 0.9f));
    EXPECT_EQ(host->highlightedChoice, 1);
    // Up moves from option 1 to option 0, so the Advance that follows confirms \"one\" and its
    // nested line is what shows next.
    host->OnKey(kDialogueKeyUp);
    host->Advance(0, 0);
    EXPECT_EQ(host->Update(), kTalkShowing);
    EXPECT_EQ(Shown(*host), "took one");

    // One drawn option of three: the lower third names an undrawn one, and
    // confirming it closes the choice with no option taken.
    host->RunTalk("S");
    // n is 0, so the first and third options fail their conditions and only \"two\" is drawn, as
    // option 0. Highlight 1 is then one past the drawn options.
    host->Update();
    host->OnKey(kDialogueKeyEnter);
    ASSERT_EQ(host->Update(), kTalkChoosing);
    EXPECT_EQ(Shown(*host), "Q?two");
    Balloon(*host).BodyRect(&left, &top, &w, &h);
    host->HoverChoice(x, static_cast<int>(top + h * 0.9f));
    EXPECT_EQ(host->highlightedChoice, 1);
    // Confirming by key and by pointer must end the same way. RunTalk starts the talk afresh on
    // each pass, even though the one before was left at a choice or at its end.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        host->RunTalk("S");
        host->Update();
        host->OnKey(kDialogueKeyEnter);
        ASSERT_EQ(host->Update(), kTalkChoosing);
        host->highlightedChoice = 1;
        if (byKey)
            host->OnKey(kDialogueKeyEnter);
        else
            host->Advance(0, 0);
        EXPECT_EQ(host->state, kTalkStepping) << "the choice is closed";
        EXPECT_EQ(host->Update(), kTalkFinished) << "and nothing was taken";
    }
    // Two rows past the drawn options is beyond what the balloon offers.
    host->RunTalk("S");
    host->Update();
    host->OnKey(kDialogueKeyEnter);
    ASSERT_EQ(host->Update(), kTalkChoosing);
    // Written directly to get a row the pointer checks above do not reach. With one drawn option,
    // 1 closes the choice but 2 is refused and the choice stays open.
    host->highlightedChoice = 2;
    host->OnKey(kDialogueKeyEnter);
    EXPECT_EQ(host->state, kTalkChoosing);

    // No drawn option at all: the arrow keys do nothing (and divide by nothing).
    host->highlightedChoice = -1;
    // The count is kept and restored below, so the node is left as the document built it.
    const int enabled = host->currentNode->enabledCount;
    host->currentNode->enabledCount = 0;
    host->OnKey(kDialogueKeyDown);
    host->OnKey(kDialogueKeyUp);
    EXPECT_EQ(host->highlightedChoice, -1);
    host->currentNode->enabledCount = enabled;
}

TEST_F(DialogueTest, AMissingLabelEndsARunningTalk) {
    auto host = Host("<TALK aname=T><LI speaker=A speed=\"1\">abcdef</LI><LI speaker=A>next</LI></TALK>");
    // An unknown label returns null in both cases, but its effect depends on the host. Before any
    // talk has run, the state stays loaded; during a talk, the next update finishes it, here with
    // only \"ab\" of \"abcdef\" revealed.
    EXPECT_EQ(host->RunTalk("AUTOCHECK"), nullptr);
    EXPECT_EQ(host->Update(), kTalkLoaded) << "nothing ran: nothing ends";
    host->RunTalk("T");
    host->Update();
    world_.state = 2;  // talking
    EXPECT_EQ(host->RunTalk("AUTOCHECK"), nullptr);
    EXPECT_EQ(host->Update(), kTalkFinished);
    EXPECT_EQ(host->currentNode, nullptr);
    EXPECT_EQ(world_.state, 1) << "the game leaves its talking state";
    // There is no current node by now, so an advance must leave the finished state alone.
    host->Advance(0, 0);
    EXPECT_EQ(host->Update(), kTalkFinished);
}

TEST_F(DialogueTest, TalksTakeTheGamesUiFontUnlessTheFileNamesOne) {
    // Set before the host is made, because the host picks up the world's font on construction, as
    // the comparison at the end shows on a host that never loaded a file.
    world_.font = "Test Face";
    auto host = Host("<TALK aname=T><LI speaker=A>one</LI></TALK><TALK aname=F font=Other><LI>x</LI></TALK>");
    EXPECT_EQ(host->font, "Test Face");
    EXPECT_EQ(host->FindNamedNode("T")->font, "Test Face") << "inherited by the talks";
    EXPECT_EQ(host->FindNamedNode("F")->font, "Other");
    world_.font = nullptr;
    EXPECT_EQ(DialogueHost(root_, world_).font, TalkDocument().font) << "no UI font: the built-in face";
}

TEST_F(DialogueTest, ALeadByteAtTheEndIsNotReadPast) {
    // 0xA4 is a Big5 lead byte and the text ends where its trail byte should be. The hex escape
    // stops at the '<', which is no hex digit.
    auto host = Host("<TALK aname=T><LI speaker=A>ab\xA4</LI></TALK>");
    host->RunTalk("T");
    host->Update();
    EXPECT_EQ(Shown(*host), "ab");
    // The lone byte is left out of the balloon but still counts as revealed. Otherwise the line
    // would never reach its end, which is how VillagerTranscript knows that it may go on.
    EXPECT_EQ(host->revealPos, host->textLength);
}

// ---------------------------------------------------------------- session

TEST_F(DialogueTest, SessionRunsQueuedLabelsOnConsecutiveFrames) {
    const std::string path = ::testing::TempDir() + "queue.tlk";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the session opens it.
    std::ofstream(path)
        << "<TALK aname=A><LI event=RAN_A></LI></TALK><TALK aname=B><LI event=RAN_B></LI></TALK>"
           "<TALK aname=Chat><LI speaker=V>hello</LI></TALK>"
           "<TALK aname=" +
               std::string(80, 'L') + "><LI event=RAN_LONG></LI></TALK>";
    TalkSession session(world_);
    session.Start(root_, path.c_str(), 800, 600);
    ASSERT_TRUE(session.host);
    EXPECT_EQ(session.host->FontSize(), 16);
    // Four entries are queued, the empty label included. It takes a place and a frame of its own:
    // the queue goes 4, 3 (A ran), 2 (the empty one), 1 (the long one), 0 (B).
    session.QueueLabel("A");
    session.QueueLabel("");
    session.QueueLabel(std::string(80, 'L').c_str());
    session.QueueLabel("B");
    session.Update(1);
    EXPECT_EQ(session.lastState, kTalkLoaded) << "labels wait for a first talk to end";
    // Started on the host directly, past the queue, to supply the first talk whose end lets the
    // queued labels run.
    session.host->RunTalk("Chat");
    world_.partner = true;
    session.Update(1);
    EXPECT_EQ(session.lastState, kTalkShowing);
    EXPECT_EQ(world_.state, 2) << "talking";
    EXPECT_EQ(world_.partnerTalking, 1);
    EXPECT_EQ(world_.stood, 1);
    EXPECT_EQ(session.anchored, 1);
    session.Update(1);
    EXPECT_FALSE(world_.partner) << "the partner is held for one update";
    // Enter ends Chat, its only line being fully shown. The next update then both reports the
    // finish and starts A, so lastState is already out of step with the host's current talk name.
    session.host->OnKey(kDialogueKeyEnter);
    session.Update(1);
    EXPECT_EQ(session.lastState, kTalkFinished);
    EXPECT_EQ(world_.state, 1);
    EXPECT_EQ(session.queued.size(), 3u) << "the first label runs on the frame the talk ended";
    EXPECT_EQ(session.host->currentTalkName, "A");
    session.Update(1);
    EXPECT_EQ(session.queued.size(), 2u);
    session.Update(1);
    EXPECT_EQ(session.queued.size(), 1u);
    // The name is kept to 63 characters, although the label and the talk in the file both have 80.
    EXPECT_EQ(session.host->currentTalkName, std::string(63, 'L')) << "a long label still finds its talk";
    session.Update(1);
    EXPECT_TRUE(session.queued.empty());
    EXPECT_EQ(session.host->currentTalkName, "B");
    EXPECT_EQ(session.RunNextLabel(), 0);
    EXPECT_EQ(session.RunAutoCheck(), kTalkFinished) << "no AUTOCHECK: nothing changes";

    // The last talk has finished, so without the delay this update would take A off the queue as
    // the earlier ones did.
    session.StartDelay(60.0f);
    session.QueueLabel("A");
    session.Update(1);
    EXPECT_EQ(session.queued.size(), 1u) << "a delay holds the talk";
    session.Stop();
    EXPECT_FALSE(session.host);
    EXPECT_TRUE(session.queued.empty());
    // Stop has released the host, so the session must accept these calls without one.
    session.Update(1);
    EXPECT_EQ(session.RunAutoCheck(), 0);
}

TEST_F(DialogueTest, SessionSurvivesAMissingTalkFile) {
    TalkSession session(world_);
    session.Start(root_, "/nonexistent/chapter9.txt", 640, 480);
    // A file that cannot be read still leaves a host and a running session, with the failure
    // recorded in the host's errors. Callers need no separate path for a missing chapter, and
    // labels simply stay queued.
    ASSERT_TRUE(session.host);
    EXPECT_EQ(session.running, 1);
    EXPECT_FALSE(session.host->errors.empty());
    session.QueueLabel("Villager");
    for (int i = 0; i < 3; ++i) session.Update(1);
    EXPECT_EQ(session.lastState, kTalkConstructed);
    EXPECT_EQ(session.queued.size(), 1u) << "no talks: queued labels wait";
    EXPECT_EQ(session.host->RunTalk("Villager"), nullptr);
    session.Stop();
}

// ---------------------------------------------------------------- sample talk

// The villager's talk of chapter 1 as the player sees it: each line is the
// balloon after an update or an input. Choices are made with Down, Up, the
// mouse and Enter.
std::string VillagerTranscript(TalkSession& session, TextBalloonManager& balloons) {
    std::ostringstream out;
    DialogueHost& host = *session.host;
    // Fetched by number on each use, so no reference to a balloon is held across updates.
    auto balloon = [&]() -> TextBalloon& { return *balloons.Get(host.balloon); };
    std::string last;
    // Adds a line only when it differs from the one before, so updates that change nothing
    // collapse into one. The label is part of the comparison, so an \"enter\" after an \"update\"
    // is written even if the balloon looks the same.
    auto note = [&](const char* what) {
        const TextBalloon& b = balloon();
        std::ostringstream line;
        line << what << " state " << host.state << " [" << Big5ToUtf8(b.title) << "] " << Big5ToUtf8(b.text)
             << " rgb " << int(b.red) << "," << int(b.green) << "," << int(b.blue) << " lines "
             << b.lineIndex;
        if (host.state == kTalkChoosing) line << " highlight " << host.highlightedChoice;
        if (line.str() != last) out << line.str() << "\n";
        last = line.str();
    };
    host.RunTalk("Villager");
    int choices = 0;
    // The limit of 200 frames turns a talk that never finishes into a transcript mismatch instead
    // of a hang.
    for (int frame = 0; frame < 200 && host.state != kTalkFinished; ++frame) {
        session.Update(1);
        note("update");
        // Enter is pressed only when the talk waits for it: at a pause, on a full page or once the
        // line is fully revealed. While text is still appearing, the loop just updates, so the
        // transcript records each step.
        if (host.state == kTalkTextPaused || host.state == kTalkPageFull ||
            (host.state == kTalkShowing && host.revealPos >= host.textLength)) {
            host.OnKey(kDialogueKeyEnter);
            note("enter");
        } else if (host.state == kTalkChoosing) {
            // Only the first choice goes through the arrow keys and the pointer. The pointer
            // visits the middle third last, so the Enter below confirms that row.
            if (choices++ == 0) {
                host.OnKey(kDialogueKeyDown);
                note("down");
                host.OnKey(kDialogueKeyDown);
                note("down");
                host.OnKey(kDialogueKeyUp);
                note("up");
                float left, top, w, h;
                balloon().BodyRect(&left, &top, &w, &h);
                host.HoverChoice(static_cast<int>(left + w / 2), static_cast<int>(top + h * 0.9f));
                // Written straight to the transcript, past note(), so both pointer results appear
                // even if they are equal.
                out << "mouse lower third -> " << host.highlightedChoice << "\n";
                host.HoverChoice(static_cast<int>(left + w / 2), static_cast<int>(top + h * 0.5f));
                out << "mouse middle third -> " << host.highlightedChoice << "\n";
            }
            host.OnKey(kDialogueKeyEnter);
            note("enter");
        }
    }
    return out.str();
}

// A typed Big5 chat line goes into a character's chat balloon, the way the
// chat handler shows it, and the balloon closes by itself after 15 seconds.
TEST_F(DialogueTest, TypedBig5ChatLineShowsInAChatBalloon) {
    EngineRootHandle root;
    root.Set(root_);
    ImeTextInput console;
    console.SetLayer(root.GetMainLayer());
    console.OpenLine();
    // Both trail bytes, 0x41 and 0x6E, are also plain ASCII letters, so the input line has to pair
    // each with its lead byte for the text to survive.
    const std::string typed = "\xA7\x41\xA6\x6E!";  // 你好!
    // The cast to uint8_t matters where char is signed: 0xA7 would otherwise be passed on as a
    // negative value.
    for (char c : typed) console.HandleWindowMessage(kImeMsgChar, static_cast<uint8_t>(c), 1);
    char line[100];
    console.CloseLine(line, 99);
    ASSERT_EQ(std::string(line), typed);

    TextBalloonManager& m = world_.balloons;
    const int chat = m.CreateBalloon();
    m.ClearText(chat);
    m.HideMarker(chat, 2);
    m.HideMarker(chat, 1);
    // The final check expects the balloon's text to be the typed line alone, so the name given
    // here must not become part of it.
    m.SetText(chat, "\xAA\xB1\xAE\x61");  // 玩家
    m.AppendText(chat, line);
    m.SetTag(chat, 1);
    m.SetDuration(chat, 15.0f);
    const float at[3] = {0, 0, 40};
    int frames = 0;
    // Each pass stands for one frame: show, then ask for the mode until it answers 0. The frame
    // that gets the 0 is counted too, and the limit of 1000 stops a balloon that never closes.
    do {
        m.Show(chat, at, 1);
        ++frames;
    } while (m.SetMode(chat, 1) != 0 && frames < 1000);
    EXPECT_EQ(std::string(m.Get(chat)->text), typed);
    // The middle term is 15 seconds at 30 frames a second, 450, and one more, giving 462 frames in
    // all.
    EXPECT_EQ(frames, 5 + 451 + 5 + 1) << "opening, 15 seconds shown, closing";
    m.DestroyBalloon(chat);
}

TEST_F(DialogueTest, SampleVillagerTalkMatchesItsTranscript) {
    // The balloon drawn from the sample's own images at 1024 x 768.
    EngineRootHandle root;
    root.Set(root_);
    ASSERT_EQ(root.OpenPack(VH_GAME_DIR "/Data/img001.dfo", 3), 1);
    Layer2DHandle layer;
    layer.Set(root.GetMainLayer());
    const BalloonImageRow& row = kBalloonImages;
    Image2DHandle title, body;
    title.Set(layer.CreateImage(0));
    body.Set(layer.CreateImage(0));
    ASSERT_EQ(title.Load((std::string(row.title) + ".bmp").c_str(), 1, row.titleWidth, row.titleHeight, 0),
              1);
    ASSERT_EQ(body.Load((std::string(row.body) + ".bmp").c_str(), 1, row.bodyWidth, row.bodyHeight, 0), 1);
    // Replaces the blank images from SetUp. It comes before the session starts, so the talk is
    // laid out on the sample's real sizes, which the recorded line and page breaks depend on.
    world_.balloons.Init(0, root.GetMainView(), 0, title.Get(), body.Get(), -1);
    // The recorded transcript depends on this seed and on how many random numbers are drawn before
    // the list is reached, so an extra draw on the way can change the line that is picked.
    plat::SRand(99999);  // the random list says the line with the colour escape

    // The pack is declared before the source that points to it, and both before the session, so
    // they are destroyed in the opposite order and outlast the session that reads through them.
    DataPack talkPack;
    ASSERT_EQ(talkPack.Open(VH_GAME_DIR "/Data/ptk001.dfo"), 1);
    DataPackEntrySource packs;
    packs.SetPack(kPackPtk, &talkPack);
    world_.packs = &packs;
    TalkSession session(world_);
    session.Start(root_, VH_GAME_DIR "/Data/Talk/chapter1.txt", 1024, 768);
    ASSERT_TRUE(session.host);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list after a clean load.
    ASSERT_EQ(session.host->errorCount, 0) << session.host->errors.front();
    world_.partner = true;
    const std::string transcript = VillagerTranscript(session, world_.balloons);
    std::ifstream golden(VH_SOURCE_DIR "/tests/talk/golden/dialogue_villager.txt");
    std::stringstream want;
    // If the recorded file cannot be opened, want stays empty and the comparison below fails, so a
    // missing file does not pass unnoticed.
    want << golden.rdbuf();
    EXPECT_EQ(transcript, want.str());
    EXPECT_EQ(world_.state, 1) << "play again once the talk ended";
    // The partner is marked once for the whole talk, not on every update or line.
    EXPECT_EQ(world_.partnerTalking, 1);
    EXPECT_EQ(session.host->FindNamedNode("Villager") != nullptr, true);
}

}  // namespace
