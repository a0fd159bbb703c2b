#pragma once
// Events with ordered handlers, called synchronously by the raiser. A handler added
// with an owner component is dropped automatically once that owner is destroyed.

#include <functional>
#include <memory>
#include <vector>

namespace fb {

// Arguments that carry no data.
struct EventArgs {
    virtual ~EventArgs() = default;
};

template <class Sender, class Args = EventArgs>
class Event {
public:
    using Handler = std::function<void(Sender& sender, const Args& args)>;

    // Returns an id for Remove.
    int Add(Handler fn) { return AddEntry(std::move(fn), {}, false); }
    int Add(const std::weak_ptr<const void>& owner, Handler fn) { return AddEntry(std::move(fn), owner, true); }

    void Remove(int id) {
        for (auto& e : entries_) {
            if (e.id == id) e.removed = true;
        }
        Compact();
    }
    void Clear() { entries_.clear(); }

    bool HasHandlers() const {
        for (const auto& e : entries_) {
            if (Live(e)) return true;
        }
        return false;
    }

    // Handlers added while raising wait for the next raise; removed ones are skipped.
    void Raise(Sender& sender, const Args& args) {
        const size_t count = entries_.size();
        ++raising_;
        for (size_t i = 0; i < count && i < entries_.size(); ++i) {
            if (!Live(entries_[i])) continue;
            Handler fn = entries_[i].fn;  // a handler may remove itself
            fn(sender, args);
        }
        --raising_;
        Compact();
    }

private:
    struct Entry {
        int id;
        Handler fn;
        std::weak_ptr<const void> owner;
        bool hasOwner;
        bool removed = false;
    };
    static bool Live(const Entry& e) { return !e.removed && !(e.hasOwner && e.owner.expired()); }
    int AddEntry(Handler fn, std::weak_ptr<const void> owner, bool hasOwner) {
        int id = ++lastId_;
        entries_.push_back(Entry{id, std::move(fn), std::move(owner), hasOwner});
        return id;
    }
    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !Live(e); });
    }

    std::vector<Entry> entries_;
    int lastId_ = 0;
    int raising_ = 0;
};

}  // namespace fb
