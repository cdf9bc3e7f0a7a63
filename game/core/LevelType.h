// A level's theme (sea, forest or desert): the catalogue's entries carry it, and the car's exhaust, the
// AI cars and the content checker read it.
#pragma once

#include <array>
#include <string_view>

namespace engine {
template <class E>
struct EnumNames;
}

enum class LevelType : int { Sea = 0, Forest = 1, Desert = 2 };

template <>
struct engine::EnumNames<LevelType> {
    static constexpr std::array<std::string_view, 3> names{"Sea", "Forest", "Desert"};
};
