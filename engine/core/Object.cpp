/*
 * Gives each object a unique id, and clears its slot when it is destroyed.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> gNextId{1};
}

Object::Object() : id_(gNextId++), slot_(std::make_shared<ObjectSlot>()) {
    slot_->object = this;
}

Object::~Object() {
    slot_->object = nullptr;
}

}  // namespace engine
