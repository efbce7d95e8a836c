/*
 * Runs HTTP requests on one background thread over a curl multi handle. Send checks the address,
 * method and headers in the caller's thread, then either fails the request there or queues it with
 * Worker. The thread takes the queue under mutex_, turns entries into Transfers and drives them
 * together. Done maps curl's outcome to a Result, and Finish fills the result fields before
 * calling Complete, so callers must not read them earlier. The web thread reads the set-up fields
 * without a lock, which works because the setters do nothing once sent_ is set.
 */
#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr std::string_view kTag = "[WebRequest]";

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: passing a negative char to tolower is undefined behaviour.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The scheme before "://", lower case; empty when there is none.
std::string SchemeOf(std::string_view url) {
    size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0 || colon > 16) return {};
    return Lower(url.substr(0, colon));
}

bool IsHeaderName(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos))
            return false;
    return true;
}

// A CR or LF would start a new header line, and a NUL would cut the string short when it is passed
// on as a C string. An empty value passes.
bool IsHeaderValue(std::string_view s) {
    for (unsigned char c : s)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

}  // namespace

// Makes "content-type" and "Content-Type" the same map key, so a second SetHeader replaces the
// value and HasHeader finds either spelling.
bool WebRequest::Caseless::operator()(const std::string& a, const std::string& b) const {
    return Lower(a) < Lower(b);
}

// ---- The web thread: one curl multi handle drives every transfer ----

namespace web_detail {

class Worker {
public:
    static Worker& Get() {
        static Worker worker;
        return worker;
    }

    void Enqueue(std::shared_ptr<WebRequest> req) {
        {
            // The thread starts with the first request. Checking and creating it under the lock
            // keeps two callers from both starting one.
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(req));
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        // Wakes the poll so the request need not wait for its timeout. A wakeup sent before the
        // poll begins still makes that poll return at once.
        if (multi_) curl_multi_wakeup(multi_);
    }

    void Wake() {
        if (multi_) curl_multi_wakeup(multi_);
    }

private:
    // State of one running transfer. curl keeps raw pointers to it and to errbuf, so it lives on
    // the heap and its address stays the same when the unique_ptr moves into active_. The
    // shared_ptr keeps the request alive even if the caller drops it.
    struct Transfer {
        std::shared_ptr<WebRequest> req;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        char errbuf[CURL_ERROR_SIZE] = {};
        bool tooLarge = false;
    };

