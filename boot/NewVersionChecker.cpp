/*
 * Runs one build check at a time as a routine: StartCheckingNewVersion starts Check, which posts
 * the application id, waits for the answer and compares two build numbers. Only a comparison that
 * could be made sets isNewVersionChecked, which blocks later checks; a failed request or an
 * unusable answer leaves it clear, so another call asks again. A newer store build leads to
 * InviteToUpdate, which pushes the view at most once per object.
 */
#include "boot/NewVersionChecker.h"

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "boot/GameConfig.h"
#include "services/BuildInfo.h"
#include "services/GameApplication.h"
#include "services/Logger.h"
#include "services/Utils.h"
#include "ui/UIManager.h"
#include "ui/UpdateView.h"

namespace {

// Whole decimal text only: "121" yes, "12a", "" or " 1" no.
std::optional<long long> WholeNumber(const std::string& text) {
    // At most 18 characters means at most 18 digits, which fit a long long, so the sum below
    // cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // One leading minus is passed over here and applied at the end, so "-5" gives -5; a lone
        // "-" reaches the digit test and fails.
        if (c == '-' && i == 0 && text.size() > 1) continue;
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return text[0] == '-' ? -n : n;
}

// An answer as a log line of bounded length.
std::string Shortened(const std::string& text) {
    constexpr size_t kMax = 200;
    return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

}  // namespace

void NewVersionChecker::StartCheckingNewVersion() {
    if (IsChecking() || isNewVersionChecked) return;
    checkingRoutine = StartRoutine(Check());
}

engine::Routine NewVersionChecker::Check() {
    const Orvex::GameApplication* app = Orvex::GameApplication::Instance();
    if (!app) {
        Orvex::Logger::Error("no services to ask", TAG);
        checkingRoutine.reset();
        co_return;
    }
    // A copy in the routine's own frame, so the build number can still be read after the wait for
    // the request.
    const Orvex::GameInfo info = app->GetGameInfo();
    const std::string address = Orvex::Utils::DecodeBase64(info.apiURL) + std::string(UPDATER_API);
    const nlohmann::json body{{"bundleId", app->RequestApplicationId()}, {"platform", "android"}};
    engine::WebRequestPtr req = Orvex::Utils::GetRequest(address, "POST", app->ServicesToken(),
                                                         Orvex::Utils::GetBodyRawFromSerializeClass(body),
                                                         kRequestTimeoutSeconds);
    co_await req->Send();

    if (req->IsConnectionError() || req->IsProtocolError()) {
        Orvex::Logger::Error("Error: " + req->Error(), "[Orvex]");
    } else if (req->StatusCode() == 200) {
        std::string error;
        const auto answer = Orvex::SDK::ResponseData::FromJson(req->Text(), &error);
        if (!answer) {
            Orvex::Logger::Error("the build check's answer: " + error, TAG);
        } else {
            Orvex::Logger::Info("Response data: " + Shortened(req->Text()) + " vs data: " + Shortened(answer->message),
                                TAG);
            const auto store = WholeNumber(answer->message);
            const auto running = WholeNumber(info.buildNumber);
            // "122" on the store against a running "121" sets hasNewBuildVersion; an equal or
            // older store build does not. An empty message gets no error entry.
            if (!answer->message.empty() && store && running) {
                isNewVersionChecked = true;
                hasNewBuildVersion = *store > *running;
            } else if (!answer->message.empty()) {
                Orvex::Logger::Error("the build numbers \"" + answer->message + "\" and \"" + info.buildNumber +
                                         "\" cannot be compared",
                                     TAG);
            }
        }
    }
    req.reset();
    checkingRoutine.reset();
    if (hasNewBuildVersion) InviteToUpdate();
}

void NewVersionChecker::InviteToUpdate() {
    if (pushedUpdateView_) return;
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    // Set only once a UI manager is there, so HasPushedUpdateView does not report an invitation
    // that was never pushed.
    pushedUpdateView_ = true;
    ui->PushView(UpdateView::kPath, UILayer::OVERLAY);
}
