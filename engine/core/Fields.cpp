/*
 * Converts between JSON values and typed fields, and keeps the process-wide table of registered
 * types. Readers check what a value is before converting it and throw FieldError saying what was
 * expected and what was found; writers fill a JSON value handed in by the caller. The codecs for
 * rotations, colours, layer masks and curves build on these helpers and accept several notations
 * for the same value. A reference to content is resolved while it is read, whereas one to an
 * object stays a path. The registry is guarded by one mutex and hands out pointers to entries that
 * stay put once added.
 */
#include "engine/core/Fields.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace engine {

// The articles are part of the text because callers append it straight after "got ".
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
        // Reached by the library's remaining kinds, binary and discarded values.
        default:
            return "something else";
    }
}

// ---- reading ----

bool ReadBool(const Json& j) {
    if (!j.is_boolean())
        throw FieldError("expected true or false, got " + JsonTypeName(j));
    return j.get<bool>();
}

namespace {

// Returns the error instead of throwing it, so that the throw stays visible in the caller and ends
// its branch there.
FieldError OutOfRange(const Json& j, const std::string& min, const std::string& max) {
    return FieldError(j.dump() + " is out of range (" + min + " to " + max + ")");
}

// A float given for a whole number: finite, without a fraction, within [min, maxPlusOne).
double WholeFloat(const Json& j, double min, double maxPlusOne, const std::string& minText,
                  const std::string& maxText) {
    double d = j.get<double>();
    // 3.0 passes as a whole number and 3.5 does not. The finite test is needed because truncating
    // an infinity gives the same infinity, which would pass the second test.
    if (!std::isfinite(d) || d != std::trunc(d))
        throw FieldError("expected a whole number, got " + j.dump());
    // The upper bound is exclusive because the largest 64-bit integers have no exact double. For
    // max = 2^63 - 1 the conversion rounds up to 2^63, so a test with d <= max would let 2^63
    // through, and casting that to a signed 64-bit integer is undefined.
    if (d < min || d >= maxPlusOne)
        throw OutOfRange(j, minText, maxText);
    return d;
}

}  // namespace

// Range checks come before converting: a conversion out of range would wrap or be undefined.
std::int64_t ReadWholeSigned(const Json& j, std::int64_t min, std::int64_t max) {
    const std::string minText = std::to_string(min), maxText = std::to_string(max);
    // Must come before the is_number_integer branch, which is true for unsigned values too: there,
    // a number above 2^63 - 1 would be converted to a negative one before its range was checked.
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        // A negative max is tested first, since its cast to unsigned would give a huge bound that
        // lets nearly everything pass.
        if (max < 0 || u > static_cast<std::uint64_t>(max))
            throw OutOfRange(j, minText, maxText);
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        if (i < min || i > max)
            throw OutOfRange(j, minText, maxText);
        return i;
    }
    if (j.is_number_float()) {
        // Both bounds as doubles: min is a power of two (exact), max + 1 is one too.
        return static_cast<std::int64_t>(
            WholeFloat(j, static_cast<double>(min), static_cast<double>(max) + 1.0, minText, maxText));
    }
    throw FieldError("expected a whole number, got " + JsonTypeName(j));
}

std::uint64_t ReadWholeUnsigned(const Json& j, std::uint64_t max) {
    const std::string minText = "0", maxText = std::to_string(max);
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > max)
            throw OutOfRange(j, minText, maxText);
        return u;
    }
    // Only signed values get this far. They need not be negative: a JSON value built in code from
    // a signed 5 is stored as signed, and is accepted here.
    if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        // The sign is tested before the cast, which would turn -1 into 2^64 - 1.
        if (i < 0 || static_cast<std::uint64_t>(i) > max)
            throw OutOfRange(j, minText, maxText);
        return static_cast<std::uint64_t>(i);
    }
    if (j.is_number_float())
        return static_cast<std::uint64_t>(
            WholeFloat(j, 0.0, static_cast<double>(max) + 1.0, minText, maxText));
    throw FieldError("expected a whole number, got " + JsonTypeName(j));
}

