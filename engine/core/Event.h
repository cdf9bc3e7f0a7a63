// Multicast events: subscribers are called in the order they subscribed. A subscription made on
// behalf of an object ends by itself when that object is destroyed, so no callback reaches it.
#pragma once

#include "engine/core/FramePool.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

struct Subscription {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    Subscription Subscribe(Handler fn) { return Add(std::move(fn), nullptr, false); }
    Subscription Subscribe(const Object& owner, Handler fn) { return Add(std::move(fn), owner.Slot(), true); }
    Subscription Subscribe(const Object* owner, Handler fn) {
        return owner ? Subscribe(*owner, std::move(fn)) : Subscribe(std::move(fn));
    }

    void Unsubscribe(Subscription s) {
        for (auto& e : subs_) {
            if (e.id == s.id)
                e.removed = true;
        }
        Compact();
    }
    // Drops every subscription made on behalf of owner.
    void UnsubscribeAll(const Object& owner) {
        for (auto& e : subs_) {
            if (e.owner && e.owner.get() == owner.Slot().get())
                e.removed = true;
        }
        Compact();
    }
    void Clear() {
        for (auto& e : subs_)
            e.removed = true;
        Compact();
    }

    // Calls every live subscriber. Subscribers added during the call wait for the next one; removed
    // ones are skipped at once.
    void Invoke(Args... args) {
        if (subs_.empty())
            return;
        ++depth_;
        std::size_t n = subs_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (subs_[i].removed)
                continue;
            if (subs_[i].hasOwner && !subs_[i].owner->object) {
                subs_[i].removed = true;
                continue;
            }
            // The handler is shared with the call (no copy of it): it may unsubscribe itself.
            std::shared_ptr<const Handler> fn = subs_[i].fn;
            (*fn)(args...);
        }
        --depth_;
        Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

    std::size_t SubscriberCount() const {
        std::size_t n = 0;
        for (auto& e : subs_)
            n += !e.removed && (!e.hasOwner || e.owner->object);
        return n;
    }

  private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<const Handler> fn;
        std::shared_ptr<ObjectSlot> owner;
        bool hasOwner;
        bool removed = false;
    };

    Subscription Add(Handler fn, std::shared_ptr<ObjectSlot> owner, bool hasOwner) {
        std::uint64_t id = ++nextId_;
        subs_.push_back(Entry{id,
                              std::allocate_shared<const Handler>(PoolAllocator<Handler>(), std::move(fn)),
                              std::move(owner), hasOwner});
        return Subscription{id};
    }
    void Compact() {
        if (depth_ == 0)
            std::erase_if(subs_, [](const Entry& e) { return e.removed; });
    }

    // Entries and handlers come from the runtime's pool: subscribing in play (a car spawned on the
    // road) takes no heap unless the handler's captures outgrow std::function's own room.
    std::vector<Entry, PoolAllocator<Entry>> subs_;
    std::uint64_t nextId_ = 0;
    int depth_ = 0;
};

}  // namespace engine
