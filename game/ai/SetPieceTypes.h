// Registers the scripted traffic set pieces (fuel truck, trucks, trains, crossings, crossroad, police
// props) with the type registry.
#pragma once

namespace Wrenfold::Brimstack::Objects {
void RegisterSetPieceTypes();
}
