// The physics settings of the current runtime, and their content file.
#include "engine/physics/PhysicsSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsModule.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>

namespace engine {

namespace {

// Reads and changes the settings held by the current runtime's physics module, and fills them from
// a JSON document. The static accessors go through Current(), while the overloads that take a
// Values work on the one they are given, so the module's constructor can load its own settings
// without looking itself up. Setters that bump the version let a world see that its copy of the
// layer filters is out of date. Loading goes from LoadFromContent to Apply, which replaces the
// whole set or nothing.
bool ValidLayer(int l) {
    return l >= 0 && l < PhysicsSettings::kLayerCount;
}

}  // namespace

PhysicsSettings::Values& PhysicsSettings::Current() {
    return RequireModule<PhysicsModule>().settings;
}

Vec3 PhysicsSettings::gravity() {
    return Current().gravity;
}

void PhysicsSettings::SetGravity(const Vec3& g) {
    Values& v = Current();
    v.gravity = g;
    ++v.version;
}

void PhysicsSettings::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Warningf("IgnoreLayerCollision({}, {}): layers are 0..31; ignored", a, b);
        return;
    }
    Values& v = Current();
    auto& m = v.masks;
    // The matrix is kept symmetric, so both rows change together: for layers 3 and 22, masks[3]
    // loses bit 22 and masks[22] loses bit 3. With a equal to b, the layer stops colliding with
    // itself.
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    ++v.version;
}

bool PhysicsSettings::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b))
        return false;
    // A set bit means the layers collide, hence the negation. Either row would do, as the matrix
    // is symmetric.
    return !((Current().masks[a] >> b) & 1u);
}

std::uint32_t PhysicsSettings::CollisionMask(int layer) {
    return Current().CollisionMask(layer);
}

bool PhysicsSettings::queriesHitTriggers() {
    return Current().queriesHitTriggers;
}

void PhysicsSettings::SetQueriesHitTriggers(bool hit) {
    Current().queriesHitTriggers = hit;
}

int PhysicsSettings::solverIterations() {
    return Current().solverIterations;
}

void PhysicsSettings::SetSolverIterations(int n) {
    Values& v = Current();
    // Out-of-range counts are clamped without a message (0 becomes 1, 300 becomes 255), while the
    // same values in a settings document are an error.
    v.solverIterations = std::clamp(n, 1, 255);
    ++v.version;
}

void PhysicsSettings::ResetToDefaults() {
    Values& v = Current();
    // The version is carried over the reset. A fresh Values starts at 1 again, which a world could
    // mistake for the version it has already taken in.
    std::uint64_t version = v.version;
    v = Values();
    v.version = version + 1;
}

std::uint64_t PhysicsSettings::version() {
    return Current().version;
}

bool PhysicsSettings::Apply(const nlohmann::json& doc, std::string* error) {
    return Apply(Current(), doc, error);
}

// Builds a complete new set and copies it over at the end, so a failure at any key leaves the
// target untouched. It starts from the defaults and not from the current values: a document that
// holds just "gravity" also brings back the default layer matrix and iterations.
bool PhysicsSettings::Apply(Values& into, const nlohmann::json& doc, std::string* error) {
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (!doc.is_object())
        return fail("expected an object of settings");
    Values next;
    next.version = into.version + 1;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        if (key == "kind") {
            if (!v.is_string() || v.get<std::string>() != "physics-settings") {
                return fail("\"kind\" must be \"physics-settings\"");
            }
        } else if (key == "gravity") {
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
                !v[2].is_number()) {
                return fail("\"gravity\" must be a list of 3 numbers");
            }
            next.gravity = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        } else if (key == "queriesHitTriggers") {
            if (!v.is_boolean())
                return fail("\"queriesHitTriggers\" must be true or false");
            next.queriesHitTriggers = v.get<bool>();
        } else if (key == "solverIterations") {
            if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 255) {
                return fail("\"solverIterations\" must be a whole number from 1 to 255");
            }
            next.solverIterations = v.get<int>();
        } else if (key == "ignoreLayerCollisions") {
            if (!v.is_array())
                return fail("\"ignoreLayerCollisions\" must be a list of [layer, layer] pairs");
            // Pairs are cleared from a matrix where every layer collides with every other, so a
            // repeated pair or one given in reverse order has no further effect.
            for (std::size_t i = 0; i < v.size(); ++i) {
                const auto& p = v[i];
                if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() ||
                    !p[1].is_number_integer() || !ValidLayer(p[0].get<int>()) ||
                    !ValidLayer(p[1].get<int>())) {
                    return fail(
                        fmt::format("\"ignoreLayerCollisions\"[{}] must be a pair of layers 0..31", i));
                }
                int a = p[0].get<int>(), b = p[1].get<int>();
                next.masks[a] &= ~(1u << b);
                next.masks[b] &= ~(1u << a);
            }
        } else if (key == "comment") {
            // Free text for whoever edits the file.
        } else {
            // An unknown key is an error, so a misspelt setting is reported instead of being
            // silently ignored.
            return fail("unknown setting \"" + key + "\"");
        }
    }
    into = next;
    return true;
}

bool PhysicsSettings::LoadFromContent(std::string_view path) {
    return LoadFromContent(Current(), path);
}

bool PhysicsSettings::LoadFromContent(Values& into, std::string_view path) {
    auto file = Resources::Resolve(path);
    std::error_code ec;
    // The missing file is dealt with before reading, so it counts as success and is not logged as
    // an error.
    if (!file || !std::filesystem::exists(*file, ec))
        return true;  // no file: the defaults stand
    try {
        nlohmann::json doc = Resources::ReadJson(path);
        std::string why;
        if (!Apply(into, doc, &why)) {
            Log::Errorf("{}: {}; physics settings left as they were", Resources::Normalize(path) + ".json",
                        why);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Whatever is thrown while reading or applying ends here as a log line and a false result.
        // The target is still unchanged, as Apply assigns it last.
        Log::Errorf("{}; physics settings left as they were", e.what());
        return false;
    }
}

}  // namespace engine
