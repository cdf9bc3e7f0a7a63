// Field descriptions: each component or asset type lists its fields once, in a static
//   static void Describe(engine::Fields& f) { f.Field("mass", &Rigidbody::mass_); }
// and that one list serves loading from content files, saving, copying and checking.
// Plain records (list entries of a catalogue) describe themselves with FieldBuilder<Record>.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Curve.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/core/Types.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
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
    static void Read(const Json& j, bool& v, ReadContext&) {
        // Strict on purpose of form: 0, 1 and "true" are rejected, not converted.
        if (!j.is_boolean())
            throw FieldError("expected true or false, got " + JsonTypeName(j));
        v = j.get<bool>();
    }
    static Json Write(const bool& v, WriteContext&) { return v; }
};

// Covers the integer types; bool counts as integral in C++, so it is excluded here and keeps its
// own codec.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> : PlainCopy<V> {
    static void Read(const Json& j, V& v, ReadContext&) {
        if (j.is_number_integer()) {
            // A number written with a fraction part is accepted if it is whole: 3.0 reads as 3,
            // while 2.5 truncates to 2, compares unequal and is refused.
            v = j.get<V>();
        } else if (j.is_number_float() &&
                   j.get<double>() == static_cast<double>(static_cast<long long>(j.get<double>()))) {
            v = static_cast<V>(j.get<double>());
        } else {
            throw FieldError("expected a whole number, got " + JsonTypeName(j));
        }
    }
    static Json Write(const V& v, WriteContext&) { return v; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> : PlainCopy<V> {
    static void Read(const Json& j, V& v, ReadContext&) {
        // Whole numbers are accepted too, so content may say 1 instead of 1.0.
        if (!j.is_number())
            throw FieldError("expected a number, got " + JsonTypeName(j));
        v = j.get<V>();
    }
    static Json Write(const V& v, WriteContext&) { return v; }
};

template <>
struct FieldCodec<std::string> : PlainCopy<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext&) {
        if (!j.is_string())
            throw FieldError("expected a string, got " + JsonTypeName(j));
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
};

// EnumNames has no general definition, so for an enum without a specialisation this is simply
// false and the codec falls back to numbers instead of failing to compile.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

// Enums are read from their number or, if they have a name table, from a name. Writing prefers the
// name.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCopy<E> {
    static void Read(const Json& j, E& v, ReadContext&) {
        using U = std::underlying_type_t<E>;
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<U>());
            return;
        }
        if constexpr (NamedEnum<E>) {
            if (j.is_string()) {
                const auto& names = EnumNames<E>::names;
                for (std::size_t i = 0; i < names.size(); ++i) {
                    if (names[i] == j.get<std::string>()) {
                        // The position in the table becomes the value, so a table with a gap or a
                        // different order would map names to the wrong enumerators.
                        v = static_cast<E>(i);
                        return;
                    }
                }
                // The list of valid names is put together only once the lookup has failed, to show
                // the content author the choices.
                std::string all;
                for (auto n : names)
                    all += (all.empty() ? "" : ", ") + std::string(n);
                throw FieldError("unknown value \"" + j.get<std::string>() + "\" (one of: " + all + ")");
            }
        }
        throw FieldError("expected an enumeration value, got " + JsonTypeName(j));
    }
    static Json Write(const E& v, WriteContext&) {
        if constexpr (NamedEnum<E>) {
            auto i = static_cast<std::size_t>(v);
            // A value beyond the table, including a negative one, which turns into a huge index,
            // is written as its number below; Read accepts that form as well.
            if (i < EnumNames<E>::names.size())
                return std::string(EnumNames<E>::names[i]);
        }
        return static_cast<std::underlying_type_t<E>>(v);
    }
};

void ReadFloats(const Json& j, float* out, std::size_t n, const char* what);

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> : PlainCopy<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    // The components of a glm vector lie next to each other, so the address of the first serves as
    // an array of N floats.
    static void Read(const Json& j, V& v, ReadContext&) { ReadFloats(j, &v[0], N, "a vector"); }
    static Json Write(const V& v, WriteContext&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i)
            a.push_back(v[i]);
        return a;
    }
};

template <>
struct FieldCodec<Quat> : PlainCopy<Quat> {
    // [x, y, z] Euler degrees, or {"quat": [x, y, z, w]}.
    static void Read(const Json& j, Quat& v, ReadContext&);
    static Json Write(const Quat& v, WriteContext&);
};

template <>
struct FieldCodec<Color> : PlainCopy<Color> {
    // [r, g, b], [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
    static void Read(const Json& j, Color& v, ReadContext&);
    static Json Write(const Color& v, WriteContext&);
};

template <>
struct FieldCodec<LayerMask> : PlainCopy<LayerMask> {
    // A bit mask number, or a list of layer numbers.
    static void Read(const Json& j, LayerMask& v, ReadContext&);
    static Json Write(const LayerMask& v, WriteContext&) { return v.value; }
};

template <>
struct FieldCodec<AnimationCurve> : PlainCopy<AnimationCurve> {
    // A list of keys [time, value] or [time, value, inTangent, outTangent].
    static void Read(const Json& j, AnimationCurve& v, ReadContext&);
    static Json Write(const AnimationCurve& v, WriteContext&);
};

