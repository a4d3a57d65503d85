// The news ticker: parsing the news page, handing out its lines, the
// ticker's geometry, scrolling and size cap, and the page fetched from a
// small HTTP server on loopback.
#include <platform/net.h>
#include <platform/sys.h>

#include <atomic>
#include <memory>
#include <string>

#include "game/net/news_fetch.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/status_text_panel.h"

namespace hud_test {
namespace {

// Feeds news pages to a StatusTextPanel and checks the texts it keeps, the lines it hands out and
// the images it scrolls. Pages come from memory through Parse or, in the last test, over a
// loopback connection through FetchNews; both end in the same ticker_. NEWS text is read line by
// line with SetLines, while HOTNEWS text is what scrolls. Tests that look at images open a root
// window first, then parse, then call SetVisible(1), which builds the images.
class Ticker : public HudTest {
  protected:
    // The panel was made over hooks_, so it goes while the fixture is still set up; the base
    // teardown must come second.
    void TearDown() override {
        ticker_.reset();
        HudTest::TearDown();
    }
    // The page into the ticker, made over the fixture's hooks when there is none.
    StatusTextPanel& Parse(const std::string& page) {
        // A second call in one test reuses the panel, so its page lands on top of the earlier
        // texts. Reset ticker_ first to get a fresh one.
        if (!ticker_) ticker_ = std::make_unique<StatusTextPanel>(&hooks_);
        StatusTextPanel& p = *ticker_;
        p.ParseNews(page.data(), page.size());
        return p;
    }
    // Passing 1 restarts at the first line and 0 goes on to the next, until null. Each line is
    // copied into a string before the next call overwrites buf.
    static std::vector<std::string> Lines(StatusTextPanel& p, int size = 256) {
        std::vector<std::string> out;
        std::vector<char> buf(static_cast<size_t>(size));
        for (char* line = p.SetLines(1, buf.data(), size); line != nullptr;
             line = p.SetLines(0, buf.data(), size))
            out.push_back(line);
        return out;
    }

