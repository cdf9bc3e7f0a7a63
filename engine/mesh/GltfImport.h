// glTF 2.0 models (.gltf or .glb, through tinygltf) as meshes: the triangles of every mesh in the
// default scene with its node transforms applied, merged into one mesh, converted to our left-handed
// axes (x mirrored). Content refers to a model's mesh through a file of kind "gltf-mesh":
// {"kind": "gltf-mesh", "file": "models/Car.glb"}; its base-colour picture through a Texture asset
// whose "image" names the model file.
#pragma once

#include "engine/mesh/Mesh.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The merged mesh of a model file; null with the reason in `error` when the file cannot be used.
std::unique_ptr<Mesh> ImportGltfMesh(const std::filesystem::path& file, std::string& error);

// The first base-colour texture's picture as RGBA8 rows from the top; false with the reason in `error`.
bool ImportGltfBaseColorImage(const std::filesystem::path& file, std::vector<std::uint8_t>& rgba, int& width,
                              int& height, std::string& error);

// Registers the "gltf-mesh" content kind.
void RegisterGltfMeshLoader();

}  // namespace engine