float ReadFloat(const Json& j) {
    if (!j.is_number())
        throw FieldError("expected a number, got " + JsonTypeName(j));
    return j.get<float>();
}

double ReadDouble(const Json& j) {
    if (!j.is_number())
        throw FieldError("expected a number, got " + JsonTypeName(j));
    return j.get<double>();
}

std::string ReadString(const Json& j) {
    if (!j.is_string())
        throw FieldError("expected a string, got " + JsonTypeName(j));
    return j.get<std::string>();
}

// Accepts a number within the range given or one of the names. A name yields its position in the
// list, so names must be ordered by enumerator value starting at 0: with {"Low", "High"}, "High"
// reads as 1. A number is checked against the range alone, not against the count of names, and a
// fractional type such as 1.0 is refused.
std::int64_t ReadEnumValue(const Json& j, const std::string_view* names, std::size_t count, std::int64_t min,
                           std::int64_t max) {
    // An enumeration without negative values goes through the unsigned reader, so a negative
    // number is reported against a lower bound of 0.
    if (j.is_number_integer())
        return min >= 0 ? static_cast<std::int64_t>(ReadWholeUnsigned(j, static_cast<std::uint64_t>(max)))
                        : ReadWholeSigned(j, min, max);
    if (names && j.is_string()) {
        const std::string& text = j.get_ref<const std::string&>();
        for (std::size_t i = 0; i < count; ++i) {
            if (names[i] == text)
                return static_cast<std::int64_t>(i);
        }
        std::string all;
        for (std::size_t i = 0; i < count; ++i)
            all += (all.empty() ? "" : ", ") + std::string(names[i]);
        throw FieldError("unknown value \"" + text + "\" (one of: " + all + ")");
    }
    throw FieldError("expected an enumeration value, got " + JsonTypeName(j));
}

std::size_t ReadListSize(const Json& j) {
    if (!j.is_array())
        throw FieldError("expected a list, got " + JsonTypeName(j));
    return j.size();
}

// Does no checking of its own: the caller must already know that j is a list and that i is below
// the size ReadListSize returned.
const Json& ListItem(const Json& j, std::size_t i) {
    return j[i];
}