// References do not use PlainCopy, because a copied hierarchy must refer to its own members.
// Reading has two routes: paths inside the file are queued as fixups, since the object may not be
// built yet, and template or asset paths are resolved at once. Both use Set to get from a
// GameObject to the T on it.
template <class T>
struct FieldCodec<Ref<T>> {
    // null, {"object": "Path/In/File", "index": n}, {"template": "path"} or {"asset": "path"}.
    static void Read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        // Cleared first, so null needs no further work and a reference into the file stays empty
        // until its fixup runs.
        v.reset();
        if (j.is_null())
            return;
        if (!j.is_object())
            throw FieldError("expected a reference object, got " + JsonTypeName(j));
        // Without an index the first matching component is meant; Write leaves the key out in that
        // case.
        int index = 0;
        if (j.contains("index")) {
            if (!j["index"].is_number_integer())
                throw FieldError("reference index must be a whole number");
            index = j["index"].get<int>();
        }
        // "object" is checked first, so it wins if a "template" or "asset" key is present too.
        if (j.contains("object")) {
            if (!j["object"].is_string())
                throw FieldError("reference object path must be a string");
            std::string path = j["object"].get<std::string>();
            // Copied because ctx.where changes as reading moves on, and the fixup needs the place
            // of this value for its message.
            std::string where = ctx.where;
            ReadContext* c = &ctx;
            Ref<T>* target = &v;
            // The fixup writes through the address of v, so the field being read must not move or
            // be destroyed before the fixups run.
            ctx.fixups.push_back([c, target, path, where, index] {
                GameObject* o = c->findObject ? c->findObject(path) : nullptr;
                if (!o)
                    throw FieldError(where + ": no object '" + path + "' in this file");
                Set(*target, o, index, where, path);
            });
            return;
        }
        for (const char* kind : {"template", "asset"}) {
            if (!j.contains(kind))
                continue;
            if (!j[kind].is_string())
                throw FieldError(std::string("reference ") + kind + " path must be a string");
            std::string path = j[kind].get<std::string>();
            Object* o = ResolveContentReference(kind, path);
            if (!o)
                throw FieldError(std::string("no ") + kind + " '" + path + "'");
            // When the path leads to a GameObject, the index selects a component on it. Anything
            // else has to be a T itself, and the index plays no part.
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                Set(v, go, index, ctx.where, path);
            } else if (T* t = dynamic_cast<T*>(o)) {
                // The reference holds both the T pointer and the Object that owns it; Write and
                // Copy work from the owner.
                v = Ref<T>(t, o);
            } else {
                throw FieldError(std::string(kind) + " '" + path + "' is not of the referenced type");
            }
            return;
        }
        throw FieldError("a reference needs \"object\", \"template\" or \"asset\"");
    }
    static Json Write(const Ref<T>& v, WriteContext& ctx) {
        Object* o = v.owner();
        if (!o)
            return nullptr;
        // The owner is a GameObject, a Component or something else such as an asset. In the last
        // case go stays null and only ContentReferenceOf can describe it.
        GameObject* go = dynamic_cast<GameObject*>(o);
        int index = 0;
        if (auto* c = dynamic_cast<Component*>(o)) {
            go = c->gameObject();
            if constexpr (!std::is_same_v<T, GameObject> && !std::is_same_v<T, Transform>) {
                // Counts the components before c that also match T. If two of them do, the index
                // is 2, which is what NthComponent needs to find c again.
                for (const auto& other : go->components()) {
                    if (other.get() == c)
                        break;
                    if (dynamic_cast<T*>(other.get()))
                        ++index;
                }
            }
        }
        Json out;
        // A path inside the file comes first, so objects saved together refer to each other and
        // not to a template.
        std::string path = go && ctx.pathOf ? ctx.pathOf(go) : std::string();
        if (!path.empty()) {
            out = Json{{"object", path}};
        } else {
            out = ContentReferenceOf(go ? static_cast<const Object*>(go) : o);
            if (out.is_null())
                return nullptr;  // a live object outside the file: not storable
        }
        if (index)
            out["index"] = index;
        return out;
    }
    static void Copy(const Ref<T>& src, Ref<T>& dst, CopyContext& ctx) {
        Object* o = src.owner();
        // Three cases: an empty reference, an owner outside the map, which keeps its target, and
        // an owner inside it, which is replaced by its copy.
        Object* mapped = o ? ctx.Remap(o) : nullptr;
        if (mapped == o) {
            dst = src;
        } else {
            // The map stores plain Object pointers, so the T pointer has to be found again on the
            // copy.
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
        if (!j.is_array())
            throw FieldError("expected a list, got " + JsonTypeName(j));
        // Clearing before resizing gives every element a fresh default, so keys missing from a
        // record entry do not keep values from the old list.
        v.clear();
        // Sized once before any element is read, because references inside the elements queue
        // fixups that hold their addresses; growing the list while reading would move them.
        v.resize(j.size());
        std::string outer = ctx.where;
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Built from outer each time, so the index replaces the previous one: "field
            // 'items'[0]", then "field 'items'[1]".
            ctx.where = outer + "[" + std::to_string(i) + "]";
            try {
                FieldCodec<V>::Read(j[i], v[i], ctx);
            } catch (const FieldError& e) {
                ctx.where = outer;
                // Each level puts its own position in front, so a nested failure reads like "[2]:
                // field 'mass': expected a number, got a string".
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        ctx.where = outer;
    }
    static Json Write(const std::vector<V>& v, WriteContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(FieldCodec<V>::Write(e, ctx));
        return a;
    }
    static void Copy(const std::vector<V>& src, std::vector<V>& dst, CopyContext& ctx) {
        dst.resize(src.size());
        // Goes through the element codec instead of copying the whole list, so references inside
        // the elements are remapped.
        for (std::size_t i = 0; i < src.size(); ++i)
            FieldCodec<V>::Copy(src[i], dst[i], ctx);
    }
};

// ---- builders ----

template <class Root>
struct FieldEntry {
    // One described field with its member type hidden behind functions, which lets fields of
    // different types share one list per Root.
    std::string name;
    std::function<void(Root&, const Json&, ReadContext&)> read;
    std::function<Json(const Root&, WriteContext&)> write;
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
        // The member pointer is captured by value and the casts down to C are unchecked, so these
        // entries may only be applied to objects that really are a C.
        entries.push_back(FieldEntry<Root>{std::move(name),
                                           [member](Root& r, const Json& j, ReadContext& ctx) {
                                               Codec::Read(j, static_cast<C&>(r).*member, ctx);
                                           },
                                           [member](const Root& r, WriteContext& ctx) {
                                               return Codec::Write(static_cast<const C&>(r).*member, ctx);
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
        // A getter may return a const reference; decay turns const std::string& into std::string,
        // which has a codec and can be held in a local.
        static_assert(std::is_base_of_v<Root, C> || std::is_same_v<Root, C>);
        using V = std::decay_t<G>;
        using Codec = FieldCodec<V>;
        // Reading goes into a local first, so a bad value throws before the setter is called.
        // Copying also uses the setter, so its side effects happen on the destination.
        entries.push_back(FieldEntry<Root>{std::move(name),
                                           [set](Root& r, const Json& j, ReadContext& ctx) {
                                               V v{};
                                               Codec::Read(j, v, ctx);
                                               (static_cast<C&>(r).*set)(v);
                                           },
                                           [get](const Root& r, WriteContext& ctx) {
                                               return Codec::Write((static_cast<const C&>(r).*get)(), ctx);
                                           },
                                           [get, set](const Root& s, Root& d, CopyContext&) {
                                               (static_cast<C&>(d).*set)((static_cast<const C&>(s).*get)());
                                           }});
        return *this;
    }
    // Lets callers leave out the template arguments. The overload above cannot deduce M, so it is
    // named explicitly here along with the rest.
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
    if (!j.is_object())
        throw FieldError("expected an object of fields, got " + JsonTypeName(j));
    std::string outer = ctx.where;
    // Driven by the keys of j, so a field that is not mentioned keeps its current value. The JSON
    // library keeps object keys sorted, so fields are read in that order and not in the order they
    // were described; setters must not rely on one another.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool skip = false;
        for (auto r : reserved)
            skip = skip || r == key;
        if (skip)
            continue;
        const FieldEntry<Root>* e = nullptr;
        // The search runs to the end, so if a name is listed twice the later entry is used.
        for (const auto& f : entries) {
            if (f.name == key)
                e = &f;
        }
        if (!e)
            throw FieldError("field '" + key + "': unknown field");
        // With outer "object 'A'" this gives "object 'A', field 'mass'". It replaces the previous
        // field's text because it starts from outer again.
        ctx.where = outer + (outer.empty() ? "" : ", ") + "field '" + key + "'";
        try {
            e->read(obj, it.value(), ctx);
        } catch (const FieldError& err) {
            ctx.where = outer;
            throw FieldError("field '" + key + "': " + err.what());
        }
    }
    ctx.where = outer;
}

// Plain records with a static Describe(FieldBuilder<Record>&).
template <Describable S>
struct FieldCodec<S> {
    // The description is built on the first use of each record type and then shared by reads,
    // writes and copies.
    static const FieldBuilder<S>& Builder() {
        static const FieldBuilder<S> b = [] {
            FieldBuilder<S> x;
            S::Describe(x);
            return x;
        }();
        return b;
    }
    static void Read(const Json& j, S& v, ReadContext& ctx) { ReadFields(Builder().entries, v, j, ctx); }
    static Json Write(const S& v, WriteContext& ctx) {
        Json o = Json::object();
        // Every described field is written, including those that still have their default value.
        for (const auto& e : Builder().entries)
            o[e.name] = e.write(v, ctx);
        return o;
    }
    static void Copy(const S& src, S& dst, CopyContext& ctx) {
        // Field by field through the codecs, so members that are not described are not copied.
        for (const auto& e : Builder().entries)
            e.copy(src, dst, ctx);
    }
};

}  // namespace engine
