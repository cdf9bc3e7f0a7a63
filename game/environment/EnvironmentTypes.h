// Registration of the finale's component and asset types (final ramp, finish particle, score pads,
// the exhaust-confetti table), so level scenes, templates and assets can name them.
#pragma once

namespace Wrenfold::Brimstack::Environment {

void RegisterEnvironmentTypes();

}  // namespace Wrenfold::Brimstack::Environment
