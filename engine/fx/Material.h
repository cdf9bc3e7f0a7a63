// Materials and textures: what a renderer draws with. A material holds named colour, float and texture
// properties ("_BaseColor", "_BaseMap", ...); renderers share a material asset or own a copy of it.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One shape of a texture drawn from text: "circle" (center, radius), "ring" (center, radius, width),
// "rect" (from, to, radius rounds the corners), "line" (from, to, width; round ends), "polygon"
// (points), "path" (an open line through points, width; round joins), "pie" (center, radius, the
// sector from startAngle to endAngle) or "arc" (the ring's band over that sector). Angles are degrees
// counter-clockwise from +x. Coordinates are pixels from the bottom-left corner. Any shape can be grown
// by grow pixels (an outline drawn under a fill), drawn as its outline band only (outline > 0: that
// band's width), softened over feather pixels (a glow) and shaded by a linear gradient from color at
// gradientFrom to color2 at gradientTo. An erasing shape cuts its area out.
struct TextureShape {
    std::string shape = "rect";
    Vec2 center{0.0f};
    Vec2 from{0.0f};
    Vec2 to{0.0f};
    float radius = 0;
    float width = 0;
    std::vector<Vec2> points;
    float startAngle = 0;
    float endAngle = 360;
    float grow = 0;
    float outline = 0;
    float feather = 0;
    Color color{1, 1, 1, 1};
    Color color2{1, 1, 1, 1};
    Vec2 gradientFrom{0.0f};
    Vec2 gradientTo{0.0f};
    bool erase = false;
    static void Describe(FieldBuilder<TextureShape>& f);
};

// A texture asset by path: its size and where its pixels come from (an image under content/, shapes
// drawn over the fill colour, or the plain fill colour). The renderer makes the pixels; the game only
// passes textures around.
class Texture : public DataAsset {
    BRIM_TYPE(Texture)
  public:
    int width = 1;
    int height = 1;
    std::string image;  // content-relative image file (PNG, or a .gltf/.glb's base-colour image)
    Color color{1, 1, 1, 1};
    bool repeat = true;  // wrap mode: repeat, otherwise clamp
    std::vector<TextureShape> shapes;
    // Pixels kept from the left, bottom, right and top edges when a UI image is drawn sliced.
    Vec4 border{0.0f};
    // RGBA8 rows from the bottom, made in code (importers, tests); used before image and shapes.
    std::vector<std::uint8_t> pixels;
    // Bumped when pixels change after the texture was first drawn.
    std::uint64_t version = 0;
    static void Describe(Fields& f);
};

struct MaterialColor {
    std::string name;
    Color value;
    static void Describe(FieldBuilder<MaterialColor>& f);
};
struct MaterialFloat {
    std::string name;
    float value = 0;
    static void Describe(FieldBuilder<MaterialFloat>& f);
};
struct MaterialTexture {
    std::string name;
    Ref<Texture> texture;
    static void Describe(FieldBuilder<MaterialTexture>& f);
};

// Named property values; used by materials and by per-renderer overrides (property blocks).
class MaterialProperties {
  public:
    bool HasColor(std::string_view name) const;
    bool HasFloat(std::string_view name) const;
    bool HasTexture(std::string_view name) const;
    void SetColor(std::string_view name, const Color& c);
    void SetFloat(std::string_view name, float v);
    // A null texture empties the slot (the slot stays).
    void SetTexture(std::string_view name, Texture* t);
    std::optional<Color> FindColor(std::string_view name) const;
    std::optional<float> FindFloat(std::string_view name) const;
    // The slot's texture; null when the slot is empty or absent.
    Texture* FindTexture(std::string_view name) const;
    bool empty() const { return colors.empty() && floats.empty() && textures.empty(); }
    void Clear();

    std::vector<MaterialColor> colors;
    std::vector<MaterialFloat> floats;
    std::vector<MaterialTexture> textures;
};

// Per-renderer overrides that leave the shared material alone.
class MaterialPropertyBlock : public MaterialProperties {};

class Material : public DataAsset, public MaterialProperties {
    BRIM_TYPE(Material)
  public:
    static constexpr std::string_view kBaseColor = "_BaseColor";
    static constexpr std::string_view kBaseMap = "_BaseMap";

    std::string shader = "Lit";

    using MaterialProperties::SetColor;
    bool HasProperty(std::string_view name) const;
    // Missing colours read as white, floats as 0, textures as null.
    Color GetColor(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    Texture* GetTexture(std::string_view name) const { return FindTexture(name); }

    // "_BaseColor" and "_BaseMap".
    Color color() const { return GetColor(kBaseColor); }
    void SetColor(const Color& c) { SetColor(kBaseColor, c); }
    Texture* mainTexture() const { return GetTexture(kBaseMap); }
    void SetMainTexture(Texture* t) { SetTexture(kBaseMap, t); }

    // A copy with the same shader and properties, named "<name> (Instance)", belonging to no file.
    std::unique_ptr<Material> Clone() const;
    static void Describe(Fields& f);
};

}  // namespace engine
