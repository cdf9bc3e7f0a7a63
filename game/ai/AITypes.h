// Registers the AI car behaviours with the type registry.
#pragma once

namespace Wrenfold::Brimstack {
void RegisterAITypes();
}
