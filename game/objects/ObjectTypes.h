// Registration of the road objects' component types (pickups, boosts, ramps, mud), so level scenes and
// templates can name them.
#pragma once

namespace Wrenfold::Brimstack::Objects {

void RegisterObjectTypes();

}  // namespace Wrenfold::Brimstack::Objects
