// The parameter lists of analytics and attribution events, kept inline in the event: logging an event
// in play takes no heap (names and values are short texts, held in their strings' own room).
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

namespace detail {
// Reports a parameter that did not fit (the event keeps the first ones).
void DroppedEventParameter(std::string_view name, std::size_t capacity);
}  // namespace detail

// Up to N items in order, in fixed room. Adding to a full list drops the item and logs an error.
template <class T, std::size_t N>
class InlineList {
  public:
    static constexpr std::size_t kCapacity = N;

    InlineList() = default;
    InlineList(std::initializer_list<T> items) {
        for (const T& item : items)
            push_back(item);
    }

    void push_back(T item) {
        if (size_ == N) {
            detail::DroppedEventParameter(NameOf(item), N);
            return;
        }
        items_[size_++] = std::move(item);
    }
    template <class... A>
    void emplace_back(A&&... args) {
        push_back(T(std::forward<A>(args)...));
    }
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + size_; }
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + size_; }

    bool operator==(const InlineList& o) const {
        if (size_ != o.size_)
            return false;
        for (std::size_t i = 0; i < size_; ++i) {
            if (!(items_[i] == o.items_[i]))
                return false;
        }
        return true;
    }

  private:
    static std::string_view NameOf(const T& item) {
        if constexpr (requires { item.first; })
            return item.first;
        else
            return item.name;
    }

    std::array<T, N> items_{};
    std::size_t size_ = 0;
};

// Attribution parameters: string values by name, each name once, in name order (as a map keeps them).
class AttributionParameters {
  public:
    using Entry = std::pair<std::string, std::string>;
    static constexpr std::size_t kCapacity = 8;

    AttributionParameters() = default;
    AttributionParameters(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries)
            Set(e.first, e.second);
    }

    // Sets name to value (a name already there keeps its place and takes the new value).
    void Set(std::string_view name, std::string_view value) {
        std::size_t at = 0;
        while (at < list_.size() && std::string_view(list_[at].first) < name)
            ++at;
        if (at < list_.size() && list_[at].first == name) {
            list_[at].second.assign(value);
            return;
        }
        if (list_.size() == kCapacity) {
            detail::DroppedEventParameter(name, kCapacity);
            return;
        }
        list_.push_back(Entry());
        for (std::size_t i = list_.size() - 1; i > at; --i)
            std::swap(list_[i], list_[i - 1]);
        list_[at].first.assign(name);
        list_[at].second.assign(value);
    }
    // The value of name; std::out_of_range when there is none.
    const std::string& at(std::string_view name) const {
        for (const Entry& e : list_) {
            if (e.first == name)
                return e.second;
        }
        throw std::out_of_range("no attribution parameter " + std::string(name));
    }
    bool contains(std::string_view name) const {
        for (const Entry& e : list_) {
            if (e.first == name)
                return true;
        }
        return false;
    }

    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const Entry* begin() const { return list_.begin(); }
    const Entry* end() const { return list_.end(); }
    bool operator==(const AttributionParameters&) const = default;

  private:
    InlineList<Entry, kCapacity> list_;
};

}  // namespace engine
