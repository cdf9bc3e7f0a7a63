// Definition of TypeRegistry::Register, which needs the full GameObject; included by GameObject.h.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Types.h"

namespace engine {

template <class T>
const TypeInfo& TypeRegistry::Register() {
    // Makes repeated registration harmless: the first entry is returned and T is not described
    // again.
    if (const TypeInfo* t = Find(std::type_index(typeid(T))))
        return *t;
    TypeInfo info;
    if constexpr (requires { T::kTypeName; }) {
        info.name = std::string(T::kTypeName);
    } else {
        // The fallback name depends on the compiler, so content files need kTypeName for a stable
        // name.
        info.name = typeid(T).name();
    }
    info.type = std::type_index(typeid(T));
    // Transform is left out, so its addComponent stays empty and IsComponent() is false for it.
    if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                  !std::is_same_v<T, Transform>) {
        info.addComponent = [](GameObject& o) -> Component* { return o.AddComponent<T>(); };
    }
    if constexpr (std::is_base_of_v<Asset, T> && std::is_default_constructible_v<T>) {
        info.createAsset = [] { return std::unique_ptr<Object>(new T()); };
    }
    info.fields = NewFields();
    // Types without Describe keep an empty field list, not a null one.
    if constexpr (DescribableObject<T>)
        T::Describe(*info.fields);
    return Add(std::move(info));
}

}  // namespace engine