    Worker() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        if (!multi_) log::Error(kTag, "cannot start the web thread (curl_multi_init failed)");
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // Order matters here: stop_ is set first, then the wakeup ends the poll, and the join lets
        // Run complete the active transfers. Only after that may pending_ be used without the lock
        // and the multi handle be freed.
        Wake();
        if (thread_.joinable()) thread_.join();
        // Requests that never started still complete, so nothing waits forever.
        for (auto& req : pending_) req->Finish(WebRequest::Result::ConnectionError, 0, false, "shut down");
        pending_.clear();
        if (multi_) curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // Exactly kMaxResponseBytes (67108864) still fits; one byte more stops the transfer. The
        // flag lets Done report the size instead of curl's generic write error.
        if (t->req->text_.size() + n > WebRequest::kMaxResponseBytes) {
            t->tooLarge = true;
            return 0;  // makes curl stop with a write error
        }
        t->req->text_.append(data, n);
        return n;
    }

    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(user);
        // The factor keeps a full download at 0.99, since the request is not done until Finish
        // runs: 50 of 200 bytes reports 0.2475. With an unknown length dlTotal is 0 and nothing is
        // reported.
        if (dlTotal > 0) t->req->ReportProgress(float(double(dlNow) / double(dlTotal)) * 0.99f);
        // A nonzero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK.
        return t->req->aborted_.load(std::memory_order_relaxed) ? 1 : 0;
    }

    void Start(std::shared_ptr<WebRequest> req) {
        auto t = std::make_unique<Transfer>();
        t->req = std::move(req);
        WebRequest& r = *t->req;
        t->easy = curl_easy_init();
        if (!t->easy || !multi_) {
            r.Finish(WebRequest::Result::ConnectionError, 0, false, "cannot create a transfer");
            if (t->easy) curl_easy_cleanup(t->easy);
            return;
        }
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, r.url_.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Certificates and host names are always checked; no option turns that off.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        // Keeps curl from using signals for timeouts, which do not work well in a process with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Plumdrop");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::OnData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Worker::OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
        // curl calls the progress function only when this is 0, and OnProgress is also where a
        // running transfer sees an abort.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (r.timeoutSeconds_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(r.timeoutSeconds_) * 1000L);
        // Without a time limit a dead connection would hang forever: give up after a minute of silence.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);

        if (r.method_ == WebRequest::kPost) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The explicit size lets the body contain NUL bytes; without it curl would measure the
            // data with strlen.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body_.size()));
            // curl does not copy this buffer. body_ must stay unchanged until the transfer ends,
            // which the sent_ check in SetBody and the reference held by Transfer ensure.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body_.data());
            // A Content-Type set through SetHeader wins over the one given to SetBody, so only one
            // is sent.
            if (!r.HasHeader("Content-Type"))
                t->headers = curl_slist_append(t->headers, ("Content-Type: " + r.contentType_).c_str());
            // A header with nothing after the colon removes it: curl then sends the body without
            // first waiting for a "100 Continue" answer.
            t->headers = curl_slist_append(t->headers, "Expect:");
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        for (const auto& [name, value] : r.headers_)
            t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
        if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            r.Finish(WebRequest::Result::ConnectionError, 0, false, "cannot start the transfer");
            Release(*t);
            return;
        }
        active_.emplace(e, std::move(t));
    }

    void Release(Transfer& t) {
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
        t.easy = nullptr;
        t.headers = nullptr;
    }

    // Completes one transfer and drops it, for normal ends, aborts and shutdown alike. An unknown
    // handle is ignored. Taking the Transfer out of the map first keeps the request alive until
    // the function returns.
    void Done(CURL* easy, CURLcode code) {
        auto it = active_.find(easy);
        if (it == active_.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        active_.erase(it);
        // A handle must leave the multi handle before curl_easy_cleanup, which Release calls at
        // the end.
        curl_multi_remove_handle(multi_, easy);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        WebRequest& r = *t->req;
        if (code == CURLE_OK) {
            // curl reports CURLE_OK for error statuses too, so they are told apart here: 404
            // becomes a ProtocolError with its body still in Text(), while 204 is a Success.
            if (status >= 400)
                r.Finish(WebRequest::Result::ProtocolError, status, false, "HTTP/1.1 " + std::to_string(status));
            else
                r.Finish(WebRequest::Result::Success, status, false, "");
        } else {
            std::string why;
            if (t->tooLarge)
                why = "answer larger than " + std::to_string(WebRequest::kMaxResponseBytes) + " bytes";
            else if (code == CURLE_ABORTED_BY_CALLBACK)
                why = "aborted";
            else
                why = t->errbuf[0] ? t->errbuf : curl_easy_strerror(code);
            // Drops a partly received body, so a connection error leaves no text.
            r.text_.clear();
            // The minute-of-silence limit also ends with CURLE_OPERATION_TIMEDOUT, so IsTimeout
            // can be true without SetTimeout.
            r.Finish(WebRequest::Result::ConnectionError, status, code == CURLE_OPERATION_TIMEDOUT, why);
        }
        Release(*t);
    }

    // Loop of the web thread: start queued requests, finish aborted ones, let curl work, collect
    // finished transfers, then sleep in poll.
    void Run() {
        for (;;) {
            std::vector<std::shared_ptr<WebRequest>> starting;
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
                // Swapping empties the queue quickly, so Enqueue is not held up while the
                // transfers are set up.
                starting.swap(pending_);
            }
            for (auto& req : starting) Start(std::move(req));
            // Aborts are also noticed between progress calls.
            std::vector<CURL*> aborted;
            for (auto& [easy, t] : active_)
                if (t->req->aborted_.load(std::memory_order_relaxed)) aborted.push_back(easy);
            // Done erases from active_, which would break the loop above, so the handles are
            // gathered first. A request aborted before it was started ends here, ahead of the
            // first perform call.
            for (CURL* easy : aborted) Done(easy, CURLE_ABORTED_BY_CALLBACK);
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            // The message is invalid once its handle is removed; both values are read as arguments
            // before Done does that.
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
                if (msg->msg == CURLMSG_DONE) Done(msg->easy_handle, msg->data.result);
            // The timeout bounds a pass when no wakeup comes: 100 ms with transfers active, one
            // second when idle.
            curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 100, nullptr);
        }
        // Shutting down: every transfer still in flight completes as aborted.
        while (!active_.empty()) Done(active_.begin()->first, CURLE_ABORTED_BY_CALLBACK);
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<WebRequest>> pending_;
    bool stop_ = false;
    std::thread thread_;
    CURLM* multi_ = nullptr;
    // Only the web thread touches these.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;
};

}  // namespace web_detail

