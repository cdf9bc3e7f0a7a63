// GPU textures of Texture assets (made from pixels in code, an image file, drawn shapes or the fill
// colour), UI sprites by resource path, and the renderer's built-in textures.
#pragma once

#include "engine/core/Object.h"
#include "engine/fx/Material.h"

#include "engine/render/Gl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::render {

struct GpuTexture {
    GLuint id = 0;
    int width = 1;
    int height = 1;
    std::uint64_t version = 0;
    std::weak_ptr<ObjectSlot> alive;
};

class TextureCache {
  public:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture's GPU copy (made on first use; a texture that cannot be made shows its fill colour).
    const GpuTexture& Get(const Texture& texture);
    // The Texture asset a UI sprite path names; null (warned once per path) when there is none.
    Texture* Sprite(const std::string& path);
    GLuint White() const { return white_; }
    GLuint Spot() const { return spot_; }
    void Sweep();

    // RGBA8 rows from the bottom into a new GL texture.
    static GLuint Upload(const std::uint8_t* rgba, int width, int height, bool repeat, bool mipmaps);

  private:
    void Make(const Texture& texture, GpuTexture& g);
    std::unordered_map<const Texture*, GpuTexture> entries_;
    std::unordered_map<std::string, Ref<Texture>> sprites_;
    GLuint white_ = 0;
    GLuint spot_ = 0;
};

// Decodes an image file (PNG, JPEG...) or a glTF model's base-colour picture into RGBA8 rows from the
// bottom; false with the reason in `error`.
bool LoadImageFile(const std::string& resourcePath, std::vector<std::uint8_t>& rgba, int& width, int& height,
                   std::string& error);

}  // namespace engine::render
