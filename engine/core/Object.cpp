#include "engine/core/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> gNextId{1};
}

Object::Object() : slot_(std::make_shared<ObjectSlot>()), id_(gNextId++) { slot_->object = this; }

Object::~Object() { slot_->object = nullptr; }

}  // namespace engine
