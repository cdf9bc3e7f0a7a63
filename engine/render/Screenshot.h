// Writing a frame to a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

// RGBA8 rows from the top; false with the reason in `error`.
bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

}  // namespace engine::render
