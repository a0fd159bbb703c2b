#pragma once
// dynamic_cast from a component (or a system) to one of its kinds (a class or an
// interface), remembered per concrete class. The C++ runtime's cast walks the class
// graph and compares type names with strcmp on every miss; looking components up by
// kind every frame (the UI walk, animators) made that most of a headless frame. For a
// given concrete class the answer, and where the wanted part sits in the object,
// never change, so each thread keeps them in a small table per wanted kind and
// asks the runtime only for a class it has not seen (or that lost its place).
// PerClass keeps any such value, e.g. several kinds' places at once.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace fb {

// `compute()` once per concrete class of *from (not null), per thread and per Tag.
template <class Tag, class Value, class From, class Compute>
Value PerClass(From* from, Compute&& compute) {
    static_assert(std::is_polymorphic_v<From>);
    struct Slot {
        const std::type_info* type;  // the concrete class; two objects for one class just use two slots
        Value value;
    };
    constexpr unsigned kSlotBits = 6, kProbes = 4;
    static thread_local Slot slots[1u << kSlotBits];
    const std::type_info* type = &typeid(*from);
    const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type)) * UINT64_C(0x9E3779B97F4A7C15);
    const unsigned home = static_cast<unsigned>(key >> (64 - kSlotBits));
    Slot* free = nullptr;
    for (unsigned i = 0; i < kProbes; ++i) {
        Slot& slot = slots[(home + i) & ((1u << kSlotBits) - 1)];
        if (slot.type == type) return slot.value;
        if (!slot.type) {
            free = &slot;
            break;
        }
    }
    Value value = compute();
    // A full neighbourhood gives its first place to the newcomer.
    Slot& slot = free ? *free : slots[home];
    slot.type = type;
    slot.value = value;
    return value;
}

// Where the T part of an object lies from its From part, kNotA when it has none.
constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
template <class T, class From>
std::ptrdiff_t OffsetOfKind(From* from) {
    T* to = dynamic_cast<T*>(from);
    return to ? reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(from) : kNotA;
}
template <class T, class From>
T* AtOffset(From* from, std::ptrdiff_t offset) {
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    return offset == kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<Byte*>(from) + offset);
}

template <class T, class From>
T* CachedDynamicCast(From* from) {
    static_assert(std::is_polymorphic_v<From>);
    if constexpr (std::is_base_of_v<std::remove_cv_t<T>, std::remove_cv_t<From>>) {
        return from;
    } else {
        if (!from) return nullptr;
        struct Tag;
        return AtOffset<T>(from, PerClass<Tag, std::ptrdiff_t>(from, [from] { return OffsetOfKind<T>(from); }));
    }
}

}  // namespace fb
