/*
 * Turns JSON documents into scenes, templates and data assets, writes live objects back to JSON,
 * and copies hierarchies. Reading goes through Builder, which makes one object per step from a
 * stack of pending entries; Reader spreads those steps over several calls, while ReadTemplate runs
 * them in one go. Work that needs the finished hierarchy is queued as fixups and runs after the
 * last object is built, and MarkActive then settles which objects are active. While objects are
 * built the scene's building_ count is raised, so added components wait; activating them is left
 * to the caller. Failures while reading leave as ContentError with the file name in front.
 */
#include "engine/core/SceneFile.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Runtime.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>
#include <unordered_set>

namespace engine {

namespace {

// The keys an object entry may have. BuildOne rejects others, so a misspelt key fails the load
// instead of being ignored.
const std::unordered_set<std::string> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "template"};

std::string ObjectWhere(const std::string& path) {
    return "object '" + path + "'";
}

// Puts the key in front of a codec's error. BuildOne or ReadComponent then adds the place, which
// gives messages of the form "object 'A/B': layer: ...".
template <class V>
V ReadValue(const Json& j, const char* key, ReadContext& ctx) {
    V v{};
    try {
        FieldCodec<V>::Read(j, v, ctx);
    } catch (const FieldError& e) {
        throw FieldError(std::string(key) + ": " + e.what());
    }
    return v;
}

}  // namespace

// Activity below inactive parents, for objects built outside the lifecycle.
void SceneFile::MarkActive(GameObject& o, bool parentActive) {
    // An object counts as active only if it and all its ancestors are. With A on, B off and C on
    // in a chain, A ends active while B and C do not, though C keeps its own activeSelf_.
    o.activeInHierarchy_ = parentActive && o.activeSelf_;
    for (Transform* c : o.transform().children())
        MarkActive(*c->gameObject(), o.activeInHierarchy_);
}

struct SceneFile::Builder {
    // An object entry still to build, with where it goes.
    struct Entry {
        // Points into the parsed document, which must therefore outlive the builder.
        const Json* json;
        Transform* parent;
        std::string parentPath;
        int depth;
    };

    Scene& scene;
    ReadContext ctx;
    // Entries to build, the next on top: an object's children go on it in reverse, so objects are made
    // in file order (each before its children, a subtree before its next sibling).
    std::vector<Entry> pending;

    GameObject* BuildNext() {
        // Moved out and popped before building, because BuildOne pushes the children onto the same
        // vector and may reallocate it.
        Entry e = std::move(pending.back());
        pending.pop_back();
        return BuildOne(*e.json, e.parent, e.parentPath, e.depth);
    }

    GameObject* BuildTree(const Json& j) {
        pending.push_back({&j, nullptr, std::string(), 1});
        // The stack holds only the root entry here, so the first object built is the root; the
        // loop then builds everything below it.
        GameObject* root = BuildNext();
        while (!pending.empty())
            BuildNext();
        return root;
    }

