// Internal: delivers creation, enabling, disabling and destruction to components as object activity,
// enabled flags and scene membership change. Used by GameObject, Transform, Scene and Runtime.
#pragma once

#include "engine/core/GameObject.h"

namespace engine {

class Runtime;

class Lifecycle {
  public:
    // Brings one component's created/enabled state in line with its object and scene.
    static void Refresh(Component& c);
    // Recomputes activeInHierarchy below (and including) o and refreshes every component there.
    static void RefreshActive(GameObject& o);
    // Moves ownership of o and its subtree to another scene (for re-parenting across scenes).
    static void MoveSubtree(GameObject& o, Scene& to);
    // Delivers disable and destroy calls to every component of o's subtree (children first).
    static void Teardown(GameObject& o);
    static void Teardown(Component& c);
    static void MarkDestroying(GameObject& o);
    // Gives every component of o's subtree, active or not, its OnPrepare call: the room its lives will
    // need is taken while a scene loads or a copy is made, not the first time it is enabled in play.
    // Each behaviour not yet created is counted once in rt's behaviours awaiting room.
    static void Prepare(GameObject& o, Runtime& rt);
    // Keeps room in the runtime's call lists for every prepared behaviour not yet created, so that
    // switching them on later allocates nothing.
    static void KeepCallRoom(Runtime& rt);
    // A behaviour created or gone no longer needs the room kept for it.
    static void ForgetRoom(Component& c, Runtime* rt);
};

}  // namespace engine
