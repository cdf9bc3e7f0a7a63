// Registers every UI type by name so content files can hold canvases, rects, images, texts,
// buttons, sliders, text fields, dropdowns, event triggers and the steering wheel.
#pragma once

namespace engine {

void RegisterUiTypes();

}  // namespace engine
