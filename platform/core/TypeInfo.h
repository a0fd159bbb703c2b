#pragma once
// Each component type declares its fields once, here, in one table: name, type,
// public or private. The table drives scene loading, the state dump and tests;
// defaults come from the component's constructor. Named operations (for delayed
// calls and animation events) are declared in the same place.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/base/Math.h"
#include "platform/core/Ref.h"

namespace fb {

class Component;
class GameObject;
class LoadContext;
class DumpContext;

// Reads and writes one kind of field value as JSON. Implementations live in
// platform/data so that component sources need not include the JSON library.
class FieldCodec {
public:
    virtual ~FieldCodec() = default;
    virtual const char* TypeName() const = 0;
    // Throws LoadError (with the JSON path from ctx) when the value does not fit.
    virtual void Read(const nlohmann::json& in, void* value, LoadContext& ctx) const = 0;
    virtual void Write(const void* value, nlohmann::json& out, DumpContext& ctx) const = 0;
};

template <class V>
const FieldCodec& CodecOf();  // the kinds below are defined in platform/data/FieldCodecs.cpp
template <> const FieldCodec& CodecOf<int>();
template <> const FieldCodec& CodecOf<float>();
template <> const FieldCodec& CodecOf<bool>();
template <> const FieldCodec& CodecOf<std::string>();
template <> const FieldCodec& CodecOf<Vec2>();
template <> const FieldCodec& CodecOf<Vec3>();
template <> const FieldCodec& CodecOf<Color>();
template <> const FieldCodec& CodecOf<Box2>();
template <> const FieldCodec& CodecOf<Ref<GameObject>>();
template <> const FieldCodec& CodecOf<TemplateRef>();
template <> const FieldCodec& CodecOf<ClipRef>();
template <> const FieldCodec& CodecOf<ImageRef>();
template <> const FieldCodec& CodecOf<std::vector<int>>();
template <> const FieldCodec& CodecOf<std::vector<float>>();
template <> const FieldCodec& CodecOf<std::vector<std::string>>();
template <> const FieldCodec& CodecOf<std::vector<Vec2>>();
template <> const FieldCodec& CodecOf<std::vector<Vec3>>();
template <> const FieldCodec& CodecOf<std::vector<Color>>();
template <> const FieldCodec& CodecOf<std::vector<Box2>>();
template <> const FieldCodec& CodecOf<std::vector<Ref<GameObject>>>();
template <> const FieldCodec& CodecOf<std::vector<TemplateRef>>();
template <> const FieldCodec& CodecOf<std::vector<ClipRef>>();

// Codecs that need type details supplied where the field is declared.
using EnumNames = std::vector<std::pair<std::string, int>>;
std::unique_ptr<FieldCodec> MakeEnumCodec(std::string enumName, EnumNames names);

using ComponentFinder = std::function<std::shared_ptr<Component>(GameObject&)>;
using ComponentSetter = std::function<void(void* field, const std::shared_ptr<Component>&)>;
using ComponentGetter = std::function<Component*(const void* field)>;
// The type name is asked for lazily: a component may refer to its own type.
std::unique_ptr<FieldCodec> MakeComponentRefCodec(std::function<std::string()> typeName, ComponentFinder find,
                                                  ComponentSetter set, ComponentGetter get);
// A std::vector<E> of any element kind, element by element.
struct VectorOps {
    std::function<size_t(const void*)> size;
    std::function<void(void*, size_t)> resize;
    std::function<void*(void*, size_t)> at;
    std::function<const void*(const void*, size_t)> atConst;
};
std::unique_ptr<FieldCodec> MakeListCodec(const FieldCodec& element, VectorOps ops);
template <class V>
VectorOps VectorOpsOf() {
    VectorOps ops;
    ops.size = [](const void* v) { return static_cast<const V*>(v)->size(); };
    ops.resize = [](void* v, size_t n) { static_cast<V*>(v)->resize(n); };
    ops.at = [](void* v, size_t i) -> void* { return &(*static_cast<V*>(v))[i]; };
    ops.atConst = [](const void* v, size_t i) -> const void* { return &(*static_cast<const V*>(v))[i]; };
    return ops;
}

struct FieldInfo {
    std::string name;
    bool isPublic = true;
    const FieldCodec* codec = nullptr;
    std::function<void*(Component&)> access;
    std::function<const void*(const Component&)> accessConst;
};

struct OperationInfo {
    std::string name;
    std::function<void(Component&)> call;
};

class TypeInfo {
public:
    const std::string& Name() const { return name_; }
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    std::shared_ptr<Component> Create() const { return factory_(); }
    // Whether the class has its own OnStep, OnUpdate or OnAfterUpdate (or may have: a
    // final class, or one that hides them, counts as having them). The frame calls only these.
    bool HasStep() const { return hasStep_; }
    bool HasUpdate() const { return hasUpdate_; }
    bool HasAfterUpdate() const { return hasAfterUpdate_; }

