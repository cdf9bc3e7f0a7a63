/*
 * Turns JSON into engine values and back for the field kinds whose file form needs interpreting,
 * and keeps the process-wide table of described types. Readers check the shape of a value first
 * and throw FieldError saying what was expected and what was found; the codecs that called them
 * add field and element names on the way out. Lists of floats share one helper that enforces
 * length and element type. The type table is a single static object guarded by its own mutex. Its
 * entries are not removed, so pointers handed out by lookups stay usable after the lock is
 * released.
 */
#include "engine/core/Fields.h"

#include <fmt/format.h>

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace engine {

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        // Reached by the JSON library's remaining kinds, binary and discarded.
        default:
            return "something else";
    }
}

void ReadFloats(const Json& j, float* out, std::size_t n, const char* what) {
    // The length must match exactly, so callers that accept several lengths pick n before calling.
    if (!j.is_array() || j.size() != n) {
        throw FieldError(fmt::format("expected {} as a list of {} numbers, got {}", what, n,
                                     j.is_array() ? fmt::format("{} values", j.size()) : JsonTypeName(j)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number())
            throw FieldError(fmt::format("expected {}: element {} is {}", what, i, JsonTypeName(j[i])));
        // Elements are stored as they are checked: if element 2 is bad, out[0] and out[1] have
        // already been overwritten when the error is thrown.
        out[i] = j[i].get<float>();
    }
}

void FieldCodec<Quat>::Read(const Json& j, Quat& v, ReadContext&) {
    if (j.is_object() && j.contains("quat")) {
        float q[4];
        ReadFloats(j["quat"], q, 4, "a quaternion");
        // The file order is x, y, z, w but the Quat constructor takes w first, hence q[3] in
        // front. Normalising makes hand-written values such as [0, 0, 1, 1] a unit rotation.
        v = glm::normalize(Quat(q[3], q[0], q[1], q[2]));
        return;
    }
    float e[3];
    ReadFloats(j, e, 3, "Euler angles");
    v = math::Euler(e[0], e[1], e[2]);
}

Json FieldCodec<Quat>::Write(const Quat& v, WriteContext&) {
    // Exact form, so that a written file reads back the same rotation.
    return Json{{"quat", {v.x, v.y, v.z, v.w}}};
}

void FieldCodec<Color>::Read(const Json& j, Color& v, ReadContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        bool ok = false;
        // Seven characters are '#' plus three hex pairs; a keeps its initial 255, so the colour is
        // opaque. A string of any length other than 7 or 9 leaves ok false and is rejected below.
        if (s.size() == 7 && s[0] == '#')
            ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
        if (s.size() == 9 && s[0] == '#')
            ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
        if (!ok)
            throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
        // Maps 0..255 to 0..1: "#FF8000" gives r = 1, g = 128/255, about 0.502, and b = 0.
        v = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        return;
    }
    if (j.is_array() && j.size() == 3) {
        float c[3];
        ReadFloats(j, c, 3, "a colour");
        v = Color(c[0], c[1], c[2], 1.0f);
        return;
    }
    // Lists of other lengths and non-list values also come here, so the message for them asks for
    // 4 numbers.
    float c[4];
    ReadFloats(j, c, 4, "a colour");
    v = Color(c[0], c[1], c[2], c[3]);
}

Json FieldCodec<Color>::Write(const Color& v, WriteContext&) {
    // Floats rather than a hex string, which would round each channel to one of 256 steps.
    return Json::array({v.r, v.g, v.b, v.a});
}

void FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, ReadContext&) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        long long raw = j.get<long long>();
        // Accepts both the signed and the unsigned reading of 32 bits, so -1 and 4294967295 both
        // end up as a mask with every bit set.
        if (raw < -2147483648LL || raw > 0xFFFFFFFFLL)
            throw FieldError("layer mask out of range");
        v.value = static_cast<unsigned>(raw);
        return;
    }
    if (j.is_array()) {
        // Starting from zero makes an empty list mean no layers and drops whatever the mask held
        // before.
        v.value = 0;
        for (const auto& e : j) {
            if (!e.is_number_integer() || e.get<int>() < 0 || e.get<int>() > 31) {
                throw FieldError("a layer list holds layer numbers 0..31");
            }
            // Each layer number sets one bit: [0, 3] gives 1 | 8 = 9. Repeated numbers change
            // nothing.
            v.value |= 1u << e.get<int>();
        }
        return;
    }
    throw FieldError("expected a layer mask (a number or a list of layers), got " + JsonTypeName(j));
}

void FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& v, ReadContext&) {
    if (!j.is_array())
        throw FieldError("expected a curve as a list of keys, got " + JsonTypeName(j));
    // Keys are gathered in a local list, so a bad key leaves the curve in v untouched.
    std::vector<Keyframe> keys;
    for (const auto& k : j) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) {
            throw FieldError("a curve key is [time, value] or [time, value, inTangent, outTangent]");
        }
        float f[4] = {0, 0, 0, 0};
        // Passing the key's own size (2 or 4) means a short key fills only time and value, and its
        // tangents stay 0.
        ReadFloats(k, f, k.size(), "a curve key");
        keys.push_back({f[0], f[1], f[2], f[3]});
    }
    v = AnimationCurve(std::move(keys));
}

Json FieldCodec<AnimationCurve>::Write(const AnimationCurve& v, WriteContext&) {
    Json a = Json::array();
    for (const auto& k : v.keys())
        a.push_back({k.time, k.value, k.inTangent, k.outTangent});
    return a;
}

// ---- registry ----

namespace {
// The types list owns the entries; both maps hold plain pointers into it. Each entry is a separate
// heap object, so its address does not change when the list grows.
struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
// Built on first use, so types can register from static initialisers in other source files
// whatever order those run in.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    // The map is keyed by std::string, so the view has to be copied into one for the lookup.
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

// Returns a snapshot in registration order; types added later do not appear in it.
std::vector<const TypeInfo*> TypeRegistry::All() {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    std::vector<const TypeInfo*> out;
    for (auto& t : r.types)
        out.push_back(t.get());
    return out;
}

std::shared_ptr<Fields> TypeRegistry::NewFields() {
    return std::make_shared<Fields>();
}

const TypeInfo& TypeRegistry::Add(TypeInfo info) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    // Registering a type again is harmless: the first entry is returned and the new info is
    // dropped.
    if (auto it = r.byType.find(info.type); it != r.byType.end())
        return *it->second;
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    TypeInfo* raw = owned.get();
    if (auto it = r.byName.find(raw->name); it != r.byName.end()) {
        std::fprintf(stderr, "[error] two types are registered as '%s'\n", raw->name.c_str());
    }
    // After a name clash the newer type takes over the name, while the older one can still be
    // found by its type and in All().
    r.byName[raw->name] = raw;
    r.byType[raw->type] = raw;
    r.types.push_back(std::move(owned));
    return *raw;
}

}  // namespace engine
