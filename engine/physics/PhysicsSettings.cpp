// Process-wide physics settings and their content file.
#include "engine/physics/PhysicsSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>

namespace engine {

namespace {

struct State {
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    std::array<std::uint32_t, PhysicsSettings::kLayerCount> masks;
    bool queriesHitTriggers = true;
    int solverIterations = 10;
    std::uint64_t version = 1;
    State() { masks.fill(~0u); }
};

State& S() {
    static State s;
    return s;
}

bool ValidLayer(int l) {
    return l >= 0 && l < PhysicsSettings::kLayerCount;
}

}  // namespace

Vec3 PhysicsSettings::gravity() {
    return S().gravity;
}

void PhysicsSettings::SetGravity(const Vec3& g) {
    S().gravity = g;
    ++S().version;
}

void PhysicsSettings::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Warningf("IgnoreLayerCollision({}, {}): layers are 0..31; ignored", a, b);
        return;
    }
    auto& m = S().masks;
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    ++S().version;
}

bool PhysicsSettings::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b))
        return false;
    return !((S().masks[a] >> b) & 1u);
}

std::uint32_t PhysicsSettings::CollisionMask(int layer) {
    return ValidLayer(layer) ? S().masks[layer] : 0u;
}

bool PhysicsSettings::queriesHitTriggers() {
    return S().queriesHitTriggers;
}

void PhysicsSettings::SetQueriesHitTriggers(bool hit) {
    S().queriesHitTriggers = hit;
}

int PhysicsSettings::solverIterations() {
    return S().solverIterations;
}

void PhysicsSettings::SetSolverIterations(int n) {
    S().solverIterations = std::clamp(n, 1, 255);
    ++S().version;
}

void PhysicsSettings::ResetToDefaults() {
    std::uint64_t v = S().version;
    S() = State();
    S().version = v + 1;
}

std::uint64_t PhysicsSettings::version() {
    return S().version;
}

bool PhysicsSettings::Apply(const nlohmann::json& doc, std::string* error) {
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (!doc.is_object())
        return fail("expected an object of settings");
    State next;
    next.version = S().version + 1;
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
            return fail("unknown setting \"" + key + "\"");
        }
    }
    S() = next;
    return true;
}

bool PhysicsSettings::LoadFromContent(std::string_view path) {
    auto file = Resources::Resolve(path);
    std::error_code ec;
    if (!file || !std::filesystem::exists(*file, ec))
        return true;  // no file: the defaults stand
    try {
        nlohmann::json doc = Resources::ReadJson(path);
        std::string why;
        if (!Apply(doc, &why)) {
            Log::Errorf("{}: {}; physics settings left as they were", Resources::Normalize(path) + ".json",
                        why);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        Log::Errorf("{}; physics settings left as they were", e.what());
        return false;
    }
}

}  // namespace engine
