// Texture uploads. Pixels come from, in this order: pixels made in code, the image file, the shapes,
// the plain fill colour. A texture that fails to load is logged once and shows its fill colour.
#include "engine/render/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/mesh/GltfImport.h"
#include "engine/render/MeshCache.h"
#include "engine/render/TextureRaster.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>

namespace engine::render {

namespace {

// Decodes images and keeps one GL texture per Texture asset, keyed by the asset's address. Get
// compares the stored slot and version and has Make choose the pixels and upload them again when
// either is out of date; Sweep drops entries whose asset is gone. GL takes the first row as the
// bottom one, so decoded files, which start at the top, are flipped here by swapping rows from
// both ends (the middle row of an odd height stays). Construction, destruction and the calls that
// upload or delete textures need a current GL context.
void FlipRows(std::vector<std::uint8_t>& rgba, int width, int height) {
    std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

}  // namespace

bool LoadImageFile(const std::string& resourcePath, std::vector<std::uint8_t>& rgba, int& width, int& height,
                   std::string& error) {
    auto file = Resources::Resolve(resourcePath);
    if (!file) {
        error = "the path leaves content/ or is malformed";
        return false;
    }
    std::string ext = file->extension().string();
    if (ext == ".gltf" || ext == ".glb") {
        if (!ImportGltfBaseColorImage(*file, rgba, width, height, error))
            return false;
    } else {
        int channels = 0;
        // Asking for 4 channels makes the output RGBA whatever the file stores; `channels` only
        // receives the file's own count.
        stbi_uc* data = stbi_load(file->string().c_str(), &width, &height, &channels, 4);
        if (!data) {
            const char* reason = stbi_failure_reason();
            error = reason ? reason : "unreadable image";
            return false;
        }
        rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        stbi_image_free(data);
    }
    FlipRows(rgba, width, height);
    return true;
}

// Leaves the new texture bound on the active unit, so a caller that had another one bound there
// must bind it again.
GLuint TextureCache::Upload(const std::uint8_t* rgba, int width, int height, bool repeat, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps && width > 1 && height > 1) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minification filter expects mipmaps; without this a texture that has none
        // would be incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return id;
}

TextureCache::TextureCache() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = Upload(white, 1, 1, true, false);
    std::vector<std::uint8_t> spot;
    SoftSpot(64, spot);
    // Clamped rather than repeated, so filtering at the border does not pull in texels from the
    // opposite side.
    spot_ = Upload(spot.data(), 64, 64, false, true);
}

TextureCache::~TextureCache() {
    for (auto& [t, g] : entries_)
        glDeleteTextures(1, &g.id);
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &spot_);
}

void TextureCache::Make(const Texture& t, GpuTexture& g) {
    std::vector<std::uint8_t> rgba;
    int w = std::max(1, t.width), h = std::max(1, t.height);
    std::string error;
    // Pixels whose size does not match width * height * 4 are passed over and the next source is
    // tried. An image that loads replaces w and h with its own size; shapes use the same
    // at-least-1 size as here.
    if (!t.pixels.empty() &&
        t.pixels.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        rgba = t.pixels;
    } else if (!t.image.empty() && LoadImageFile(t.image, rgba, w, h, error)) {
        // loaded
    } else if (t.image.empty() && !t.shapes.empty()) {
        RasterizeShapes(t, rgba);
    } else {
        if (!t.image.empty())
            Log::Warningf("Texture '{}': image '{}' could not be loaded ({}); showing its colour", t.path(),
                          t.image, error);
        Texture plain;
        plain.color = t.color;
        RasterizeShapes(plain, rgba);
        // Any pixel of the plain raster is the fill colour, so uploading the first is enough. This
        // also overrides a size that a failed load may have written.
        w = h = 1;
    }
    if (g.id)
        glDeleteTextures(1, &g.id);
    g.id = Upload(rgba.data(), w, h, t.repeat, true);
    g.width = w;
    g.height = h;
    // Stored after a failed load too, so the image is not tried and logged again on each Get, only
    // once the version changes.
    g.version = t.version;
}

const GpuTexture& TextureCache::Get(const Texture& t) {
    auto [it, fresh] = entries_.try_emplace(&t);
    GpuTexture& g = it->second;
    // The key is only an address, which a new Texture may reuse after an old one is destroyed; the
    // slot check covers that case, the version check covers edits. The returned reference survives
    // later inserts, but not a Sweep that erases its entry.
    if (fresh || !Alive(g.alive) || g.version != t.version) {
        g.alive = t.Slot();
        Make(t, g);
    }
    return g;
}

Texture* TextureCache::Sprite(const std::string& path) {
    if (path.empty())
        return nullptr;
    auto it = sprites_.find(path);
    if (it != sprites_.end())
        return it->second.get();
    auto* t = Resources::Load<Texture>(path);
    if (!t)
        Log::Warningf("UI sprite '{}' is not a texture asset; drawing its image in plain colour", path);
    // A null result is stored as well, so a bad path is loaded and warned about once.
    sprites_.emplace(path, Ref<Texture>(t));
    return t;
}

void TextureCache::Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!Alive(it->second.alive)) {
            // The GL name lives in the entry, so it has to be deleted before the erase.
            glDeleteTextures(1, &it->second.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
