#pragma once
// A body's or collider's setting that tells the physics world when it changes, so the
// world applies only what changed (before the next step or query) instead of looking
// at every setting every step. It reads as its value; assigning a different value
// marks it, and so do scene files, the state dump's loader and tests writing it
// through the field table (the codec below assigns). Lists edited in place go
// through Edit(), which marks them at once.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <utility>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/TypeInfo.h"

namespace fb {

// Groups of settings that changed since the world last applied them (one bit each).
using ChangeBits = uint8_t;

template <class T>
class Watched {
public:
    Watched(ChangeBits& changes, ChangeBits group, T value)
        : value_(std::move(value)), changes_(&changes), group_(group) {}
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched& other) { return *this = other.value_; }
    Watched& operator=(T value) {
        if (!(value == value_)) {
            value_ = std::move(value);
            *changes_ |= group_;
        }
        return *this;
    }

    operator const T&() const { return value_; }
    const T& Get() const { return value_; }
    // For changes in place (a list's points): marks the setting changed now.
    T& Edit() {
        *changes_ |= group_;
        return value_;
    }

private:
    T value_;
    ChangeBits* changes_;
    ChangeBits group_;
};

// Reads and writes a watched setting with the codec of its plain value.
template <class T>
class WatchedCodec final : public FieldCodec {
public:
    explicit WatchedCodec(const FieldCodec& plain) : plain_(plain) {}
    const char* TypeName() const override { return plain_.TypeName(); }
    void Read(const nlohmann::json& in, void* value, LoadContext& ctx) const override {
        auto& field = *static_cast<Watched<T>*>(value);
        T v = field.Get();
        plain_.Read(in, &v, ctx);
        field = std::move(v);
    }
    void Write(const void* value, nlohmann::json& out, DumpContext& ctx) const override {
        plain_.Write(&static_cast<const Watched<T>*>(value)->Get(), out, ctx);
    }

private:
    const FieldCodec& plain_;
};

template <> const FieldCodec& CodecOf<Watched<float>>();
template <> const FieldCodec& CodecOf<Watched<bool>>();
template <> const FieldCodec& CodecOf<Watched<Vec2>>();
template <> const FieldCodec& CodecOf<Watched<std::vector<Vec2>>>();

}  // namespace fb