    // Builds one object with its components and leaves its children on the pending stack. Errors
    // name the object by its path from the root.
    GameObject* BuildOne(const Json& j, Transform* parent, const std::string& parentPath, int depth) {
        // Authored hierarchies are a few levels deep; a file nesting deeper is refused before activation
        // and transforms (which recurse) could run out of stack.
        if (depth > kMaxObjectDepth) {
            // Top entries have depth 1, so a depth equal to kMaxObjectDepth is still accepted. The
            // message names the parent, since this entry's own name has not been read yet.
            throw FieldError(ObjectWhere(parentPath) + ": objects nest deeper than " +
                             std::to_string(kMaxObjectDepth) + " levels");
        }
        if (!j.is_object()) {
            throw FieldError((parentPath.empty() ? std::string("scene") : ObjectWhere(parentPath)) +
                             ": an object entry must be a JSON object, got " + JsonTypeName(j));
        }
        std::string name = "GameObject";
        if (j.contains("name")) {
            if (!j["name"].is_string())
                throw FieldError(ObjectWhere(parentPath + "/?") + ": name must be a string");
            name = j["name"].get<std::string>();
        }
        GameObject* obj = nullptr;
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        std::string where = ObjectWhere(path);
        try {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!kObjectKeys.count(it.key()))
                    throw FieldError("unknown key '" + it.key() + "'");
            }
            if (j.contains("template")) {
                if (!j["template"].is_string())
                    throw FieldError("template must be a path string");
                std::string tpath = j["template"].get<std::string>();
                Object* root = nullptr;
                try {
                    root = ResolveContentReference("template", tpath);
                } catch (const std::exception& e) {
                    throw FieldError(std::string("template '") + tpath + "': " + e.what());
                }
                // A template entry starts as a full copy of the template's hierarchy; the keys
                // read below then override values on the copied root, and the entry's children are
                // added after the copied ones.
                obj = SceneFile::Copy(*static_cast<GameObject*>(root), scene, parent);
                if (j.contains("name"))
                    obj->SetName(name);
                // Without a "name" key the copy keeps the template root's name, so the path is
                // worked out again for the error messages and for the children's entries.
                name = obj->name();
                path = parentPath.empty() ? name : parentPath + "/" + name;
                where = ObjectWhere(path);
            } else {
                obj = scene.CreateObject(name, parent);
            }
            if (j.contains("tag"))
                obj->SetTag(ReadValue<std::string>(j["tag"], "tag", ctx));
            if (j.contains("layer")) {
                int layer = ReadValue<int>(j["layer"], "layer", ctx);
                if (layer < 0 || layer > 31)
                    throw FieldError("layer: must be 0..31");
                obj->layer_ = layer;
            }
            // Only the object's own flag is set. Whether it is active in the hierarchy is worked
            // out by MarkActive when the whole tree stands.
            if (j.contains("active"))
                obj->activeSelf_ = ReadValue<bool>(j["active"], "active", ctx);
            Transform& t = obj->transform();
            if (j.contains("position"))
                t.localPosition_ = ReadValue<Vec3>(j["position"], "position", ctx);
            if (j.contains("rotation"))
                t.localRotation_ = ReadValue<Quat>(j["rotation"], "rotation", ctx);
            if (j.contains("scale"))
                t.localScale_ = ReadValue<Vec3>(j["scale"], "scale", ctx);
        } catch (const FieldError& e) {
            throw FieldError(where + ": " + e.what());
        }
        // Components are read outside the try block above because their errors already carry the
        // object's place, which would otherwise appear twice.
        if (j.contains("components")) {
            const Json& comps = j["components"];
            if (!comps.is_array())
                throw FieldError(where + ": components must be a list");
            for (const Json& cj : comps)
                ReadComponent(cj, *obj, where, j.contains("template"));
        }
        if (j.contains("children")) {
            const Json& children = j["children"];
            if (!children.is_array())
                throw FieldError(where + ": children must be a list");
            // For children A, B, C the pushes run C, B, A, so A is popped first, and A's own
            // children land above B. The unsigned index is tested before it is decremented, so an
            // empty list ends the loop at once.
            for (std::size_t i = children.size(); i-- > 0;)
                pending.push_back({&children[i], &obj->transform(), path, depth + 1});
        }
        return obj;
    }

    // Adds one component, or overrides one that came with a template copy, and reads its fields.
    // Problems are reported with both the object's path and the component type.
    void ReadComponent(const Json& cj, GameObject& obj, const std::string& where, bool fromTemplate) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            throw FieldError(where + ": each component needs a \"type\" name");
        }
        std::string type = cj["type"].get<std::string>();
        std::string cwhere = where + ", component '" + type + "'";
        const TypeInfo* info = TypeRegistry::Find(type);
        if (!info || !info->IsComponent())
            throw FieldError(cwhere + ": unknown component type");
        Component* c = nullptr;
        // Each object already has its transform from CreateObject, and its values come from the
        // object's own keys.
        if (type == "Transform") {
            throw FieldError(cwhere + ": the transform is set with position, rotation and scale");
        }
        // On a template copy the entry goes to the first component of exactly this registered
        // type, so it changes the copied component instead of adding a second one. A type the copy
        // lacks is added as usual.
        if (fromTemplate) {
            for (const auto& existing : obj.components()) {
                if (TypeRegistry::Of(*existing) == info) {
                    c = existing.get();
                    break;
                }
            }
        }
        if (!c)
            c = info->addComponent(obj);
        try {
            if (cj.contains("enabled"))
                c->enabled_ = ReadValue<bool>(cj["enabled"], "enabled", ctx);
            // The place is set only while this component's fields are read and cleared on both
            // ways out, so values read later do not report this component.
            ctx.where = cwhere;
            ReadFields(info->fields->entries, static_cast<Object&>(*c), cj, ctx, {"type", "enabled"});
            ctx.where.clear();
        } catch (const FieldError& e) {
            ctx.where.clear();
            throw FieldError(cwhere + ": " + e.what());
        }
    }
};

