// Materials and textures: what a renderer draws with. A material holds named colour, float and texture
// properties ("_BaseColor", "_BaseMap", ...); renderers share a material asset or own a copy of it.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A texture asset by path: its size and where its pixels come from (an image under content/, or a
// plain fill colour). The renderer loads the pixels; the game only passes textures around.
class Texture : public DataAsset {
    BRIM_TYPE(Texture)
  public:
    int width = 1;
    int height = 1;
    std::string image;  // content-relative image file, empty for a plain colour
    Color color{1, 1, 1, 1};
    bool repeat = true;  // wrap mode: repeat, otherwise clamp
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