// ---- The request ----

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string_view method) {
    std::string m(method);
    for (char& c : m) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The constructor is private, so make_shared cannot be used. Send needs the shared_ptr for
    // shared_from_this.
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(m)));
}

void WebRequest::SetHeader(std::string name, std::string value) {
    if (sent_) return;
    headers_[std::move(name)] = std::move(value);
}

void WebRequest::SetBody(std::string body, std::string contentType) {
    if (sent_) return;
    body_ = std::move(body);
    contentType_ = std::move(contentType);
}

void WebRequest::SetTimeout(int seconds) {
    if (sent_) return;
    // A negative limit becomes 0, meaning none.
    timeoutSeconds_ = std::max(0, seconds);
}

bool WebRequest::HasHeader(std::string_view name) const { return headers_.count(std::string(name)) > 0; }

// Must run once per request and set the fields before Complete, after which another thread may
// read them.
void WebRequest::Finish(Result result, long status, bool timedOut, std::string error) {
    result_ = result;
    status_ = status;
    timedOut_ = timedOut;
    error_ = std::move(error);
    Complete();
}

void WebRequest::FailNow(std::string error) {
    log::Warning(kTag, error);
    Finish(Result::ConnectionError, 0, false, std::move(error));
}

// Before Send this only stores the flag, and a later Send still queues the request, which then
// ends as aborted.
void WebRequest::Abort() {
    aborted_.store(true, std::memory_order_relaxed);
    if (sent_) web_detail::Worker::Get().Wake();
}

std::shared_ptr<WebRequest> WebRequest::Send() {
    auto self = shared_from_this();
    if (sent_) return self;
    // Set before the checks, so a refused request is spent too and cannot be corrected and sent
    // again.
    sent_ = true;
    std::string scheme = SchemeOf(url_);
    if (scheme != "http" && scheme != "https") {
        // Only the scheme goes to the log: the rest of an address may carry a key.
        FailNow(scheme.empty() ? "refused an address without http:// or https://"
                               : "refused an address with scheme \"" + scheme + "\": only http and https");
        return self;
    }
    if (method_ != kGet && method_ != kPost) {
        FailNow("refused method \"" + method_ + "\": only GET and POST");
        return self;
    }
    for (const auto& [name, value] : headers_) {
        if (!IsHeaderName(name) || !IsHeaderValue(value)) {
            FailNow("refused a malformed request header");
            return self;
        }
    }
    if (!IsHeaderValue(contentType_)) {
        FailNow("refused a malformed content type");
        return self;
    }
    // Applies when SetBody was never called or was given an empty type. It must come before
    // Enqueue, as the web thread may read the field right after.
    if (contentType_.empty()) contentType_ = "application/octet-stream";
    web_detail::Worker::Get().Enqueue(self);
    return self;
}

}  // namespace engine