namespace {}  // namespace

// Checks the document's outer shape before touching the scene: a throw from a constructor runs no
// destructor, so nothing may need undoing yet. "kind" may be absent, but if present it must be
// "scene". The document must outlive the reader, because roots_ and the pending entries point into
// it.
SceneFile::Reader::Reader(const Json& doc, Scene& scene, std::string file)
    : scene_(scene), file_(std::move(file)) {
    if (!doc.is_object())
        throw ContentError(file_ + ": a scene file is a JSON object");
    if (doc.contains("kind") && doc["kind"] != "scene")
        throw ContentError(file_ + ": not a scene file (kind is not \"scene\")");
    if (!doc.contains("objects") || !doc["objects"].is_array())
        throw ContentError(file_ + ": a scene needs a list \"objects\"");
    roots_ = &doc["objects"];
    builder_ = std::make_unique<Builder>(Builder{scene, {}, {}});
    builder_->ctx.file = file_;
    // Looks the path up when called, not now, so a fixup run at the end sees the whole scene.
    // FindPath also reaches inactive objects.
    builder_->ctx.findObject = [&scene](std::string_view path) { return scene.FindPath(path); };
    ++scene_.building_;
}

// A builder still present means the read never finished, so the half-built scene is emptied. After
// a finished read the builder is gone and the objects stay.
SceneFile::Reader::~Reader() {
    if (builder_)
        Abandon();
}

// Lowers the count raised in the constructor and frees every object in the scene, including those
// that were there before the read.
void SceneFile::Reader::Abandon() {
    builder_.reset();
    --scene_.building_;
    scene_.FreeAll();
}

float SceneFile::Reader::progress() const {
    if (!builder_)
        return 1.0f;
    // Counts top entries already started, with one extra in the divisor so that the value stays
    // below 1 until the final pass. With 3 roots all started it gives 3/4 = 0.75, and 1 only once
    // the builder is gone.
    return roots_->empty() ? 1.0f : static_cast<float>(nextRoot_) / static_cast<float>(roots_->size() + 1);
}

// Builds objects until the time is used up and returns true when the scene is complete; further
// calls then return true at once. Time is checked between passes, so each call makes at least one
// pass, even with 0 seconds, and one slow object can overrun the limit. Two roots with one child
// each need five passes: four objects, then the fixups.
bool SceneFile::Reader::Step(double seconds) {
    if (!builder_)
        return true;
    Builder& b = *builder_;
    const auto start = std::chrono::steady_clock::now();
    auto timeLeft = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds;
    };
    try {
        do {
            // The next top entry is taken only when the previous root's subtree is fully built,
            // which keeps the objects in file order.
            if (b.pending.empty() && nextRoot_ < roots_->size())
                b.pending.push_back({&(*roots_)[nextRoot_++], nullptr, std::string(), 1});
            if (!b.pending.empty()) {
                b.BuildNext();
            } else {
                // Each object exists by now, so a fixup can find one that stands later in the file
                // than the object referring to it.
                for (auto& fix : b.ctx.fixups)
                    fix();
                // Dropped only after the fixups, which it owns. If one of them throws, the builder
                // is still set, and Abandon undoes the read and the building_ count exactly once.
                builder_.reset();
                --scene_.building_;
                // Activity below inactive parents.
                for (GameObject* r : scene_.roots())
                    MarkActive(*r, true);
                return true;
            }
        } while (timeLeft());
    } catch (const std::exception& e) {
        // Empties the scene before reporting, so the caller never sees part of one.
        Abandon();
        throw ContentError(file_ + ": " + e.what());
    }
    return false;
}