    std::unique_ptr<StatusTextPanel> ticker_;
};

// Tags match in any case and the texts come out upper-cased, the letters
// only: a Big5 pair stays as it is.
TEST_F(Ticker, SectionsMatchTagsInAnyCaseAndComeOutUpperCased) {
    struct Case {
        std::string page;
        std::string news, hot;
    };
    // 新細明體: its first character's second byte is 's', which an
    // upper-casing copy must not turn into 'S'.
    const std::string face = StatusTextPanel::kTickerFace;
    // The last page needs its explicit length of 16 (6 + 1 + 1 + 1 + 7): built from the bare
    // literal, the string would already stop at the NUL and the parser would never meet it.
    const Case cases[] = {
        {"<news>\r\nFirst line\r\n</news><HotNews>Fair today</HOTNEWS>", "\r\nFIRST LINE\r\n", "FAIR TODAY"},
        {"<NEWS>" + face + "</NeWs>", face, ""},
        {"<NEWS>a" + face + "b</NEWS>", "A" + face + "B", ""},
        {"head <HOTNEWS>hot</HOTNEWS> no news pair", "", "HOT"},
        // A closing tag before the opening one is no pair: the first closing
        // tag after the opening one counts.
        {"</NEWS><NEWS>late</NEWS>", "LATE", ""},
        {"<NEWS>cut here", "", ""},
        {std::string("<NEWS>a\0b</NEWS>", 16), "", ""},  // the page ends at its first NUL
    };
    for (const Case& c : cases) {
        // A page without a pair leaves the old text standing, so on a reused panel the cases
        // expecting "" would see the text of the case before.
        ticker_.reset();
        StatusTextPanel& p = Parse(c.page);
        EXPECT_EQ(p.NewsText(), c.news) << c.page;
        EXPECT_EQ(p.HotNewsText(), c.hot) << c.page;
    }
}

TEST_F(Ticker, APageWithoutTagsLeavesTheTextsAsTheyWere) {
    StatusTextPanel& p = Parse("<NEWS>\nold\n</NEWS><HOTNEWS>old hot</HOTNEWS>");
    Parse("<html>nothing here</html>");
    EXPECT_EQ(p.NewsText(), "\nOLD\n");
    EXPECT_EQ(p.HotNewsText(), "OLD HOT");
}

TEST_F(Ticker, LinesNeedTheirLineBreak) {
    struct Case {
        std::string news;
        std::vector<std::string> lines;
    };
    // A line counts by the break after it, not before it: the last case starts without a break and
    // still yields its line, while "One line only" yields none.
    const Case cases[] = {
        {"\r\nA\r\nB\r\n", {"A", "B"}}, {"\nA\nB", {"A"}},  // B has no line break after it
        {"\n\r\n\rA\n\n", {"A"}},                           // runs of breaks are skipped
        {"One line only", {}},          {"", {}},          {"\xA4\x40x\n", {"\xA4\x40X"}},
    };
    for (const Case& c : cases) {
        ticker_.reset();
        StatusTextPanel& p = Parse("<NEWS>" + c.news + "</NEWS>");
        EXPECT_EQ(Lines(p), c.lines) << c.news;
    }
}

TEST_F(Ticker, LinesBeforeTheFirstRestartAndCutsKeepPairs) {
    StatusTextPanel& p = Parse("<NEWS>\nab\xA4\x40\xA4\x40\n</NEWS>");
    char buf[8];
    EXPECT_EQ(p.SetLines(0, buf, sizeof buf), nullptr) << "the reader starts with a restart";
    // size 4 leaves three bytes: "AB" and not half of the pair.
    char small[4];
    ASSERT_NE(p.SetLines(1, small, sizeof small), nullptr);
    EXPECT_STREQ(small, "AB");
    // The cut line is not used up: a restart gives it again, now whole, since its 6 bytes and the
    // terminator fit in 8.
    ASSERT_NE(p.SetLines(1, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "AB\xA4\x40\xA4\x40");
    EXPECT_EQ(p.SetLines(0, buf, sizeof buf), nullptr);
    // With no room even for a terminator the result is null, restart or not.
    EXPECT_EQ(p.SetLines(1, buf, 0), nullptr);
}

TEST(TickerGeometryTable, PerScreenWidth) {
    struct Case {
        int width, glyph, margin, bandY, bandHeight, textY;
    };
    // In each row the margin is half the glyph and the band one and a half glyphs, both rounded
    // up: glyph 15 gives 7.5 -> 8 and 22.5 -> 23.
    const Case cases[] = {
        {1024, 20, 10, 718, 30, 723}, {800, 15, 8, 560, 23, 564}, {640, 12, 6, 448, 18, 450}};
    for (const Case& c : cases) {
        const TickerGeometry g = ComputeTickerGeometry(c.width);
        EXPECT_EQ(g.glyph, c.glyph) << c.width;
        EXPECT_EQ(g.margin, c.margin) << c.width;
        EXPECT_EQ(g.bandY, c.bandY) << c.width;
        EXPECT_EQ(g.bandHeight, c.bandHeight) << c.width;
        EXPECT_EQ(g.textY, c.textY) << c.width;
        EXPECT_EQ(g.bandX, 1);
        // The text starts just past the right edge, so it scrolls in from outside the screen.
        EXPECT_EQ(g.textX, c.width);
    }
    // A character takes 0.8 of the glyph size: 30 * 15 * 0.8 = 360.
    EXPECT_EQ(TickerTextWidth(30, 15), 360);
    EXPECT_EQ(TickerTextWidth(3, 15), 36);
    EXPECT_EQ(TickerTextWidth(1, 12), 10);  // 9.6 -> 9, made even
}

TEST_F(Ticker, ScrollsLeftAtMostThreeAndRestartsAtTheRightEdge) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    StatusTextPanel& p = Parse("<HOTNEWS>" + std::string(30, 'h') + "</HOTNEWS>");
    p.Update(2.0f);  // not shown: nothing moves, nothing is built
    EXPECT_EQ(p.TextImage(), 0u);
    p.SetVisible(1);
    ASSERT_NE(p.TextImage(), 0u);
    EXPECT_EQ(p.TextWidth(), 360);
    EXPECT_EQ(Pos(p.TextImage()), std::make_pair(800, 564));
    EXPECT_EQ(Pos(p.BandImage()), std::make_pair(1, 560));
    int w = 0, h = 0;
    Img(p.TextImage())->GetSize(&w, &h);
    // The image is wider than the text by the margin for this screen width, 360 + 8, and one glyph
    // high.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(368, 15));
    EXPECT_EQ(Img(p.BandImage())->orderDepth, 999999999);
    EXPECT_EQ(Img(p.TextImage())->orderDepth, 1000000000);
    // A step of 5 is held to 3, so 800 becomes 797.
    p.Update(5.0f);
    EXPECT_FLOAT_EQ(p.TextX(), 797.0f);
    // 797 - 3n <= -360 first at n = 386.
    for (int i = 0; i < 385; ++i) p.Update(3.0f);
    // 797 - 1155 = -358, still short of -360; the next step reaches -361 and wraps to 800.
    EXPECT_FLOAT_EQ(p.TextX(), 797.0f - 3 * 385);
    p.Update(3.0f);
    EXPECT_FLOAT_EQ(p.TextX(), 800.0f);
    EXPECT_EQ(Pos(p.TextImage()), std::make_pair(800, 564));
    p.SetVisible(0);
    EXPECT_FALSE(Visible(p.TextImage()));
    EXPECT_FALSE(Visible(p.BandImage()));
    p.Update(3.0f);
    EXPECT_FLOAT_EQ(p.TextX(), 800.0f);
}

TEST_F(Ticker, WithoutHotNewsNothingIsBuilt) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(1024, 768));
    StatusTextPanel& p = Parse("<NEWS>\nonly news\n</NEWS>");
    p.SetVisible(1);
    EXPECT_EQ(p.TextImage(), 0u);
    EXPECT_EQ(p.BandImage(), 0u);
}

