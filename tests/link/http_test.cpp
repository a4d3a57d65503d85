// The news fetch against a small HTTP server thread on loopback.
#include <gtest/gtest.h>
#include <platform/net.h>
#include <platform/sys.h>

#include <atomic>
#include <string>

#include "link/http_get.h"

using plat::NetAddress;
using plat::NetSocket;

namespace {

// Accepts one connection, reads the request, answers `response` (unless
// silent) and closes.
class OneShotServer {
  public:
    // Port 0 lets the system pick a free port, which is known only after Bind and which Url needs.
    // The thread starts last, when the socket already listens, so a client may connect before
    // Serve reaches Accept.
    explicit OneShotServer(std::string response, bool silent = false)
        : response_(std::move(response)), silent_(silent) {
        listener_.Create(NetSocket::kTcp);
        listener_.Bind(NetAddress(NetAddress::kLoopback, 0));
        listener_.Listen(4);
        listener_.GetLocalAddress(&address_);
        thread_.Start([this] { Serve(); });
    }
    // stop_ frees a silent server from its wait, so it is set before the join; the join lets Serve
    // finish before the members it uses go away.
    ~OneShotServer() {
        stop_.store(true);
        thread_.Join(5000);
    }
    std::string Url(const std::string& path = "/game/varnholt/marquee/index.php") const {
        return "http://127.0.0.1:" + std::to_string(address_.port) + path;
    }
    // request_ has no lock: joining the thread is what allows reading it. Call this after the
    // fetch, and not on a silent server, whose thread ends only once the destructor sets stop_.
    std::string Request() {
        thread_.Join(5000);
        return request_;
    }

  private:
    void Serve() {
        // Bounds the wait, so that a test that never connects still ends.
        if (!listener_.CanRead(3000)) return;
        NetSocket conn;
        if (!listener_.Accept(&conn, nullptr)) return;
        conn.SetReceiveTimeout(2000);
        char c;
        while (request_.find("\r\n\r\n") == std::string::npos && conn.Receive(&c, 1) == 1)
            request_.push_back(c);
        // Returning would close the connection and end the client's wait, so the silent server
        // holds it open.
        if (silent_) {
            while (!stop_.load()) plat::SleepMs(5);
            return;
        }
        conn.Send(response_.data(), response_.size());
    }

    std::string response_;
    bool silent_;
    NetSocket listener_;
    NetAddress address_;
    plat::Thread thread_;
    std::string request_;
    std::atomic<bool> stop_{false};
};

std::string Body(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST(SplitUrl, TakesHostPortAndPath) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    };
    // No port gives 80 and no path gives a slash. An empty host, a port that is not a number, one
    // above 65535 or a missing scheme is refused.
    const Case cases[] = {
        {"http://news.example/game/varnholt/marquee/index.php", true, "news.example", 80,
         "/game/varnholt/marquee/index.php"},
        {"http://news.example:8080/a/b", true, "news.example", 8080, "/a/b"},
        {"http://news.example/", true, "news.example", 80, "/"},
        {"http://news.example", true, "news.example", 80, "/"},
        {"http:///path", false, "", 0, ""},
        {"http://host:http/", false, "", 0, ""},
        {"http://host:70000/", false, "", 0, ""},
        {"nonsense", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        gamelink::SplitUrlResult r;
        ASSERT_EQ(gamelink::SplitUrl(c.url, &r), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(r.scheme, "http");
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.port, c.port);
        EXPECT_EQ(r.path, c.path);
    }
}

TEST(HttpGet, ReturnsTheBodyOfA200AndSendsAHostHeader) {
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<NEWS>hello</NEWS>");
    std::vector<uint8_t> body;
    ASSERT_TRUE(gamelink::HttpGet(server.Url().c_str(), &body));
    EXPECT_EQ(Body(body), "<NEWS>hello</NEWS>");
    const std::string req = server.Request();
    EXPECT_EQ(req.rfind("GET /game/varnholt/marquee/index.php HTTP/1.0\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nHost: 127.0.0.1:"), std::string::npos) << req;
}

// Bare line feeds also end the header, and an empty body counts as a success: the return value,
// not the size, tells whether the fetch worked.
TEST(HttpGet, EmptyBodyAfter200IsASuccess) {
    OneShotServer server("HTTP/1.1 200 OK\n\n");
    std::vector<uint8_t> body;
    EXPECT_TRUE(gamelink::HttpGet(server.Url().c_str(), &body));
    EXPECT_TRUE(body.empty());
}

TEST(HttpGet, OnlyTheStatusLineDecides) {
    // The second case has 200 OK in a header and the third in a line that does not start with
    // HTTP, so searching the whole answer for 200 would pass both.
    const char* responses[] = {
        "HTTP/1.0 404 Not Found\r\n\r\nbody",
        "HTTP/1.0 500 Oops\r\nX-Note: 200 OK\r\n\r\nbody",
        "garbage 200 OK\r\n\r\nbody",
    };
    for (const char* r : responses) {
        OneShotServer server(r);
        std::vector<uint8_t> body;
        EXPECT_FALSE(gamelink::HttpGet(server.Url().c_str(), &body)) << r;
        EXPECT_TRUE(body.empty());
    }
}

TEST(HttpGet, EndlessHeaderAndSilentServerFail) {
    OneShotServer endless("HTTP/1.0 200 OK\r\nX: " + std::string(40000, 'a') + "\r\n\r\nbody");
    std::vector<uint8_t> body;
    EXPECT_FALSE(gamelink::HttpGet(endless.Url().c_str(), &body));

    OneShotServer silent("", true);
    gamelink::HttpLimits quick;
    quick.receiveTimeoutMs = 200;
    const uint32_t start = plat::Milliseconds();
    EXPECT_FALSE(gamelink::HttpGet(silent.Url().c_str(), &body, quick));
    // The server holds the connection open, so the client's own 200 ms limit has to end the fetch;
    // 3000 leaves room for a slow machine.
    EXPECT_LT(plat::Milliseconds() - start, 3000u);
}

TEST(HttpGet, RefusedConnectionAndUnknownHostFail) {
    // Borrows a free port from the system and gives it back, to have an address that refuses.
    NetSocket probe;
    NetAddress free;
    ASSERT_TRUE(probe.Create(NetSocket::kTcp));
    ASSERT_TRUE(probe.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(probe.GetLocalAddress(&free));
    probe.Close();  // nothing listens there now
    std::vector<uint8_t> body;
    EXPECT_FALSE(gamelink::HttpGet(("http://127.0.0.1:" + std::to_string(free.port) + "/").c_str(), &body));
    EXPECT_FALSE(gamelink::HttpGet("http://bad host name/", &body));
}
