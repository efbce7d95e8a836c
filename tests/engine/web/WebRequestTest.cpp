/*
 * Drives WebRequest against a loopback HTTP server and checks what a caller can read once IsDone
 * turns true. The fixture starts the server before each test; a test then builds a request with
 * Create, adds headers, body or time limit before Send, and waits in WaitDone before it reads any
 * result. The last tests need no server: they cover a port that refuses connections and requests
 * that are already finished when Send returns.
 */
#include "engine/web/WebRequest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/RefusingPort.h"

using engine::WebRequest;
using namespace std::chrono_literals;

namespace {

// Polls as a routine would, with a generous bound so a broken build cannot hang the suite.
bool WaitDone(const engine::WebRequestPtr& req) {
    auto until = std::chrono::steady_clock::now() + 30s;
    while (!req->IsDone() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    // Asks again instead of returning true, so running out of the 30 s bound comes back as false
    // and the caller's ASSERT_TRUE stops the test.
    return req->IsDone();
}

// A loopback server on a random port, stopped when the test ends.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("plum", "text/plain");
        });
        // Joins content type, authorization and body with bars, so one string comparison checks
        // all three as the server received them.
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string auth = req.get_header_value("Authorization");
            res.set_header("X-Seen-Auth", auth);
            res.set_content(req.get_header_value("Content-Type") + "|" + auth + "|" + req.body, "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Sleeps past the client's limit, but lets the server stop promptly.
            auto until = std::chrono::steady_clock::now() + 5s;
            while (!stopping_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        // One request per connection, so stopping never waits on an idle keep-alive.
        server_.set_keep_alive_max_count(1);
        // Binding is kept apart from listening so that port_ is known before the thread starts,
        // and Url is right from then on.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Requests and the stop in TearDown both count on a running server, so the test body must
        // not begin before the listen loop is up.
        auto until = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(server_.is_running());
    }
    void TearDown() override {
        // The order matters: the flag lets a /slow handler leave its loop within about 10 ms, stop
        // ends the listen loop, and join then returns quickly. Without the flag the join could
        // wait out the handler's full 5 s. The joinable check covers a SetUp that failed before
        // the thread was made.
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Server server_;
    std::thread thread_;
    // Atomic because the test thread writes it while a server worker thread reads it in the /slow
    // handler.
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

TEST_F(WebRequestTest, GetReturnsStatusAndBody) {
    auto req = WebRequest::Create(Url("/hello"))->Send();
    ASSERT_TRUE(WaitDone(req));
    EXPECT_EQ(req->GetResult(), WebRequest::Result::Success);
    EXPECT_EQ(req->StatusCode(), 200);
    EXPECT_EQ(req->Text(), "plum");
    EXPECT_TRUE(req->Error().empty());
    EXPECT_EQ(req->Progress(), 1.0f);
}

TEST_F(WebRequestTest, PostSendsBodyHeadersAndContentType) {
    // The method is given in lower case, yet the request must still reach the route registered for
    // POST. No content type is set either, so the application/json in the expected echo is what a
    // body gets by default.
    auto req = WebRequest::Create(Url("/echo"), "post");
    req->SetHeader("Authorization", "Bearer t0ken");
    req->SetBody("{\"buildNumber\":7}");
    req->SetTimeout(5);
    req->Send();
    ASSERT_TRUE(WaitDone(req));
    EXPECT_EQ(req->StatusCode(), 200);
    EXPECT_EQ(req->Text(), "application/json|Bearer t0ken|{\"buildNumber\":7}");
}

TEST_F(WebRequestTest, ErrorStatusIsAProtocolErrorWithItsBody) {
    auto req = WebRequest::Create(Url("/missing"))->Send();
    ASSERT_TRUE(WaitDone(req));
    // A 404 is a completed exchange, so status and body stay readable and only the protocol error
    // is set.
    EXPECT_TRUE(req->IsProtocolError());
    EXPECT_FALSE(req->IsConnectionError());
    EXPECT_EQ(req->StatusCode(), 404);
    EXPECT_EQ(req->Text(), "not here");
    EXPECT_FALSE(req->Error().empty());
}

TEST_F(WebRequestTest, SlowAnswerPastTheLimitTimesOut) {
    auto req = WebRequest::Create(Url("/slow"));
    // The /slow handler can hold its answer for 5 s, so this limit runs out first.
    req->SetTimeout(1);
    req->Send();
    ASSERT_TRUE(WaitDone(req));
    EXPECT_TRUE(req->IsTimeout());
    // A timeout counts as a connection error too, so code that treats the two differently has to
    // ask IsTimeout as well.
    EXPECT_TRUE(req->IsConnectionError());
    EXPECT_TRUE(req->Text().empty());
}

TEST_F(WebRequestTest, AbortEndsATransferInFlight) {
    auto req = WebRequest::Create(Url("/slow"))->Send();
    // Gives the transfer time to get under way, so that Abort meets a running request.
    std::this_thread::sleep_for(50ms);
    req->Abort();
    ASSERT_TRUE(WaitDone(req));
    EXPECT_TRUE(req->IsConnectionError());
    EXPECT_FALSE(req->IsTimeout());
}

TEST_F(WebRequestTest, RedirectToAnotherSchemeIsNotFollowed) {
    auto req = WebRequest::Create(Url("/moved"))->Send();
    ASSERT_TRUE(WaitDone(req));
    EXPECT_TRUE(req->IsConnectionError());
    // The redirect points at a local file; this text would appear in the body if the file had been
    // read.
    EXPECT_EQ(req->Text().find("root:"), std::string::npos);
}

TEST_F(WebRequestTest, ManyRequestsAtOnceAllComplete) {
    std::vector<engine::WebRequestPtr> reqs;
    // Indexes 0, 3, 6 and 9 ask for /missing and the other eight for /hello, so an answer handed
    // to the wrong request is likely to show up as a wrong status.
    for (int i = 0; i < 12; ++i) reqs.push_back(WebRequest::Create(Url(i % 3 ? "/hello" : "/missing"))->Send());
    for (size_t i = 0; i < reqs.size(); ++i) {
        ASSERT_TRUE(WaitDone(reqs[i]));
        EXPECT_EQ(reqs[i]->StatusCode(), i % 3 ? 200 : 404);
    }
}

// A bound socket that never listens: the kernel refuses every connection to it.
TEST(WebRequestConnection, RefusedConnectionIsAConnectionError) {
    // Must live for the whole test, since it holds the port that the request is refused on.
    const pd::test::RefusingPort dead;
    ASSERT_NE(dead.Port(), 0);
    auto req = WebRequest::Create(dead.Url())->Send();
    ASSERT_TRUE(WaitDone(req));
    EXPECT_TRUE(req->IsConnectionError());
    EXPECT_FALSE(req->IsTimeout());
    // No HTTP answer arrived, so the status keeps the value 0.
    EXPECT_EQ(req->StatusCode(), 0);
}

TEST(WebRequestRefusal, BadRequestsFailAtOnce) {
    struct Case {
        const char* name;
        std::string url, method, headerName, headerValue;
    };
    const Case cases[] = {
        {"file scheme", "file:///etc/passwd", "GET", "", ""},
        {"ftp scheme", "ftp://127.0.0.1/x", "GET", "", ""},
        {"no scheme", "127.0.0.1/hello", "GET", "", ""},
        {"other method", "http://127.0.0.1/", "DELETE", "", ""},
        {"header injection", "http://127.0.0.1/", "GET", "Authorization", "Bearer x\r\nX-Evil: 1"},
        {"bad header name", "http://127.0.0.1/", "GET", "Bad Name", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto req = WebRequest::Create(c.url, c.method);
        // An empty header name in the table means the row sets no header.
        if (!c.headerName.empty()) req->SetHeader(c.headerName, c.headerValue);
        req->Send();
        // Done inside Send, before any thread could have run it.
        EXPECT_TRUE(req->IsDone());
        EXPECT_TRUE(req->IsConnectionError());
        EXPECT_FALSE(req->Error().empty());
        // The rejected header value carries a credential, and the error text must not quote it.
        EXPECT_EQ(req->Error().find("Bearer"), std::string::npos);
    }
}

TEST(WebRequestRefusal, SendTwiceSendsOnce) {
    auto req = WebRequest::Create("file:///x");
    auto a = req->Send();
    auto b = req->Send();
    // A second Send hands back the same request. The file scheme is refused, so this holds for a
    // request that never reached the network, and IsSent is true for it as well.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(req->IsSent());
}

}  // namespace
