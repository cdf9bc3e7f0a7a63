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
    struct Builder;

  public:
    // How deep objects may nest in a file (the deepest shipped hierarchy is a handful of levels).
    static constexpr int kMaxObjectDepth = 256;
    // Builds the objects of a scene document into scene (which should be empty). On any error
    // nothing stays in the scene and ContentError names file, object path, component and field.
    static void Read(const Json& doc, Scene& scene, const std::string& file);
    static Json Write(const Scene& scene);
    // One object (and its children) as written inside a scene or template file.
    static Json WriteObject(const GameObject& root);
    // Builds a scene document's objects into scene a few at a time, for a scene built over several
    // frames: each Step builds for about `seconds` (at least one object); the last one runs the
    // references' fix-ups and returns true. On an error (ContentError naming the file) and when the
    // reader goes unfinished, nothing stays in the scene. doc must outlive the reader.
    class Reader {
      public:
        Reader(const Json& doc, Scene& scene, std::string file);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        bool Step(double seconds);
        // Of the file's top-level objects, the share built so far (0 to 1).
        float progress() const;

      private:
        void Abandon();
        Scene& scene_;
        std::string file_;
        const Json* roots_ = nullptr;
        std::size_t nextRoot_ = 0;
        std::unique_ptr<Builder> builder_;
    };
    // Builds a template document's object into a Template asset.
    static std::unique_ptr<Template> ReadTemplate(const Json& doc, const std::string& file);
    // Copies original and its hierarchy into scene under parent; references inside are remapped.
    static GameObject* Copy(const GameObject& original, Scene& scene, Transform* parent);
    // Reads a data asset document ({"kind": "asset", "type": ..., fields...}).
    static std::unique_ptr<Asset> ReadDataAsset(const Json& doc, const std::string& file);

  private:
    static void MarkActive(GameObject& o, bool parentActive);
};

}  // namespace engine
