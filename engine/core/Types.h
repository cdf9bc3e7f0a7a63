// The type registry: every component and asset type by its content-file name, how to make one, and
// its field list. Types register on first use (AddComponent) or explicitly, so content files can
// name them.
#pragma once

#include "engine/core/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Asset;
class Transform;
template <class Root>
class FieldBuilder;
// Components and assets describe their fields against Object.
using Fields = FieldBuilder<Object>;

template <class T>
concept DescribableObject = requires(Fields& b) {
    T::Describe(b);
};

class TypeInfo {
  public:
    std::string name;
    std::type_index type = typeid(void);
    // Components: adds a default one to an object. Assets: makes an empty one.
    std::function<Component*(GameObject&)> addComponent;
    std::function<std::unique_ptr<Object>()> createAsset;
    std::shared_ptr<Fields> fields;

    bool IsComponent() const { return static_cast<bool>(addComponent); }
};

class TypeRegistry {
  public:
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    static const TypeInfo* Of(const Object& o) { return Find(std::type_index(typeid(o))); }
    static std::vector<const TypeInfo*> All();

    template <class T>
    static const TypeInfo& Register();

  private:
    static std::shared_ptr<Fields> NewFields();
    static const TypeInfo& Add(TypeInfo info);
};

template <class T>
void EnsureTypeRegistered() {
    static const bool once = (TypeRegistry::Register<T>(), true);
    (void)once;
}

}  // namespace engine
