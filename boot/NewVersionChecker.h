// Asks the publisher API for the newest build of the game on the store and compares it with the
// running one; when the store's is newer the update view invites the player, once per run.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"

// The request record of the build check.
struct VersionData {
    std::string bundleId;
    std::string platform;
    VersionData(std::string bundle, std::string platformName)
        : bundleId(std::move(bundle)), platform(std::move(platformName)) {}
};

class NewVersionChecker : public engine::SingletonMonoBehavior<NewVersionChecker> {
public:
    static constexpr std::string_view UPDATER_API = "rc/build";
    static constexpr std::string_view TAG = "[NewVersionChecker]";
    static constexpr int kRequestTimeoutSeconds = 5;

    bool isNewVersionChecked = false;
    engine::RoutineHandle checkingRoutine;
    bool hasNewBuildVersion = false;

    // Starts a check unless one runs or a comparison has been made.
    void StartCheckingNewVersion();
    bool IsChecking() const { return checkingRoutine && !checkingRoutine->done; }
    bool HasNewVersionOnStore() const { return hasNewBuildVersion; }
    void ResetChecker() { hasNewBuildVersion = false; }

    // Whether this run has invited the player to update.
    bool HasPushedUpdateView() const { return pushedUpdateView_; }

private:
    engine::Routine Check();
    void InviteToUpdate();

    bool pushedUpdateView_ = false;
};
