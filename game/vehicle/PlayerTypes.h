// Registration of the player car's component types, so content files (car templates) can name them.
#pragma once

namespace Wrenfold::Brimstack {

// Registers PlayerController by name (idempotent).
void RegisterPlayerTypes();

}  // namespace Wrenfold::Brimstack
