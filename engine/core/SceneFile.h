// Scene and template files: reading them into objects, writing objects back, and copying
// hierarchies. All three walk the same field descriptions.
//
// An object:  {"name": "Car", "tag": "Player", "layer": 8, "active": true,
//              "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1],
//              "components": [{"type": "Rigidbody", "mass": 1200}], "children": [...]}
// An object may start from a template: {"template": "templates/Coin", "position": [...]} where its
// "components" entries set fields of the template's components of that type (or add new ones).
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Resources.h"

#include <string>

namespace engine {

class SceneFile {
  public:
    // How deep objects may nest in a file (the deepest shipped hierarchy is a handful of levels).
    static constexpr int kMaxObjectDepth = 256;
    // Builds the objects of a scene document into scene (which should be empty). On any error
    // nothing stays in the scene and ContentError names file, object path, component and field.
    static void Read(const Json& doc, Scene& scene, const std::string& file);
    static Json Write(const Scene& scene);
    // One object (and its children) as written inside a scene or template file.
    static Json WriteObject(const GameObject& root);
    // Builds a template document's object into a Template asset.
    static std::unique_ptr<Template> ReadTemplate(const Json& doc, const std::string& file);
    // Copies original and its hierarchy into scene under parent; references inside are remapped.
    static GameObject* Copy(const GameObject& original, Scene& scene, Transform* parent);
    // Reads a data asset document ({"kind": "asset", "type": ..., fields...}).
    static std::unique_ptr<Asset> ReadDataAsset(const Json& doc, const std::string& file);

  private:
    struct Builder;
    static void MarkActive(GameObject& o, bool parentActive);
};

}  // namespace engine