void SceneFile::Read(const Json& doc, Scene& scene, const std::string& file) {
    try {
        Reader reader(doc, scene, file);
        // Unlimited time makes this single call run through to the fixups.
        reader.Step(std::numeric_limits<double>::infinity());
    } catch (const ContentError&) {
        // Needed when the reader's constructor throws, as it leaves the scene alone. After a
        // failed Step the scene is already empty and this does nothing.
        scene.FreeAll();
        throw;
    }
}

// Builds the object into the template's own holder scene. Paths in references are looked up in
// that scene, so they begin with the root object's name.
std::unique_ptr<Template> SceneFile::ReadTemplate(const Json& doc, const std::string& file) {
    auto t = std::make_unique<Template>();
    Scene& holder = t->holder();
    holder.ownerAsset_ = t.get();
    Builder b{holder, {}, {}};
    b.ctx.file = file;
    b.ctx.findObject = [&holder](std::string_view path) { return holder.FindPath(path); };
    // Stays raised after a successful read, so components in the holder keep waiting.
    ++holder.building_;
    try {
        // contains() is false for JSON that is not an object, so such a document ends in this
        // error too.
        if (!doc.contains("object"))
            throw FieldError("a template needs an \"object\"");
        t->root_ = b.BuildTree(doc["object"]);
        for (auto& fix : b.ctx.fixups)
            fix();
    } catch (const std::exception& e) {
        holder.FreeAll();
        throw ContentError(file + ": " + e.what());
    }
    MarkActive(*t->root_, true);
    return t;
}

