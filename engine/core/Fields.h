// Field descriptions: each component or asset type lists its fields once, in a static
//   static void Describe(engine::Fields& f) { f.Field("mass", &Rigidbody::mass_); }
// and that one list serves loading from content files, saving, copying and checking.
// Plain records (list entries of a catalogue) describe themselves with FieldBuilder<Record>.
// Only the JSON type's declaration is seen here: values are read and written through the small
// non-template helpers below (Fields.cpp), so a Describe does not compile the JSON library.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Curve.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/core/Types.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

using Json = nlohmann::json;

// A bad value in a content file; the loader adds file, object, component and field to the message.
class FieldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// State handed down through one read. Deferred references keep a pointer to this object, so it
// must stay at the same address until the fixups have run. An unset findObject makes every such
// lookup fail as "no object".
struct ReadContext {
    std::string file;
    // Finds an object of the file being read by its path (set by the loader).
    std::function<GameObject*(std::string_view path)> findObject;
    // Work that needs every object of the file to exist (object references); run after building.
    std::vector<std::function<void()>> fixups;
    // Where the value being read sits, for messages ("object 'A/B', component 'C', field 'f'").
    std::string where;
};

// pathOf may be left unset; references are then written only in their template or asset form.
struct WriteContext {
    // Path of an object inside the file being written; empty when it is not in the file.
    std::function<std::string(const GameObject*)> pathOf;
};

// The map has to be filled before any reference is copied, because a lookup that misses is taken
// to mean "outside the copied hierarchy".
struct CopyContext {
    // Originals to copies, for objects and components inside the copied hierarchy.
    std::unordered_map<const Object*, Object*> map;
    // Objects without an entry come back unchanged, so references to the outside keep pointing at
    // the original.
    Object* Remap(Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
};

// Names of an enum's values, in order from 0; specialise for enums that content names by text.
template <class E>
struct EnumNames;

// Resolution of template and asset references (in Resources.cpp).
Object* ResolveContentReference(std::string_view kind, std::string_view path);
// The {"template": ...} or {"asset": ...} form of an object outside the file, or null.
Json ContentReferenceOf(const Object* o);
// The nth component of type T on an object, for component references.
template <class T>
T* NthComponent(GameObject& o, int index) {
    // An object is itself and has one Transform, so the index is ignored for these two types.
    if constexpr (std::is_same_v<T, GameObject>) {
        return &o;
    } else if constexpr (std::is_same_v<T, Transform>) {
        return &o.transform();
    } else {
        int n = 0;
        for (const auto& c : o.components()) {
            // The cast also matches classes derived from T, and index counts those matches only:
            // with components [Transform, A, B, A], index 1 for type A is the last one.
            // FieldCodec<Ref<T>>::Write counts the same way, and the two must stay in step or
            // saved references would load as a different component.
            if (auto* t = dynamic_cast<T*>(c.get())) {
                if (n++ == index)
                    return t;
            }
        }
        // Too few matches, or a negative index, ends here; callers must handle null.
        return nullptr;
    }
}

std::string JsonTypeName(const Json& j);

// ---- JSON helpers the codecs use (Fields.cpp); each read throws FieldError on a value of the wrong kind.

bool ReadBool(const Json& j);
// A whole number given as an integer or as a float without a fraction, within min..max.
std::int64_t ReadWholeSigned(const Json& j, std::int64_t min, std::int64_t max);
std::uint64_t ReadWholeUnsigned(const Json& j, std::uint64_t max);
float ReadFloat(const Json& j);
double ReadDouble(const Json& j);
std::string ReadString(const Json& j);
// An enumeration value: a whole number within min..max, or one of names (when given).
std::int64_t ReadEnumValue(const Json& j, const std::string_view* names, std::size_t count, std::int64_t min,
                           std::int64_t max);
void ReadFloats(const Json& j, float* out, std::size_t n, const char* what);
// The items of a list (the list's size; "expected a list" otherwise) and one item.
std::size_t ReadListSize(const Json& j);
const Json& ListItem(const Json& j, std::size_t i);
// Every key of an object with its value, in the JSON object's (sorted) order ("expected an object of fields"
// otherwise).
void ForEachMember(const Json& j, const std::function<void(const std::string& key, const Json& value)>& fn);

// A reference value: nothing (null), an object of the file by path, or a template or asset, resolved.
struct ReferenceValue {
    enum class Kind { None, Object, Content } kind = Kind::None;
    std::string path;
    int index = 0;
    const char* contentKind = "";  // "template" or "asset"
    Object* resolved = nullptr;    // the template's or asset's object
};
ReferenceValue ReadReference(const Json& j);

void WriteNull(Json& out);
void WriteBool(Json& out, bool v);
void WriteSigned(Json& out, std::int64_t v);
void WriteUnsigned(Json& out, std::uint64_t v);
void WriteDouble(Json& out, double v);
void WriteString(Json& out, std::string_view v);
void WriteFloats(Json& out, const float* v, std::size_t n);
// out becomes an empty list; AppendItem adds a null item and returns it.
void MakeList(Json& out);
Json& AppendItem(Json& list);
// out becomes an empty object; Member returns (adding) its value under key.
void MakeObject(Json& out);
Json& Member(Json& object, const std::string& key);
// A reference to go's (or, without one, o's) place: {"object": path} when the file holds it, else its
// template or asset form, with "index" when not 0; null when it cannot be stored.
void WriteReference(Json& out, const GameObject* go, const Object* o, int index, WriteContext& ctx);

template <class V>
void WriteWhole(Json& out, V v) {
    if constexpr (std::is_signed_v<V>)
        WriteSigned(out, static_cast<std::int64_t>(v));
    else
        WriteUnsigned(out, static_cast<std::uint64_t>(v));
}

// ---- codecs: Read, Write and Copy for each field kind ----

template <class V, class = void>
struct FieldCodec;

// Base for codecs whose values hold no object references: assignment is enough and the context
// goes unused.
template <class V>
struct PlainCopy {
    static void Copy(const V& src, V& dst, CopyContext&) { dst = src; }
};

template <>
struct FieldCodec<bool> : PlainCopy<bool> {
    static void Read(const Json& j, bool& v, ReadContext&) { v = ReadBool(j); }
    static void Write(const bool& v, Json& out, WriteContext&) { WriteBool(out, v); }
};

// A whole number given as an integer or as a float without a fraction; out of V's range it is an
// error (checked before converting: a conversion out of range would wrap or be undefined).
template <class V>
V ReadWholeNumber(const Json& j) {
    using Limits = std::numeric_limits<V>;
    if constexpr (std::is_unsigned_v<V>)
        return static_cast<V>(ReadWholeUnsigned(j, static_cast<std::uint64_t>(Limits::max())));
    else
        return static_cast<V>(ReadWholeSigned(j, static_cast<std::int64_t>(Limits::min()),
                                              static_cast<std::int64_t>(Limits::max())));
}

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> : PlainCopy<V> {
    static void Read(const Json& j, V& v, ReadContext&) { v = ReadWholeNumber<V>(j); }
    static void Write(const V& v, Json& out, WriteContext&) { WriteWhole(out, v); }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> : PlainCopy<V> {
    static void Read(const Json& j, V& v, ReadContext&) {
        if constexpr (std::is_same_v<V, float>)
            v = ReadFloat(j);
        else
            v = static_cast<V>(ReadDouble(j));
    }
    static void Write(const V& v, Json& out, WriteContext&) { WriteDouble(out, static_cast<double>(v)); }
};

template <>
struct FieldCodec<std::string> : PlainCopy<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext&) { v = ReadString(j); }
    static void Write(const std::string& v, Json& out, WriteContext&) { WriteString(out, v); }
};

