#pragma once
// dynamic_cast from a component to one of its kinds (a class or an interface),
// remembered per concrete class. The C++ runtime's cast walks the class graph and
// compares type names with strcmp on every miss; looking components up by kind
// every frame (the UI walk, animators) made that most of a headless frame. For a
// given concrete class the answer, and where the wanted part sits in the object,
// never change, so each thread keeps them in a small table per wanted kind and
// asks the runtime only for a class it has not seen (or that shares the slot).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace fb {

template <class T, class From>
T* ComponentCast(From* from) {
    static_assert(std::is_polymorphic_v<From>);
    if constexpr (std::is_base_of_v<std::remove_cv_t<T>, std::remove_cv_t<From>>) {
        return from;
    } else {
        if (!from) return nullptr;
        struct Slot {
            const std::type_info* type;  // the concrete class; two objects for one class just use two slots
            std::ptrdiff_t offset;       // from the From part to the T part
            bool is;
        };
        constexpr unsigned kSlotBits = 4;
        static thread_local Slot slots[1u << kSlotBits];
        const std::type_info* type = &typeid(*from);
        const auto key = reinterpret_cast<std::uintptr_t>(type) * UINT64_C(0x9E3779B97F4A7C15);
        Slot& slot = slots[static_cast<unsigned>(key >> (64 - kSlotBits))];
        using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
        if (slot.type != type) {
            T* to = dynamic_cast<T*>(from);
            slot.type = type;
            slot.is = to != nullptr;
            slot.offset = to ? reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(from) : 0;
            return to;
        }
        return slot.is ? reinterpret_cast<T*>(reinterpret_cast<Byte*>(from) + slot.offset) : nullptr;
    }
}

}  // namespace fb