// Creates the asset from its registered type and fills its fields from the top level of the
// document, where "kind" and "type" sit beside them.
std::unique_ptr<Asset> SceneFile::ReadDataAsset(const Json& doc, const std::string& file) {
    try {
        if (!doc.contains("type") || !doc["type"].is_string())
            throw FieldError("a data asset needs a \"type\"");
        std::string type = doc["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::Find(type);
        if (!info || !info->createAsset)
            throw FieldError("unknown asset type '" + type + "'");
        std::unique_ptr<Object> obj = info->createAsset();
        ReadContext ctx;
        ctx.file = file;
        ctx.where = "asset '" + type + "'";
        ReadFields(info->fields->entries, *obj, doc, ctx, {"kind", "type"});
        for (auto& fix : ctx.fixups)
            fix();
        // The cast is unchecked: it relies on createAsset being registered only for types derived
        // from Asset.
        return std::unique_ptr<Asset>(static_cast<Asset*>(obj.release()));
    } catch (const std::exception& e) {
        throw ContentError(file + ": " + e.what());
    }
}

namespace {

// Writes an object and its subtree in the form BuildOne reads. Tag, layer, active and enabled are
// written only when they differ from the usual value, while position, rotation and scale always
// are. Objects that came from a template are written out in full, with no "template" key, so
// reading them back no longer depends on the template.
Json WriteTree(const GameObject& o, WriteContext& ctx) {
    Json j = Json::object();
    j["name"] = o.name();
    if (o.tag() != "Untagged")
        j["tag"] = o.tag();
    if (o.layer() != 0)
        j["layer"] = o.layer();
    if (!o.activeSelf())
        j["active"] = false;
    const Transform& t = o.transform();
    FieldCodec<Vec3>::Write(t.localPosition(), j["position"], ctx);
    FieldCodec<Quat>::Write(t.localRotation(), j["rotation"], ctx);
    FieldCodec<Vec3>::Write(t.localScale(), j["scale"], ctx);
    Json comps = Json::array();
    for (const auto& c : o.components()) {
        // The transform is left out because its values are already written above and ReadComponent
        // refuses a "Transform" entry.
        if (c.get() == &t || c->IsDestroying())
            continue;
        const TypeInfo* info = TypeRegistry::Of(*c);
        // A component of an unregistered type has no field list to write and is skipped without a
        // message.
        if (!info)
            continue;
        Json cj = Json::object();
        cj["type"] = info->name;
        if (!c->enabled())
            cj["enabled"] = false;
        for (const auto& e : info->fields->entries)
            e.write(*c, cj[e.name], ctx);
        comps.push_back(cj);
    }
    if (!comps.empty())
        j["components"] = comps;
    Json children = Json::array();
    for (Transform* child : t.children()) {
        if (!child->gameObject()->IsDestroying())
            children.push_back(WriteTree(*child->gameObject(), ctx));
    }
    if (!children.empty())
        j["children"] = children;
    return j;
}

}  // namespace

Json SceneFile::WriteObject(const GameObject& root) {
    WriteContext ctx;
    const Transform* top = &root.transform();
    // Paths start at the written root and leave out what is above it. If Menu stands under Canvas,
    // its descendant Ok in Panel becomes "Menu/Panel/Ok". An object outside the tree gives an
    // empty path.
    ctx.pathOf = [top](const GameObject* o) -> std::string {
        if (!o || !o->transform().IsChildOf(*top))
            return {};
        std::string path = o->name();
        for (const Transform* t = o->transform().parent(); t && t != top->parent(); t = t->parent()) {
            path = t->gameObject()->name() + "/" + path;
        }
        return path;
    };
    return WriteTree(root, ctx);
}

Json SceneFile::Write(const Scene& scene) {
    WriteContext ctx;
    ctx.pathOf = [&scene](const GameObject* o) -> std::string {
        // A reference to an object of another scene is written as an empty path, since a path
        // would be looked up in this scene.
        return o && o->scene() == &scene ? o->Path() : std::string();
    };
    Json objects = Json::array();
    for (GameObject* r : scene.roots()) {
        if (!r->IsDestroying())
            objects.push_back(WriteTree(*r, ctx));
    }
    return Json{{"kind", "scene"}, {"objects", objects}};
}

// Copies a hierarchy in two passes. The first creates all objects and components and records which
// copy stands for which original; the second copies the fields. A field may refer to something
// later in the tree, so the map must be complete before any field is copied.
GameObject* SceneFile::Copy(const GameObject& original, Scene& scene, Transform* parent) {
    CopyContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject&, Transform*)> clone = [&](const GameObject& src,
                                                                          Transform* p) {
        GameObject* dst = scene.CreateObject(src.name(), p);
        dst->tag_ = src.tag_;
        dst->layer_ = src.layer_;
        dst->activeSelf_ = src.activeSelf_;
        Transform& dt = dst->transform();
        const Transform& st = src.transform();
        dt.localPosition_ = st.localPosition_;
        dt.localRotation_ = st.localRotation_;
        dt.localScale_ = st.localScale_;
        // The object and its transform are entered too, so references to either can be pointed at
        // the copy.
        ctx.map[&src] = dst;
        ctx.map[&st] = &dt;
        for (const auto& c : src.components()) {
            // CreateObject has already made the transform, and its values are set above.
            // Components being destroyed are left out and so get no entry in the map.
            if (c.get() == src.transform_ || c->IsDestroying())
                continue;
            const TypeInfo* info = TypeRegistry::Of(*c);
            if (!info || !info->addComponent) {
                Log::Errorf("Copy of '{}': a component of an unregistered type was left out", src.name());
                continue;
            }
            Component* nc = info->addComponent(*dst);
            nc->enabled_ = c->enabled_;
            ctx.map[c.get()] = nc;
            pairs.emplace_back(c.get(), nc);
        }
        for (Transform* child : st.children()) {
            if (!child->gameObject()->IsDestroying())
                clone(*child->gameObject(), &dt);
        }
        return dst;
    };
    // A count rather than a flag, as copies nest inside reads: for a "template" entry it goes from
    // 1 to 2 and back to 1, and the outer build still holds components back.
    ++scene.building_;
    GameObject* root = clone(original, parent);
    // Pairs hold only components that were really copied, so both sides share one registered type
    // and its field list fits both.
    for (auto& [src, dst] : pairs) {
        const TypeInfo* info = TypeRegistry::Of(*src);
        for (const auto& e : info->fields->entries)
            e.copy(*src, *dst, ctx);
    }
    --scene.building_;
    // Activity of the copy follows its new parent.
    MarkActive(*root, parent ? parent->gameObject()->activeInHierarchy() : true);
    return root;
}

}  // namespace engine