    template <class C>
    class Builder;
    template <class C>
    static Builder<C> Define(std::string name);

private:
    std::string name_;
    std::function<std::shared_ptr<Component>()> factory_;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> operations_;
    std::vector<std::shared_ptr<FieldCodec>> ownedCodecs_;
    bool hasStep_ = true;
    bool hasUpdate_ = true;
    bool hasAfterUpdate_ = true;
};

// Finds, at compile time, which per-frame call-ins a component class declares itself (or
// through a base between it and Component): from inside a class derived from it, where
// the protected call-ins can be named, a call-in that is Component's own names a member
// of Component. Anything that cannot be looked at this way counts as declared.
template <class C, bool = std::is_final_v<C>>
struct CallInsOf {
    static constexpr bool step = true, update = true, afterUpdate = true;
};
template <class C>
struct CallInsOf<C, false> : C {
    using Plain = void (Component::*)();
    static constexpr bool Step() {
        if constexpr (requires { &CallInsOf::OnStep; }) {
            return !std::is_same_v<decltype(&CallInsOf::OnStep), Plain>;
        } else {
            return true;
        }
    }
    static constexpr bool Update() {
        if constexpr (requires { &CallInsOf::OnUpdate; }) {
            return !std::is_same_v<decltype(&CallInsOf::OnUpdate), Plain>;
        } else {
            return true;
        }
    }
    static constexpr bool AfterUpdate() {
        if constexpr (requires { &CallInsOf::OnAfterUpdate; }) {
            return !std::is_same_v<decltype(&CallInsOf::OnAfterUpdate), Plain>;
        } else {
            return true;
        }
    }
    static constexpr bool step = Step(), update = Update(), afterUpdate = AfterUpdate();
};

// Which field types need a per-type codec: references to a component type, and
// lists of them (references to objects use the shared object codec).
template <class T>
struct RefTraits {
    static constexpr bool isComponentRef = false;
    static constexpr bool isComponentRefList = false;
};
template <class T>
struct RefTraits<Ref<T>> {
    static constexpr bool isComponentRef = !std::is_same_v<T, GameObject>;
    static constexpr bool isComponentRefList = false;
    using Target = T;
};
template <class T>
struct RefTraits<std::vector<Ref<T>>> {
    static constexpr bool isComponentRef = false;
    static constexpr bool isComponentRefList = !std::is_same_v<T, GameObject>;
    using Element = Ref<T>;
};

template <class C>
class TypeInfo::Builder {
public:
    explicit Builder(std::string name) {
        info_.name_ = std::move(name);
        info_.factory_ = [] { return std::make_shared<C>(); };
        info_.hasStep_ = CallInsOf<C>::step;
        info_.hasUpdate_ = CallInsOf<C>::update;
        info_.hasAfterUpdate_ = CallInsOf<C>::afterUpdate;
    }

    // A public field, set per object in scenes and templates.
    template <class V>
    Builder& Field(std::string name, V C::*member) {
        Add(std::move(name), member, true, CodecFor<V>());
        return *this;
    }
    // Private state: shown in dumps, refused in scene files.
    template <class V>
    Builder& Private(std::string name, V C::*member) {
        Add(std::move(name), member, false, CodecFor<V>());
        return *this;
    }
    // An enumeration field (32-bit), read by name or number.
    template <class E>
    Builder& Enum(std::string name, E C::*member, std::string enumName, EnumNames names, bool isPublic = true) {
        static_assert(std::is_enum_v<E> && sizeof(E) == 4, "enumerations are 32-bit");
        auto codec = std::shared_ptr<FieldCodec>(MakeEnumCodec(std::move(enumName), std::move(names)));
        info_.ownedCodecs_.push_back(codec);
        Add(std::move(name), member, isPublic, codec.get());
        return *this;
    }
    // A named operation (delayed calls, animation events, UI wiring).
    Builder& Op(std::string name, void (C::*fn)()) {
        info_.operations_.push_back({std::move(name), [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    operator TypeInfo() { return std::move(info_); }

private:
    template <class V>
    void Add(std::string name, V C::*member, bool isPublic, const FieldCodec* codec) {
        FieldInfo f;
        f.name = std::move(name);
        f.isPublic = isPublic;
        f.codec = codec;
        f.access = [member](Component& c) -> void* { return &(static_cast<C&>(c).*member); };
        f.accessConst = [member](const Component& c) -> const void* {
            return &(static_cast<const C&>(c).*member);
        };
        info_.fields_.push_back(std::move(f));
    }

    template <class V>
    const FieldCodec* CodecFor() {
        if constexpr (RefTraits<V>::isComponentRef) {
            using T = typename RefTraits<V>::Target;
            auto codec = std::shared_ptr<FieldCodec>(MakeComponentRefCodec(
                [] { return T::StaticType().Name(); },
                [](GameObject& o) -> std::shared_ptr<Component> { return FindShared<T>(o); },
                [](void* field, const std::shared_ptr<Component>& c) {
                    *static_cast<Ref<T>*>(field) = Ref<T>(std::dynamic_pointer_cast<T>(c));
                },
                [](const void* field) -> Component* { return static_cast<const Ref<T>*>(field)->get(); }));
            info_.ownedCodecs_.push_back(codec);
            return codec.get();
        } else if constexpr (RefTraits<V>::isComponentRefList) {
            using E = typename RefTraits<V>::Element;
            const FieldCodec* element = CodecFor<E>();
            auto codec = std::shared_ptr<FieldCodec>(MakeListCodec(*element, VectorOpsOf<V>()));
            info_.ownedCodecs_.push_back(codec);
            return codec.get();
        } else {
            return &CodecOf<V>();
        }
    }

    template <class T>
    static std::shared_ptr<Component> FindShared(GameObject& o);

    TypeInfo info_;
};

template <class C>
TypeInfo::Builder<C> TypeInfo::Define(std::string name) {
    return Builder<C>(std::move(name));
}

// All component types the loader knows, by name.
class TypeRegistry {
public:
    static TypeRegistry& Global();
    void Add(const TypeInfo& type);
    template <class C>
    void Add() {
        Add(C::StaticType());
    }
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::vector<const TypeInfo*> types_;
};

}  // namespace fb