TEST_F(Ticker, TheTickerImageHasASizeCap) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(1024, 768));
    // The single-byte "X" puts every pair at an odd offset, so a cut between characters always
    // leaves an odd byte count.
    std::string hot = "X";
    for (int i = 0; i < 50000; ++i) hot += "\xA4\x40";
    StatusTextPanel& p = Parse("<HOTNEWS>" + hot + "</HOTNEWS>");
    // The cap applies to the ticker's own text; the stored hot news stays whole.
    EXPECT_EQ(p.HotNewsText().size(), hot.size());
    p.SetVisible(1);
    int w = 0, h = 0;
    Img(p.TextImage())->GetSize(&w, &h);
    EXPECT_LE(w, StatusTextPanel::kMaxTickerWidth);
    // The lower bound catches a text cut much shorter than the cap requires.
    EXPECT_GT(w, StatusTextPanel::kMaxTickerWidth - 40);
    // Whole characters: "X" then pairs.
    EXPECT_EQ(p.TickerText().size() % 2, 1u);
    EXPECT_EQ(p.TickerText(), hot.substr(0, p.TickerText().size()));
}

// Accepts one connection, reads the request and answers `response`.
class NewsServer {
  public:
    explicit NewsServer(std::string response) : response_(std::move(response)) {
        listener_.Create(plat::NetSocket::kTcp);
        // Port 0 lets the system choose a free port, which GetLocalAddress reads back for Url.
        listener_.Bind(plat::NetAddress(plat::NetAddress::kLoopback, 0));
        listener_.Listen(4);
        listener_.GetLocalAddress(&address_);
        // Started last, once the socket listens, so a client connecting right after construction
        // finds it ready.
        thread_.Start([this] { Serve(); });
    }
    // Members are destroyed after this body, so the join lets Serve finish with them first.
    ~NewsServer() { thread_.Join(5000); }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(address_.port) + "/game/varnholt/marquee/index.php";
    }

  private:
    void Serve() {
        // Without a client the thread ends by itself instead of blocking in Accept.
        if (!listener_.CanRead(3000)) return;
        plat::NetSocket conn;
        if (!listener_.Accept(&conn, nullptr)) return;
        conn.SetReceiveTimeout(2000);
        std::string request;
        char c;
        // Reads byte by byte up to the blank line that ends the headers; a timeout or a closed
        // connection also ends the loop, and the answer is sent anyway.
        while (request.find("\r\n\r\n") == std::string::npos && conn.Receive(&c, 1) == 1)
            request.push_back(c);
        conn.Send(response_.data(), response_.size());
    }

    std::string response_;
    plat::NetSocket listener_;
    plat::NetAddress address_;
    plat::Thread thread_;
};

TEST_F(Ticker, NewsPageFromALocalServerReachesTheTicker) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    const std::string page =
        "<html><body><news>\r\nThe gate is open\r\n\xB7\x73\xA4\xE5\r\n</news>"
        "<hotnews>Bandits seen at the Gate</hotnews></body></html>";
    {
        NewsServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + page);
        EXPECT_TRUE(gamelink::FetchNews(ticker_, &hooks_, server.Url().c_str()));
    }
    ASSERT_NE(ticker_, nullptr) << "the first page makes the ticker";
    StatusTextPanel& p = *ticker_;
    EXPECT_EQ(p.HotNewsText(), "BANDITS SEEN AT THE GATE");
    // The second line's 0x73 is also ASCII 's'; upper-casing byte by byte would turn it into 0x53
    // and change the character.
    EXPECT_EQ(Lines(p), (std::vector<std::string>{"THE GATE IS OPEN", "\xB7\x73\xA4\xE5"}));
    p.SetVisible(1);
    EXPECT_TRUE(Visible(p.TextImage()));
    p.Update(2.0f);
    EXPECT_FLOAT_EQ(p.TextX(), 798.0f);
    char line[64];
    ASSERT_NE(p.SetLines(1, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "THE GATE IS OPEN");

    // A refused page changes nothing.
    {
        // The body holds a complete pair, so the unchanged text shows that the status alone
        // rejects the page.
        NewsServer server("HTTP/1.0 404 Not Found\r\n\r\n<hotnews>gone</hotnews>");
        EXPECT_FALSE(gamelink::FetchNews(ticker_, &hooks_, server.Url().c_str()));
    }
    EXPECT_EQ(p.HotNewsText(), "BANDITS SEEN AT THE GATE");
}

}  // namespace
}  // namespace hud_test