// EnumNames has no general definition, so for an enum without a specialisation this is simply
// false and the codec falls back to numbers instead of failing to compile.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCopy<E> {
    static void Read(const Json& j, E& v, ReadContext&) {
        using U = std::underlying_type_t<E>;
        using Limits = std::numeric_limits<U>;
        const std::string_view* names = nullptr;
        std::size_t count = 0;
        if constexpr (NamedEnum<E>) {
            names = EnumNames<E>::names.data();
            count = EnumNames<E>::names.size();
        }
        v = static_cast<E>(ReadEnumValue(j, names, count, static_cast<std::int64_t>(Limits::min()),
                                         static_cast<std::int64_t>(Limits::max())));
    }
    static void Write(const E& v, Json& out, WriteContext&) {
        if constexpr (NamedEnum<E>) {
            auto i = static_cast<std::size_t>(v);
            if (i < EnumNames<E>::names.size()) {
                WriteString(out, EnumNames<E>::names[i]);
                return;
            }
        }
        WriteWhole(out, static_cast<std::underlying_type_t<E>>(v));
    }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> : PlainCopy<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static void Read(const Json& j, V& v, ReadContext&) { ReadFloats(j, &v[0], N, "a vector"); }
    static void Write(const V& v, Json& out, WriteContext&) { WriteFloats(out, &v[0], N); }
};

template <>
struct FieldCodec<Quat> : PlainCopy<Quat> {
    // [x, y, z] Euler degrees, or {"quat": [x, y, z, w]}.
    static void Read(const Json& j, Quat& v, ReadContext&);
    static void Write(const Quat& v, Json& out, WriteContext&);
};

template <>
struct FieldCodec<Color> : PlainCopy<Color> {
    // [r, g, b], [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
    static void Read(const Json& j, Color& v, ReadContext&);
    static void Write(const Color& v, Json& out, WriteContext&);
};

