#pragma once
// A handle to an engine-owned object or component. It never dangles: once the
// target has been destroyed (at the end of the frame), the handle reads as empty.

#include <memory>

namespace fb {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p) {}
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}

    // The target, or nullptr once it is gone. Safe to hold for the rest of the call:
    // the engine frees objects only between frames.
    T* get() const { return ptr_.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !ptr_.expired(); }
    bool empty() const { return ptr_.expired(); }
    void reset() { ptr_.reset(); }

    const std::weak_ptr<T>& weak() const { return ptr_; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    std::weak_ptr<T> ptr_;
};

}  // namespace fb
