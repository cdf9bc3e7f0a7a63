// Material and texture properties.
// Properties are added by name when first set.
#include "engine/fx/Material.h"

namespace engine {

// Describes the texture and material fields and implements the named property lists behind
// materials. Colours, floats and textures are kept in separate lists, so one name may exist in
// several at once. Setters overwrite an existing entry or append a new one, the Find methods
// report a missing name, and Material's getters turn that into a default value.
void Texture::Describe(Fields& f) {
    f.Field("width", &Texture::width)
        .Field("height", &Texture::height)
        .Field("image", &Texture::image)
        .Field("color", &Texture::color)
        .Field("repeat", &Texture::repeat)
        .Field("shapes", &Texture::shapes)
        .Field("border", &Texture::border);
}

void TextureShape::Describe(FieldBuilder<TextureShape>& f) {
    f.Field("shape", &TextureShape::shape)
        .Field("center", &TextureShape::center)
        .Field("from", &TextureShape::from)
        .Field("to", &TextureShape::to)
        .Field("radius", &TextureShape::radius)
        .Field("width", &TextureShape::width)
        .Field("points", &TextureShape::points)
        .Field("startAngle", &TextureShape::startAngle)
        .Field("endAngle", &TextureShape::endAngle)
        .Field("grow", &TextureShape::grow)
        .Field("outline", &TextureShape::outline)
        .Field("feather", &TextureShape::feather)
        .Field("color", &TextureShape::color)
        .Field("color2", &TextureShape::color2)
        .Field("gradientFrom", &TextureShape::gradientFrom)
        .Field("gradientTo", &TextureShape::gradientTo)
        .Field("erase", &TextureShape::erase);
}

void MaterialColor::Describe(FieldBuilder<MaterialColor>& f) {
    f.Field("name", &MaterialColor::name).Field("value", &MaterialColor::value);
}
void MaterialFloat::Describe(FieldBuilder<MaterialFloat>& f) {
    f.Field("name", &MaterialFloat::name).Field("value", &MaterialFloat::value);
}
void MaterialTexture::Describe(FieldBuilder<MaterialTexture>& f) {
    f.Field("name", &MaterialTexture::name).Field("texture", &MaterialTexture::texture);
}

namespace {
// Linear search for an exact name, giving the first match or null. The pointer refers into the
// vector, so it must not be kept across a later push_back.
template <class E>
auto* FindIn(std::vector<E>& list, std::string_view name) {
    for (auto& e : list) {
        if (e.name == name)
            return &e;
    }
    // The cast is needed because every return must deduce the same pointer type for auto*.
    return static_cast<E*>(nullptr);
}
template <class E>
const E* FindIn(const std::vector<E>& list, std::string_view name) {
    for (const auto& e : list) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}
}  // namespace

bool MaterialProperties::HasColor(std::string_view name) const {
    return FindIn(colors, name) != nullptr;
}
bool MaterialProperties::HasFloat(std::string_view name) const {
    return FindIn(floats, name) != nullptr;
}
bool MaterialProperties::HasTexture(std::string_view name) const {
    return FindIn(textures, name) != nullptr;
}

// Overwriting in place keeps names unique within the list: setting "tint" twice leaves one entry
// holding the second colour.
void MaterialProperties::SetColor(std::string_view name, const Color& c) {
    if (auto* e = FindIn(colors, name)) {
        e->value = c;
    } else {
        colors.push_back({std::string(name), c});
    }
}

void MaterialProperties::SetFloat(std::string_view name, float v) {
    if (auto* e = FindIn(floats, name)) {
        e->value = v;
    } else {
        floats.push_back({std::string(name), v});
    }
}

// A null texture does not remove the entry: the name stays in the list and HasTexture still
// answers true for it.
void MaterialProperties::SetTexture(std::string_view name, Texture* t) {
    if (auto* e = FindIn(textures, name)) {
        e->texture = Ref<Texture>(t);
    } else {
        textures.push_back({std::string(name), Ref<Texture>(t)});
    }
}

// The optional tells a missing name apart from any stored colour, which GetColor cannot do once it
// has applied its default.
std::optional<Color> MaterialProperties::FindColor(std::string_view name) const {
    const auto* e = FindIn(colors, name);
    return e ? std::optional<Color>(e->value) : std::nullopt;
}

std::optional<float> MaterialProperties::FindFloat(std::string_view name) const {
    const auto* e = FindIn(floats, name);
    return e ? std::optional<float>(e->value) : std::nullopt;
}

// Null can mean either that the name is missing or that its entry holds no texture; HasTexture
// separates the two.
Texture* MaterialProperties::FindTexture(std::string_view name) const {
    const auto* e = FindIn(textures, name);
    return e ? e->texture.get() : nullptr;
}

void MaterialProperties::Clear() {
    colors.clear();
    floats.clear();
    textures.clear();
}

bool Material::HasProperty(std::string_view name) const {
    return HasColor(name) || HasFloat(name) || HasTexture(name);
}

// A missing colour reads as white.
Color Material::GetColor(std::string_view name) const {
    return FindColor(name).value_or(Color::White());
}

// A missing float reads as 0, the same as a stored 0; use HasFloat where the difference matters.
float Material::GetFloat(std::string_view name) const {
    return FindFloat(name).value_or(0.0f);
}

// The caller owns the copy. Its lists are independent, so setting a colour on it leaves the source
// unchanged, while texture entries still refer to the same textures. The suffix builds up: cloning
// "Lava (Instance)" gives "Lava (Instance) (Instance)".
std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>();
    m->SetName(name() + " (Instance)");
    m->shader = shader;
    // Assigning through the base class copies just the property lists, leaving the name and shader
    // set above as they are.
    static_cast<MaterialProperties&>(*m) = static_cast<const MaterialProperties&>(*this);
    return m;
}

// Without the casts, &Material::colors would have the type of a pointer to a MaterialProperties
// member.
void Material::Describe(Fields& f) {
    // The property lists live in the MaterialProperties base; name them as members of Material.
    f.Field("shader", &Material::shader)
        .Field("colors", static_cast<std::vector<MaterialColor> Material::*>(&Material::colors))
        .Field("floats", static_cast<std::vector<MaterialFloat> Material::*>(&Material::floats))
        .Field("textures", static_cast<std::vector<MaterialTexture> Material::*>(&Material::textures));
}

}  // namespace engine