template <>
struct FieldCodec<LayerMask> : PlainCopy<LayerMask> {
    // A bit mask number, or a list of layer numbers.
    static void Read(const Json& j, LayerMask& v, ReadContext&);
    static void Write(const LayerMask& v, Json& out, WriteContext&) { WriteWhole(out, v.value); }
};

template <>
struct FieldCodec<AnimationCurve> : PlainCopy<AnimationCurve> {
    // A list of keys [time, value] or [time, value, inTangent, outTangent].
    static void Read(const Json& j, AnimationCurve& v, ReadContext&);
    static void Write(const AnimationCurve& v, Json& out, WriteContext&);
};

template <class T>
struct FieldCodec<Ref<T>> {
    // null, {"object": "Path/In/File", "index": n}, {"template": "path"} or {"asset": "path"}.
    static void Read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        v.reset();
        ReferenceValue r = ReadReference(j);
        if (r.kind == ReferenceValue::Kind::None)
            return;
        int index = r.index;
        if (r.kind == ReferenceValue::Kind::Object) {
            std::string path = std::move(r.path);
            std::string where = ctx.where;
            ReadContext* c = &ctx;
            Ref<T>* target = &v;
            ctx.fixups.push_back([c, target, path, where, index] {
                GameObject* o = c->findObject ? c->findObject(path) : nullptr;
                if (!o)
                    throw FieldError(where + ": no object '" + path + "' in this file");
                Set(*target, o, index, where, path);
            });
            return;
        }
        Object* o = r.resolved;
        if (auto* go = dynamic_cast<GameObject*>(o)) {
            Set(v, go, index, ctx.where, r.path);
        } else if (T* t = dynamic_cast<T*>(o)) {
            v = Ref<T>(t, o);
        } else {
            throw FieldError(std::string(r.contentKind) + " '" + r.path + "' is not of the referenced type");
        }
    }
    static void Write(const Ref<T>& v, Json& out, WriteContext& ctx) {
        Object* o = v.owner();
        if (!o) {
            WriteNull(out);
            return;
        }
        GameObject* go = dynamic_cast<GameObject*>(o);
        int index = 0;
        if (auto* c = dynamic_cast<Component*>(o)) {
            go = c->gameObject();
            if constexpr (!std::is_same_v<T, GameObject> && !std::is_same_v<T, Transform>) {
                for (const auto& other : go->components()) {
                    if (other.get() == c)
                        break;
                    if (dynamic_cast<T*>(other.get()))
                        ++index;
                }
            }
        }
        WriteReference(out, go, o, index, ctx);
    }
    static void Copy(const Ref<T>& src, Ref<T>& dst, CopyContext& ctx) {
        Object* o = src.owner();
        Object* mapped = o ? ctx.Remap(o) : nullptr;
        if (mapped == o) {
            dst = src;
        } else {
            dst = Ref<T>(dynamic_cast<T*>(mapped), mapped);
        }
    }

  private:
    static void Set(Ref<T>& v, GameObject* o, int index, const std::string& where, const std::string& path) {
        // Decided at compile time: a GameObject cannot provide an asset, so such a reference is an
        // error whatever the object holds.
        if constexpr (std::is_base_of_v<Asset, T>) {
            throw FieldError(where + ": '" + path + "' is an object, not an asset");
        } else {
            T* t = NthComponent<T>(*o, index);
            if (!t)
                throw FieldError(where + ": object '" + path + "' has no component of the referenced type");
            // T may be an interface that does not derive from Object. The owner is then found by
            // casting across from the interface to the Object part of the same component.
            if constexpr (std::is_base_of_v<Object, T>) {
                v = Ref<T>(t);
            } else {
                v = Ref<T>(t, dynamic_cast<Object*>(t));
            }
        }
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void Read(const Json& j, std::vector<V>& v, ReadContext& ctx) {
        std::size_t n = ReadListSize(j);
        v.clear();
        v.resize(n);
        std::string outer = ctx.where;
        for (std::size_t i = 0; i < n; ++i) {
            ctx.where = outer + "[" + std::to_string(i) + "]";
            try {
                FieldCodec<V>::Read(ListItem(j, i), v[i], ctx);
            } catch (const FieldError& e) {
                ctx.where = outer;
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        ctx.where = outer;
    }
    static void Write(const std::vector<V>& v, Json& out, WriteContext& ctx) {
        MakeList(out);
        for (const auto& e : v)
            FieldCodec<V>::Write(e, AppendItem(out), ctx);
    }
    static void Copy(const std::vector<V>& src, std::vector<V>& dst, CopyContext& ctx) {
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i)
            FieldCodec<V>::Copy(src[i], dst[i], ctx);
    }
};

// ---- builders ----

template <class Root>
struct FieldEntry {
    std::string name;
    std::function<void(Root&, const Json&, ReadContext&)> read;
    std::function<void(const Root&, Json&, WriteContext&)> write;
    std::function<void(const Root&, Root&, CopyContext&)> copy;
};

template <class Root>
class FieldBuilder {
  public:
    // A data member of Root or of a class derived from it.
    template <class M, class C>
    FieldBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<Root, C> || std::is_same_v<Root, C>);
        using Codec = FieldCodec<M>;
        entries.push_back(FieldEntry<Root>{std::move(name),
                                           [member](Root& r, const Json& j, ReadContext& ctx) {
                                               Codec::Read(j, static_cast<C&>(r).*member, ctx);
                                           },
                                           [member](const Root& r, Json& out, WriteContext& ctx) {
                                               Codec::Write(static_cast<const C&>(r).*member, out, ctx);
                                           },
                                           [member](const Root& s, Root& d, CopyContext& ctx) {
                                               Codec::Copy(static_cast<const C&>(s).*member,
                                                           static_cast<C&>(d).*member, ctx);
                                           }});
        return *this;
    }
    // A value read and written through a getter and a setter (for values that must act when set).
    template <class M, class C, class G, class S>
    FieldBuilder& Property(std::string name, G (C::*get)() const, void (C::*set)(S)) {
        static_assert(std::is_base_of_v<Root, C> || std::is_same_v<Root, C>);
        using V = std::decay_t<G>;
        using Codec = FieldCodec<V>;
        entries.push_back(FieldEntry<Root>{std::move(name),
                                           [set](Root& r, const Json& j, ReadContext& ctx) {
                                               V v{};
                                               Codec::Read(j, v, ctx);
                                               (static_cast<C&>(r).*set)(v);
                                           },
                                           [get](const Root& r, Json& out, WriteContext& ctx) {
                                               Codec::Write((static_cast<const C&>(r).*get)(), out, ctx);
                                           },
                                           [get, set](const Root& s, Root& d, CopyContext&) {
                                               (static_cast<C&>(d).*set)((static_cast<const C&>(s).*get)());
                                           }});
        return *this;
    }
    template <class C, class G, class S>
    FieldBuilder& Property(std::string name, G (C::*get)() const, void (C::*set)(S)) {
        return Property<std::decay_t<G>, C, G, S>(std::move(name), get, set);
    }

    // Returns null for an unknown name. The pointer leads into the entries list, so adding another
    // field may invalidate it.
    const FieldEntry<Root>* Find(std::string_view name) const {
        for (const auto& e : entries) {
            if (e.name == name)
                return &e;
        }
        return nullptr;
    }

    std::vector<FieldEntry<Root>> entries;
};