void ForEachMember(const Json& j, const std::function<void(const std::string& key, const Json& value)>& fn) {
    if (!j.is_object())
        throw FieldError("expected an object of fields, got " + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        fn(it.key(), it.value());
}

// Null gives a default, empty reference. Otherwise the keys are tried in the order "object",
// "template", "asset" and the first one present decides, with later ones ignored. The optional
// "index" is read before that choice, so it applies to each kind.
ReferenceValue ReadReference(const Json& j) {
    ReferenceValue r;
    if (j.is_null())
        return r;
    if (!j.is_object())
        throw FieldError("expected a reference object, got " + JsonTypeName(j));
    if (j.contains("index")) {
        if (!j["index"].is_number_integer())
            throw FieldError("reference index must be a whole number");
        r.index = j["index"].get<int>();
    }
    if (j.contains("object")) {
        if (!j["object"].is_string())
            throw FieldError("reference object path must be a string");
        // The path is stored without a lookup, so a path that names no object raises no error
        // here.
        r.kind = ReferenceValue::Kind::Object;
        r.path = j["object"].get<std::string>();
        return r;
    }
    for (const char* kind : {"template", "asset"}) {
        if (!j.contains(kind))
            continue;
        if (!j[kind].is_string())
            throw FieldError(std::string("reference ") + kind + " path must be a string");
        r.path = j[kind].get<std::string>();
        // Content is looked up at once, so a wrong path fails while the field is being read and
        // the message can name it.
        r.resolved = ResolveContentReference(kind, r.path);
        if (!r.resolved)
            throw FieldError(std::string("no ") + kind + " '" + r.path + "'");
        r.kind = ReferenceValue::Kind::Content;
        r.contentKind = kind;
        return r;
    }
    throw FieldError("a reference needs \"object\", \"template\" or \"asset\"");
}

// ---- writing ----

void WriteNull(Json& out) {
    out = nullptr;
}
void WriteBool(Json& out, bool v) {
    out = v;
}
void WriteSigned(Json& out, std::int64_t v) {
    out = v;
}
void WriteUnsigned(Json& out, std::uint64_t v) {
    out = v;
}
void WriteDouble(Json& out, double v) {
    out = v;
}
void WriteString(Json& out, std::string_view v) {
    out = std::string(v);
}
void WriteFloats(Json& out, const float* v, std::size_t n) {
    out = Json::array();
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(v[i]);
}
void MakeList(Json& out) {
    out = Json::array();
}
// Adds a null placeholder for the caller to fill. The reference points into the list's own
// storage, so finish with it before appending the next item, which may move the elements.
Json& AppendItem(Json& list) {
    list.push_back(nullptr);
    return list.back();
}
void MakeObject(Json& out) {
    out = Json::object();
}
// A missing key is created with a null value, so asking for a member also adds it.
Json& Member(Json& object, const std::string& key) {
    return object[key];
}

// An object for which the context supplies a path is written as that path; otherwise the content
// reference is tried, for the game object if there is one and else for o. The result stays null
// when neither applies.
void WriteReference(Json& out, const GameObject* go, const Object* o, int index, WriteContext& ctx) {
    std::string path = go && ctx.pathOf ? ctx.pathOf(go) : std::string();
    if (!path.empty()) {
        out = Json{{"object", path}};
    } else {
        out = ContentReferenceOf(go ? static_cast<const Object*>(go) : o);
        if (out.is_null())
            return;  // a live object outside the file: not storable
    }
    // An index of 0 is left out. Adding the key is possible because the null case has returned and
    // the value is an object by now.
    if (index)
        out["index"] = index;
}

// Needs exactly n numbers. The length is checked before the first write, but a bad element is
// noticed only on reaching it, when earlier ones are already in out; callers therefore read into a
// local array and assign their value afterwards.
void ReadFloats(const Json& j, float* out, std::size_t n, const char* what) {
    if (!j.is_array() || j.size() != n) {
        throw FieldError(fmt::format("expected {} as a list of {} numbers, got {}", what, n,
                                     j.is_array() ? fmt::format("{} values", j.size()) : JsonTypeName(j)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number())
            throw FieldError(fmt::format("expected {}: element {} is {}", what, i, JsonTypeName(j[i])));
        out[i] = j[i].get<float>();
    }
}

void FieldCodec<Quat>::Read(const Json& j, Quat& v, ReadContext&) {
    if (j.is_object() && j.contains("quat")) {
        float q[4];
        ReadFloats(j["quat"], q, 4, "a quaternion");
        // The list holds x, y, z, w, as Write puts them, while the constructor takes w first.
        // Normalizing turns rounded or scaled components into a unit rotation.
        v = glm::normalize(Quat(q[3], q[0], q[1], q[2]));
        return;
    }
    float e[3];
    ReadFloats(j, e, 3, "Euler angles");
    v = math::Euler(e[0], e[1], e[2]);
}

void FieldCodec<Quat>::Write(const Quat& v, Json& out, WriteContext&) {
    // Exact form, so that a written file reads back the same rotation.
    out = Json{{"quat", {v.x, v.y, v.z, v.w}}};
}

void FieldCodec<Color>::Read(const Json& j, Color& v, ReadContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts at 255 so that the six-digit form is opaque: "#FF8000" gives 255, 128, 0
        // and 255, stored as 1, about 0.502, 0 and 1.
        unsigned r = 0, g = 0, b = 0, a = 255;
        bool ok = false;
        if (s.size() == 7 && s[0] == '#')
            ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
        if (s.size() == 9 && s[0] == '#')
            ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
        if (!ok)
            throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
        v = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        return;
    }
    if (j.is_array() && j.size() == 3) {
        float c[3];
        ReadFloats(j, c, 3, "a colour");
        v = Color(c[0], c[1], c[2], 1.0f);
        return;
    }
    // Whatever is neither a string nor a list of three ends here, so a wrong kind or length is
    // reported as a missing list of four numbers.
    float c[4];
    ReadFloats(j, c, 4, "a colour");
    v = Color(c[0], c[1], c[2], c[3]);
}

void FieldCodec<Color>::Write(const Color& v, Json& out, WriteContext&) {
    out = Json::array({v.r, v.g, v.b, v.a});
}

void FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, ReadContext&) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        long long raw = j.get<long long>();
        // The range joins those of signed and unsigned 32-bit integers, so a mask with all bits
        // set may be given as -1 or as 4294967295; both convert to the same bits.
        if (raw < -2147483648LL || raw > 0xFFFFFFFFLL)
            throw FieldError("layer mask out of range");
        v.value = static_cast<unsigned>(raw);
        return;
    }
    if (j.is_array()) {
        v.value = 0;
        for (const auto& e : j) {
            if (!e.is_number_integer() || e.get<int>() < 0 || e.get<int>() > 31) {
                throw FieldError("a layer list holds layer numbers 0..31");
            }
            // Each layer number sets its own bit: [0, 3] gives 1 | 8 = 9. Repeating a layer
            // changes nothing, and an empty list leaves the mask at 0.
            v.value |= 1u << e.get<int>();
        }
        return;
    }
    throw FieldError("expected a layer mask (a number or a list of layers), got " + JsonTypeName(j));
}

void FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& v, ReadContext&) {
    if (!j.is_array())
        throw FieldError("expected a curve as a list of keys, got " + JsonTypeName(j));
    std::vector<Keyframe> keys;
    for (const auto& k : j) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) {
            throw FieldError("a curve key is [time, value] or [time, value, inTangent, outTangent]");
        }
        // A two-number key fills only the first half, so its tangents stay 0 and the curve is flat
        // at that key.
        float f[4] = {0, 0, 0, 0};
        ReadFloats(k, f, k.size(), "a curve key");
        keys.push_back({f[0], f[1], f[2], f[3]});
    }
    // Assigned only after each key has been read, so a bad key leaves the old curve in place.
    v = AnimationCurve(std::move(keys));
}

void FieldCodec<AnimationCurve>::Write(const AnimationCurve& v, Json& out, WriteContext&) {
    out = Json::array();
    for (const auto& k : v.keys())
        out.push_back({k.time, k.value, k.inTangent, k.outTangent});
}

// ---- registry ----

namespace {
struct Registry {
    std::mutex mutex;
    // Owned through pointers so that a TypeInfo keeps its address when the vector grows; both maps
    // and the callers of Find, All and Add hold those addresses.
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
Registry& Reg() {
    // Built on first use, so types can be registered from static initializers in other source
    // files whatever order those run in.
    static Registry r;
    return r;
}
}  // namespace

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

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
    // Adding a type again returns the entry already held and discards the new description, so
    // earlier pointers stay valid.
    if (auto it = r.byType.find(info.type); it != r.byType.end())
        return *it->second;
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    TypeInfo* raw = owned.get();
    if (auto it = r.byName.find(raw->name); it != r.byName.end()) {
        std::fprintf(stderr, "[error] two types are registered as '%s'\n", raw->name.c_str());
    }
    // When two types share a name, the later one takes over the lookup by name after the message
    // above; the earlier stays reachable by type and in All.
    r.byName[raw->name] = raw;
    r.byType[raw->type] = raw;
    r.types.push_back(std::move(owned));
    return *raw;
}

}  // namespace engine
