// Type tests on the frame's path. `FastCast<T>(p)` answers as dynamic_cast<T*>(p) does, but remembers
// the answer for each concrete class it has met (whether it is a T, and where the T part lies): a class's
// answer never changes, so a repeated test is a vtable read and a short search rather than the
// runtime's walk of the class hierarchy with its name comparisons.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace engine {

namespace type_test_detail {

// The answers for one target type, one thread: fixed room, so a test never allocates. Past the room,
// older answers are replaced in turn (a miss only costs the plain cast).
struct CastMemo {
    static constexpr std::size_t kRoom = 48;
    struct Entry {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;  // from the tested pointer to the T part
        bool is = false;
    };
    std::array<Entry, kRoom> entries{};
    std::size_t used = 0;
    std::size_t next = 0;  // the slot replaced when full

    const Entry* Find(const std::type_info* t) const {
        for (std::size_t i = 0; i < used; ++i) {
            if (entries[i].type == t)
                return &entries[i];
        }
        return nullptr;
    }
    void Remember(const std::type_info* t, bool is, std::ptrdiff_t offset) {
        std::size_t i = used < kRoom ? used++ : (next++ % kRoom);
        entries[i] = Entry{t, offset, is};
    }
};

}  // namespace type_test_detail

// A const pointer gives a const result.
template <class T, class From, class Target = std::conditional_t<std::is_const_v<From>, const T, T>>
requires std::is_polymorphic_v<From> && std::is_class_v<T> Target* FastCast(From* p) {
    if (!p)
        return nullptr;
    if constexpr (std::is_base_of_v<T, std::remove_cv_t<From>>) {
        return p;  // an upcast needs no test
    } else {
        const std::type_info* dynamic = &typeid(*p);
        thread_local type_test_detail::CastMemo memo;
        const auto* from = reinterpret_cast<const volatile char*>(p);
        if (const auto* e = memo.Find(dynamic)) {
            if (!e->is)
                return nullptr;
            return reinterpret_cast<Target*>(const_cast<char*>(from + e->offset));
        }
        Target* t = dynamic_cast<Target*>(p);
        std::ptrdiff_t offset = t ? reinterpret_cast<const volatile char*>(t) - from : 0;
        memo.Remember(dynamic, t != nullptr, offset);
        return t;
    }
}

}  // namespace engine