// True for types whose static Describe accepts a FieldBuilder of that same type; this is what
// selects the record codec further down.
template <class T>
concept Describable = requires(FieldBuilder<T>& b) {
    T::Describe(b);
};

// Reads every key of j as a field (keys in `reserved` are skipped); unknown keys are an error.
template <class Root>
void ReadFields(const std::vector<FieldEntry<Root>>& entries, Root& obj, const Json& j, ReadContext& ctx,
                std::initializer_list<std::string_view> reserved = {}) {
    std::string outer = ctx.where;
    ForEachMember(j, [&](const std::string& key, const Json& value) {
        bool skip = false;
        for (auto r : reserved)
            skip = skip || r == key;
        if (skip)
            return;
        const FieldEntry<Root>* e = nullptr;
        for (const auto& f : entries) {
            if (f.name == key)
                e = &f;
        }
        if (!e)
            throw FieldError("field '" + key + "': unknown field");
        ctx.where = outer + (outer.empty() ? "" : ", ") + "field '" + key + "'";
        try {
            e->read(obj, value, ctx);
        } catch (const FieldError& err) {
            ctx.where = outer;
            throw FieldError("field '" + key + "': " + err.what());
        }
    });
    ctx.where = outer;
}

// Plain records with a static Describe(FieldBuilder<Record>&).
template <Describable S>
struct FieldCodec<S> {
    static const FieldBuilder<S>& Builder() {
        static const FieldBuilder<S> b = [] {
            FieldBuilder<S> x;
            S::Describe(x);
            return x;
        }();
        return b;
    }
    static void Read(const Json& j, S& v, ReadContext& ctx) { ReadFields(Builder().entries, v, j, ctx); }
    static void Write(const S& v, Json& out, WriteContext& ctx) {
        MakeObject(out);
        for (const auto& e : Builder().entries)
            e.write(v, Member(out, e.name), ctx);
    }
    static void Copy(const S& src, S& dst, CopyContext& ctx) {
        for (const auto& e : Builder().entries)
            e.copy(src, dst, ctx);
    }
};

}  // namespace engine
