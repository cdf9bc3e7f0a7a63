/*
 * Follows a level from the first frame that has a level manager: that frame hooks the events and
 * starts both stats watchers, and from then on each AfterFrame updates them, the state history and
 * the top speed. BeforeFrame gives the built-in driver its turn when there is one. Finished only
 * compares clock times, so it depends on AfterFrame having noted a final state.
 */
#include "app/Session.h"

#include "app/Autopilot.h"
#include "app/RunSummary.h"

#include <algorithm>

namespace brimstack {

using Wrenfold::Brimstack::Manager::LevelManager;

namespace {
// Time left running after the level ended, so the summary shows the sequence that follows.
constexpr double kLinger = 3.0;
}  // namespace

GameSession::GameSession(engine::Runtime& rt, bool autopilot, bool workMenus, unsigned long long seed)
    : rt_(rt) {
    states_.reserve(16);
    if (autopilot)
        autopilot_ = std::make_unique<Autopilot>(rt, workMenus, seed);
}

// Defined here, where Autopilot is a complete type, because unique_ptr needs that to delete it.
GameSession::~GameSession() = default;

void GameSession::BeforeFrame() {
    if (autopilot_)
        autopilot_->BeforeFrame();
}

void GameSession::AfterFrame() {
    LevelManager* lm = LevelManager::Instance();
    if (!lm)
        return;
    if (!subscribed_) {
        subscribed_ = true;
        // The callbacks capture this, so the session must stay at its address while the level
        // manager can still raise them.
        lm->OnRespawn.Subscribe(*lm, [this] { ++respawns_; });
        lm->OnProgressChange.Subscribe(*lm, [this](float p) { progress_ = p; });
        stats_.Watch(*lm);
        setPieces_.Watch();
    }
    stats_.Update();
    setPieces_.Update();
    std::string state = StateName(lm->currentState);
    if (states_.empty() || states_.back() != state)
        states_.push_back(state);
    bool over =
        lm->currentState == LevelManager::State::Lose || lm->currentState == LevelManager::State::Stopped;
    // Only the first final state is timed: noted at 42.0 s, it makes Finished true from 45.0 s.
    if (over && finishedAt_ < 0)
        finishedAt_ = rt_.clock().frameTime;
    // Top speed on the road: once the car is carried (the plane finale) its speed is not its own.
    if (lm->currentState == LevelManager::State::Playing ||
        lm->currentState == LevelManager::State::OutOfFuel)
        topSpeed_ = std::max(topSpeed_, PlayerSpeed());
}

bool GameSession::Finished() const {
    return finishedAt_ >= 0 && rt_.clock().frameTime - finishedAt_ >= kLinger;
}

void GameSession::AddToSummary(nlohmann::json& s) const {
    s["states"] = states_;
    s["progress"] = progress_;
    s["topSpeed"] = topSpeed_;
    s["respawns"] = respawns_;
    s["autopilot"] = reportAutopilot_.value_or(static_cast<bool>(autopilot_));
    stats_.AddToSummary(s);
    setPieces_.AddToSummary(s);
}

}  // namespace brimstack
