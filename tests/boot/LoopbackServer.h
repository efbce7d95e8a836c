// A cpp-httplib server on a random loopback port, run on its own thread, for the online paths.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection, so stopping never waits on an idle keep-alive.
        http.set_keep_alive_max_count(1);
    }
    ~LoopbackServer() { Stop(); }

    // Register handlers on `http` first.
    void Start() {
        port_ = http.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { http.listen_after_bind(); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!http.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(http.is_running());
    }
    void Stop() {
        stopping = true;
        if (thread_.joinable()) {
            http.stop();
            thread_.join();
        }
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Holds an answer back until the server stops (or 20 s pass).
    void Stall() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    httplib::Server http;
    std::atomic<bool> stopping{false};

private:
    std::thread thread_;
    int port_ = 0;
};
