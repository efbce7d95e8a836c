// An HTTP(S) GET or POST run on the web thread, waited on like any other AsyncOperation.
//
//   auto req = engine::WebRequest::Create(url, "POST");
//   req->SetBody(json);
//   req->SetTimeout(5);
//   req->Send();            // then poll req->IsDone() once per frame
//
// Only http and https addresses are fetched (redirects included); anything else fails at once.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/AsyncOperation.h"

namespace engine {

namespace web_detail {
class Worker;
}

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError };

    static constexpr std::string_view kGet = "GET";
    static constexpr std::string_view kPost = "POST";
    // Larger answers are cut off and reported as a connection error.
    static constexpr size_t kMaxResponseBytes = size_t(64) << 20;

    // `method` is "GET" or "POST" (any case); another method makes Send fail at once.
    static std::shared_ptr<WebRequest> Create(std::string url, std::string_view method = kGet);

    // Set-up; ignored once the request is sent.
    void SetHeader(std::string name, std::string value);
    void SetBody(std::string body, std::string contentType = "application/json");
    // Whole-transfer limit in seconds; 0 means none (a stalled transfer still ends after a minute).
    void SetTimeout(int seconds);

    const std::string& Url() const { return url_; }
    const std::string& Method() const { return method_; }
    const std::string& Body() const { return body_; }
    int Timeout() const { return timeoutSeconds_; }
    bool HasHeader(std::string_view name) const;

    // Starts the transfer; only the first call sends. Returns this request, as an operation to wait on.
    std::shared_ptr<WebRequest> Send();
    bool IsSent() const { return sent_; }
    // Ends a transfer in flight; it completes as a connection error.
    void Abort();

    // Results, valid once IsDone().
    Result GetResult() const { return result_; }
    // The last HTTP status received, 0 when no answer came.
    long StatusCode() const { return status_; }
    // No usable answer: refused address, no connection, timed out, aborted, answer too large.
    bool IsConnectionError() const { return result_ == Result::ConnectionError; }
    // The server answered with a status of 400 or more.
    bool IsProtocolError() const { return result_ == Result::ProtocolError; }
    // The time limit ran out (also a connection error).
    bool IsTimeout() const { return timedOut_; }
    const std::string& Text() const { return text_; }
    // What went wrong, for the log; empty on success. Never contains the request headers.
    const std::string& Error() const { return error_; }

private:
    friend class web_detail::Worker;
    struct Caseless {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    explicit WebRequest(std::string url, std::string method);
    void FailNow(std::string error);
    void Finish(Result result, long status, bool timedOut, std::string error);
    void ReportProgress(float p) { SetProgress(p); }

    std::string url_;
    std::string method_;
    std::map<std::string, std::string, Caseless> headers_;
    std::string body_;
    std::string contentType_;
    int timeoutSeconds_ = 0;
    bool sent_ = false;
    std::atomic<bool> aborted_{false};

    // Written by the web thread before Complete().
    Result result_ = Result::InProgress;
    long status_ = 0;
    bool timedOut_ = false;
    std::string text_;
    std::string error_;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace engine
