// Assets loaded from content/: data assets (typed records described by their fields) and templates
// (an object hierarchy that is only ever copied). Loaded once per path and cached by the runtime.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

#include <memory>
#include <string>

namespace engine {

class Asset : public Object {
  public:
    // Resource path relative to content/, without the file extension.
    const std::string& path() const { return path_; }

  private:
    friend class Resources;
    std::string path_;
};

// Base of data assets with fields (catalogues, tables). Subclasses declare BRIM_TYPE and Describe.
class DataAsset : public Asset {};

// An object hierarchy kept outside every running scene, to be copied with Instantiate.
class Template final : public Asset {
    BRIM_TYPE(Template)
  public:
    Template();
    GameObject* root() const { return root_; }
    Scene& holder() { return *holder_; }

  private:
    friend class SceneFile;
    std::unique_ptr<Scene> holder_;
    GameObject* root_ = nullptr;
};

}  // namespace engine
