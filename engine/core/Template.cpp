/*
 * Gives each new Template a Scene of its own, created with it.
 */
#include "engine/core/Asset.h"

namespace engine {

Template::Template() : holder_(std::make_unique<Scene>("template", -1)) {}

}  // namespace engine
