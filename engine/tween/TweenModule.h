// The tween module of a runtime: every live tween (sequences hold their own), advanced once a frame
// in the runtime's tween stage. Tweens made in a frame start moving in the next one.
#pragma once

#include "engine/core/RuntimeModule.h"

#include <memory>
#include <vector>

namespace engine {

class Runtime;
struct ObjectSlot;
namespace tween::detail {
class Node;
}

class TweenModule final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Tween;
    static constexpr const char* kName = "tween";
    static constexpr std::size_t kReservedTweens = 512;

    explicit TweenModule(Runtime& rt);
    ~TweenModule() override;

    void Add(const std::shared_ptr<tween::detail::Node>& node);
    void RunStage();
    // Tweens of either slot (an object and its transform), inside sequences too.
    int Kill(const ObjectSlot* a, const ObjectSlot* b, bool complete);
    int KillAll(bool complete);
    bool HasTweens(const ObjectSlot* a, const ObjectSlot* b) const;
    int Count() const;
    // Tweens added so far (sequences and their parts included).
    std::uint64_t started() const { return started_; }

  private:
    Runtime* runtime_;
    int stageHook_ = 0;
    std::vector<std::shared_ptr<tween::detail::Node>> nodes_;
    std::uint64_t started_ = 0;
};

}  // namespace engine
