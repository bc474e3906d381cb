#pragma once
// A cache of shared objects by key that keeps only the most recently used ones alive: every
// object still in use elsewhere is found again, and at most `Kept` others stay in memory. The
// font layer reads faces from any file it is given, so what it keeps must not grow with them.
// Not thread-safe: callers hold their own lock. An object that drops out is handed back through
// `evicted`, so that it is freed after the caller's lock is released.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>

namespace platform::fonts {

template <class Key, class Value, size_t Kept = 32>
class RecentCache {
public:
    std::shared_ptr<Value> find(const Key& key, std::shared_ptr<Value>& evicted)
    {
        auto it = all_.find(key);
        if (it == all_.end()) return nullptr;
        std::shared_ptr<Value> v = it->second.lock();
        if (!v) {
            all_.erase(it);
            return nullptr;
        }
        touch(v, evicted);
        return v;
    }

    void add(const Key& key, const std::shared_ptr<Value>& value, std::shared_ptr<Value>& evicted)
    {
        all_[key] = value;
        touch(value, evicted);
        // Entries of objects that are gone are dropped now and then.
        if (all_.size() > 4 * Kept)
            for (auto it = all_.begin(); it != all_.end();) it = it->second.expired() ? all_.erase(it) : std::next(it);
    }

    size_t size() const { return all_.size(); }

private:
    void touch(const std::shared_ptr<Value>& v, std::shared_ptr<Value>& evicted)
    {
        auto it = std::find(recent_.begin(), recent_.end(), v);
        if (it != recent_.end()) recent_.erase(it);
        recent_.push_front(v);
        if (recent_.size() > Kept) {
            evicted = std::move(recent_.back());
            recent_.pop_back();
        }
    }

    std::map<Key, std::weak_ptr<Value>> all_;
    std::deque<std::shared_ptr<Value>> recent_;
};

}  // namespace platform::fonts
