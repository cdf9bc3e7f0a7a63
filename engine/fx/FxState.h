// Internal: the per-runtime effects model (particle systems, animators and trails advanced after each
// frame, the render settings), made on first use so that each new Runtime starts clean.
#pragma once

#include "engine/fx/RenderSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Runtime;
class ParticleSystem;
class Animator;
class TrailRenderer;

struct FxState {
    Runtime* runtime = nullptr;
    std::vector<ParticleSystem*> particleSystems;  // null entries are compacted after each step
    std::vector<Animator*> animators;
    std::vector<TrailRenderer*> trails;
    FogSettings fog;
    EnvironmentSettings environment;

    static std::shared_ptr<FxState> For(Runtime& rt);
    static std::shared_ptr<FxState> Current();
    void Step();

    template <class T>
    static void Add(std::vector<T*>& list, T* item) {
        for (T* t : list) {
            if (t == item)
                return;
        }
        list.push_back(item);
    }
    template <class T>
    static void Remove(std::vector<T*>& list, T* item) {
        for (T*& t : list) {
            if (t == item)
                t = nullptr;
        }
    }
};

}  // namespace engine
