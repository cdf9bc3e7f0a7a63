// PNG output through stb_image_write.
#include "engine/render/Screenshot.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace engine::render {

// Writes an RGBA buffer as PNG once it is known to hold at least width * height * 4 bytes, so the
// encoder cannot read past its end; rows are tightly packed.
bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no picture to write";
        return false;
    }
    // Cleared first, so an errno left by an earlier call is not reported as this write's reason.
    errno = 0;
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = errno ? std::strerror(errno) : "the file could not be written";
        return false;
    }
    return true;
}

}  // namespace engine::render
