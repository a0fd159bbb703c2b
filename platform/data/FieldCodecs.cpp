// JSON codecs for every kind of component field.

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/data/ContentCatalog.h"
#include "platform/data/LoadContext.h"
#include "platform/data/ObjectBuilder.h"
#include "platform/data/TemplateLibrary.h"

namespace fb {
namespace {

using json = nlohmann::json;

// Signed, unsigned and floating numbers are separate types in the library; all three fall to the
// default and read as "a number" in messages.
const char* KindOf(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}

// A JSON whole number as an int32, without wrapping: the parser keeps numbers of 2^63 and more
// unsigned, and as int64 they would read as negative.
bool WholeInRange(const json& in, int32_t& out) {
    // The parser stores whole numbers without a minus sign as unsigned, so this branch sees them
    // first: 3000000000 is above 2147483647 and is refused here, while -5 goes on to the signed
    // branch below.
    if (in.is_number_unsigned()) {
        const uint64_t n = in.get<uint64_t>();
        if (n > static_cast<uint64_t>(INT32_MAX)) return false;
        out = static_cast<int32_t>(n);
        return true;
    }
    const int64_t n = in.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return false;
    out = static_cast<int32_t>(n);
    return true;
}

// Being noreturn, this lets callers use the value straight after their type check without an else
// branch. It depends on Fail throwing.
[[noreturn]] void Expected(LoadContext& ctx, const char* what, const json& got) {
    ctx.Fail(std::string("expected ") + what + ", got " + KindOf(got));
}

float ReadFloat(const json& in, LoadContext& ctx) {
    if (!in.is_number()) Expected(ctx, "a number", in);
    double v = in.get<double>();
    // The comparison is written as a negated "<=" so that NaN, for which each comparison is false,
    // is refused too.
    if (!(std::fabs(v) <= ObjectBuilder::kMostNumber)) ctx.Fail("number out of range (-1000000 to 1000000)");
    return static_cast<float>(v);
}

// `what` describes the accepted shape for the error message. The count is checked before an
// element is read, so callers may index up to minCount - 1 without looking, and must test size()
// for the optional entries beyond it.
std::vector<float> ReadFloats(const json& in, LoadContext& ctx, size_t minCount, size_t maxCount, const char* what) {
    if (!in.is_array() || in.size() < minCount || in.size() > maxCount) Expected(ctx, what, in);
    std::vector<float> out;
    for (size_t i = 0; i < in.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        out.push_back(ReadFloat(in[i], ctx));
    }
    return out;
}

// Turns a pair of plain functions into a FieldCodec for one type V. The void pointers are cast
// without a check, so the caller must pass the address of a real V. The name is kept as a pointer,
// not copied, and has to outlive the codec; the string literals used below do.
template <class V>
class SimpleCodec : public FieldCodec {
public:
    using ReadFn = void (*)(const json&, V&, LoadContext&);
    using WriteFn = json (*)(const V&, DumpContext&);
    SimpleCodec(const char* name, ReadFn r, WriteFn w) : name_(name), read_(r), write_(w) {}
    const char* TypeName() const override { return name_; }
    void Read(const json& in, void* value, LoadContext& ctx) const override { read_(in, *static_cast<V*>(value), ctx); }
    void Write(const void* value, json& out, DumpContext& ctx) const override {
        out = write_(*static_cast<const V*>(value), ctx);
    }

private:
    const char* name_;
    ReadFn read_;
    WriteFn write_;
};

json WriteVec2(Vec2 v) { return json::array({v.x, v.y}); }
json WriteVec3(Vec3 v) { return json::array({v.x, v.y, v.z}); }

Vec2 ReadVec2(const json& in, LoadContext& ctx) {
    auto f = ReadFloats(in, ctx, 2, 2, "[x, y]");
    return {f[0], f[1]};
}

// Returns 0 to 15, or -1 for a character that is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes text or an array. "#ff8000" gives red 255/255 = 1, green 128/255 = about 0.502, blue 0,
// and alpha keeps its starting 1. Array entries are used as they are: they are not divided by 255
// or clamped to 0..1, only held to ReadFloat's range.
Color ReadColor(const json& in, LoadContext& ctx) {
    if (in.is_string()) {
        std::string s = in.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {1, 1, 1, 1};
            bool ok = true;
            // Each step reads the two digits after position i and stores them as channel i / 2.
            // The length is 7 or 9, so i ends at 4 or 6 and i + 2 is at most the last character.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ok = false;
                // With a bad digit this stores a meaningless number, but ok is false by then and
                // the channels are not returned.
                c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
        // Reached for text of the wrong length, without '#', or with a bad digit.
        ctx.Fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a], got \"" + s + "\"");
    }
    auto f = ReadFloats(in, ctx, 3, 4, "a colour [r, g, b] or [r, g, b, a]");
    return {f[0], f[1], f[2], f.size() == 4 ? f[3] : 1.0f};
}

// {"<key>": "Name"} or null; returns false for null.
bool ReadNamed(const json& in, const char* key, std::string& name, LoadContext& ctx) {
    if (in.is_null()) {
        // Clears the old name, because callers pass the field's own string and null must leave the
        // reference empty.
        name.clear();
        return false;
    }
    // The order of these tests matters: indexing a const object by a key it lacks is undefined, so
    // contains comes before in[key]. The size test refuses extra keys beside the expected one.
    if (!in.is_object() || in.size() != 1 || !in.contains(key) || !in[key].is_string()) {
        ctx.Fail(std::string("expected {\"") + key + "\": \"Name\"} or null");
    }
    name = in[key].get<std::string>();
    // Null is the one way to say "no reference"; an empty name is treated as a mistake.
    if (name.empty()) ctx.Fail(std::string("empty ") + key + " name");
    return true;
}

// Handles enum types by a table of names and numbers, without knowing the C++ type. The value is
// copied in and out as four raw bytes, so an enum field served by this codec must be exactly as
// wide as int32_t.
class EnumCodec : public FieldCodec {
public:
    EnumCodec(std::string name, EnumNames names) : name_(std::move(name)), names_(std::move(names)) {}
    const char* TypeName() const override { return name_.c_str(); }
    void Read(const json& in, void* value, LoadContext& ctx) const override {
        int32_t v = 0;
        if (in.is_string()) {
            auto s = in.get<std::string>();
            bool found = false;
            // The search does not stop at a match, so if a name is listed twice the last entry
            // counts. Write does stop: when two names share a number, the first listed is the one
            // written.
            for (const auto& [n, number] : names_) {
                if (n == s) {
                    v = number;
                    found = true;
                }
            }
            if (!found) ctx.Fail("'" + s + "' is not a " + name_);
        } else if (in.is_number_integer()) {
            // A number only has to fit in int32; it need not belong to a named value.
            int32_t n = 0;
            if (!WholeInRange(in, n)) ctx.Fail("number out of range for " + name_);
            v = n;
        } else {
            Expected(ctx, ("a " + name_ + " name or number").c_str(), in);
        }
        std::memcpy(value, &v, sizeof v);
    }
    void Write(const void* value, json& out, DumpContext&) const override {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        for (const auto& [n, number] : names_) {
            if (number == v) {
                out = n;
                return;
            }
        }
        out = v;  // a value outside the named ones shows as its number
    }

private:
    std::string name_;
    EnumNames names_;
};

// A reference to a component, stored in the file as the path of the object that carries it. The
// component type is known only through the four functions given. Reading has two stages: Read
// clears the field and queues the path, and the queued step later receives the target object,
// looks for the component on it and sets the field.
class ComponentRefCodec : public FieldCodec {
public:
    ComponentRefCodec(std::function<std::string()> type, ComponentFinder find, ComponentSetter set, ComponentGetter get)
        : typeOf_(std::move(type)), find_(std::move(find)), set_(std::move(set)), get_(std::move(get)) {}
    const char* TypeName() const override {
        // The type name is asked for on first use, not in the constructor, and then kept so that
        // the returned pointer stays valid. This is why type_ is mutable.
        if (type_.empty()) type_ = typeOf_();
        return type_.c_str();
    }
    void Read(const json& in, void* value, LoadContext& ctx) const override {
        std::string path;
        // Cleared before parsing, so null, or a failure further on, does not leave an older target
        // in the field.
        set_(value, nullptr);
        if (!ReadNamed(in, "object", path, ctx)) return;
        // The queued step keeps the raw address of the field and this codec. Neither may move or
        // be destroyed before it runs.
        ctx.AddPending(path, [this, value](GameObject& target, const std::string& where) {
            auto c = find_(target);
            // The queued step is not given the LoadContext, so it throws LoadError itself, with
            // the location passed in as `where`.
            if (!c) throw LoadError(where + ": object '" + target.Path() + "' has no " + TypeName());
            set_(value, c);
        });
    }
    void Write(const void* value, json& out, DumpContext&) const override {
        // The dump shows the bare object path, or null, and not the {"object": ...} form that Read
        // takes.
        Component* c = get_(value);
        out = c ? json(c->Object().Path()) : json(nullptr);
    }

private:
    std::function<std::string()> typeOf_;
    mutable std::string type_;
    ComponentFinder find_;
    ComponentSetter set_;
    ComponentGetter get_;
};

// Reads and writes a vector of any element type through the element's own codec. VectorOps
// supplies resize, size and element access, so this class never names the vector's type.
class ListCodec : public FieldCodec {
public:
    ListCodec(const FieldCodec& element, VectorOps ops)
        : element_(element), ops_(std::move(ops)), name_(std::string("list of ") + element.TypeName()) {}
    const char* TypeName() const override { return name_.c_str(); }
    void Read(const json& in, void* value, LoadContext& ctx) const override {
        if (!in.is_array()) Expected(ctx, "an array", in);
        // Tested before the resize, so an oversized array in a file does not cause a matching
        // allocation.
        if (in.size() > ObjectBuilder::kMaxListEntries) {
            ctx.Fail("more than " + std::to_string(ObjectBuilder::kMaxListEntries) + " entries");
        }
        // The list gets its final size before an element is read. Reference codecs queue the
        // address of their element, and growing the vector one by one could move elements already
        // queued.
        ops_.resize(value, in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            LoadContext::Scope s(ctx, i);
            element_.Read(in[i], ops_.at(value, i), ctx);
        }
    }
    void Write(const void* value, json& out, DumpContext& ctx) const override {
        out = json::array();
        size_t n = ops_.size(value);
        for (size_t i = 0; i < n; ++i) {
            json e;
            element_.Write(ops_.atConst(value, i), e, ctx);
            out.push_back(std::move(e));
        }
    }

private:
    const FieldCodec& element_;
    VectorOps ops_;
    std::string name_;
};

}  // namespace

std::unique_ptr<FieldCodec> MakeEnumCodec(std::string enumName, EnumNames names) {
    return std::make_unique<EnumCodec>(std::move(enumName), std::move(names));
}

std::unique_ptr<FieldCodec> MakeComponentRefCodec(std::function<std::string()> typeName, ComponentFinder find, ComponentSetter set,
                                                  ComponentGetter get) {
    return std::make_unique<ComponentRefCodec>(std::move(typeName), std::move(find), std::move(set), std::move(get));
}

// The list codec keeps `element` by reference, so it must live at least as long; codecs from
// CodecOf are static and fit that.
std::unique_ptr<FieldCodec> MakeListCodec(const FieldCodec& element, VectorOps ops) {
    return std::make_unique<ListCodec>(element, std::move(ops));
}

template <>
const FieldCodec& CodecOf<int>() {
    // Each CodecOf specialisation holds one static codec, built on first call and shared by all
    // fields of that type. Codecs must therefore keep no state about a single value.
    static SimpleCodec<int> codec(
        "int",
        [](const json& in, int& v, LoadContext& ctx) {
            if (!in.is_number_integer()) {
                // A whole number written as a float is accepted: 3.0 and 1e3 read as 3 and 1000,
                // while 2.5 falls through to the error. The size test keeps the cast to int
                // defined and also stops infinity, which equals its own floor.
                if (in.is_number_float()) {
                    double d = in.get<double>();
                    if (std::floor(d) == d && std::fabs(d) < 2147483648.0) {
                        v = static_cast<int>(d);
                        return;
                    }
                }
                Expected(ctx, "a whole number", in);
            }
            if (!WholeInRange(in, v)) ctx.Fail("whole number out of range");
        },
        [](const int& v, DumpContext&) { return json(v); });
    return codec;
}

template <>
const FieldCodec& CodecOf<float>() {
    // JSON has no infinity or NaN and the library would print them as null, so the dump writes
    // them as text. ReadFloat does not accept that text back.
    static SimpleCodec<float> codec(
        "float", [](const json& in, float& v, LoadContext& ctx) { v = ReadFloat(in, ctx); },
        [](const float& v, DumpContext&) { return std::isfinite(v) ? json(v) : json(v > 0 ? "inf" : (v < 0 ? "-inf" : "nan")); });
    return codec;
}

template <>
const FieldCodec& CodecOf<bool>() {
    static SimpleCodec<bool> codec(
        "bool",
        [](const json& in, bool& v, LoadContext& ctx) {
            if (!in.is_boolean()) Expected(ctx, "true or false", in);
            v = in.get<bool>();
        },
        [](const bool& v, DumpContext&) { return json(v); });
    return codec;
}

template <>
const FieldCodec& CodecOf<std::string>() {
    static SimpleCodec<std::string> codec(
        "string",
        [](const json& in, std::string& v, LoadContext& ctx) {
            if (!in.is_string()) Expected(ctx, "a string", in);
            v = in.get<std::string>();
        },
        [](const std::string& v, DumpContext&) { return json(v); });
    return codec;
}

template <>
const FieldCodec& CodecOf<Vec2>() {
    static SimpleCodec<Vec2> codec(
        "Vec2", [](const json& in, Vec2& v, LoadContext& ctx) { v = ReadVec2(in, ctx); },
        [](const Vec2& v, DumpContext&) { return WriteVec2(v); });
    return codec;
}

template <>
const FieldCodec& CodecOf<Vec3>() {
    static SimpleCodec<Vec3> codec(
        "Vec3",
        [](const json& in, Vec3& v, LoadContext& ctx) {
            // The third entry is optional: [3, 4] becomes (3, 4, 0).
            auto f = ReadFloats(in, ctx, 2, 3, "[x, y] or [x, y, z]");
            v = {f[0], f[1], f.size() == 3 ? f[2] : 0.0f};
        },
        [](const Vec3& v, DumpContext&) { return WriteVec3(v); });
    return codec;
}

template <>
const FieldCodec& CodecOf<Color>() {
    static SimpleCodec<Color> codec(
        "Color", [](const json& in, Color& v, LoadContext& ctx) { v = ReadColor(in, ctx); },
        [](const Color& v, DumpContext&) { return json::array({v.r, v.g, v.b, v.a}); });
    return codec;
}

template <>
const FieldCodec& CodecOf<Box2>() {
    static SimpleCodec<Box2> codec(
        "Box",
        [](const json& in, Box2& v, LoadContext& ctx) {
            // Both keys present and a size of 2 together mean there is no other key, so a misspelt
            // or extra one is refused.
            if (!in.is_object() || !in.contains("center") || !in.contains("extents") || in.size() != 2) {
                ctx.Fail("expected {\"center\": [x, y], \"extents\": [x, y]}");
            }
            {
                // The inner block ends this scope before the one for "extents" begins; otherwise
                // the second would be nested inside "center".
                LoadContext::Scope s(ctx, "center");
                v.center = ReadVec2(in["center"], ctx);
            }
            LoadContext::Scope s(ctx, "extents");
            v.extents = ReadVec2(in["extents"], ctx);
        },
        [](const Box2& v, DumpContext&) {
            return json{{"center", WriteVec2(v.center)}, {"extents", WriteVec2(v.extents)}};
        });
    return codec;
}

template <>
const FieldCodec& CodecOf<Ref<GameObject>>() {
    static SimpleCodec<Ref<GameObject>> codec(
        "object",
        [](const json& in, Ref<GameObject>& v, LoadContext& ctx) {
            std::string path;
            v.reset();
            if (!ReadNamed(in, "object", path, ctx)) return;
            // The capture refers to the field itself, not to a copy, so the field has to stay
            // where it is until the queued step runs.
            ctx.AddPending(path, [&v](GameObject& target, const std::string&) { v = target.Self(); });
        },
        [](const Ref<GameObject>& v, DumpContext&) { return v ? json(v->Path()) : json(nullptr); });
    return codec;
}

template <>
const FieldCodec& CodecOf<TemplateRef>() {
    static SimpleCodec<TemplateRef> codec(
        "template",
        [](const json& in, TemplateRef& v, LoadContext& ctx) {
            // Only the name is kept in the field. It is validated during loading, so a bad
            // template name is reported here and not at first use.
            if (!ReadNamed(in, "template", v.name, ctx)) return;
            ctx.templates.Validate(v.name, ctx);
        },
        [](const TemplateRef& v, DumpContext&) { return v ? json(v.name) : json(nullptr); });
    return codec;
}

template <>
const FieldCodec& CodecOf<ClipRef>() {
    static SimpleCodec<ClipRef> codec(
        "clip",
        [](const json& in, ClipRef& v, LoadContext& ctx) {
            if (!ReadNamed(in, "clip", v.name, ctx)) return;
            // This refuses a name only if a check for "clip" has been registered by now, so
            // registration has to come before loading.
            if (!ContentCatalog::Exists("clip", v.name)) ctx.Fail("no clip named '" + v.name + "'");
        },
        [](const ClipRef& v, DumpContext&) { return v ? json(v.name) : json(nullptr); });
    return codec;
}

template <>
const FieldCodec& CodecOf<ImageRef>() {
    static SimpleCodec<ImageRef> codec(
        "image",
        [](const json& in, ImageRef& v, LoadContext& ctx) {
            if (!ReadNamed(in, "image", v.name, ctx)) return;
            if (!ContentCatalog::Exists("image", v.name)) ctx.Fail("no image named '" + v.name + "'");
        },
        [](const ImageRef& v, DumpContext&) { return v ? json(v.name) : json(nullptr); });
    return codec;
}

// Defines the codec for a vector of E. CodecOf<E>() finishes building the element codec before the
// list codec is built, and statics are destroyed in reverse order, so the reference the list holds
// stays valid to the end.
#define FB_LIST_CODEC(E)                                                  \
    template <>                                                           \
    const FieldCodec& CodecOf<std::vector<E>>() {                         \
        static ListCodec codec(CodecOf<E>(), VectorOpsOf<std::vector<E>>());    \
        return codec;                                                     \
    }
// A new element type needs a line here and its own CodecOf specialisation above.
FB_LIST_CODEC(int)
FB_LIST_CODEC(float)
FB_LIST_CODEC(std::string)
FB_LIST_CODEC(Vec2)
FB_LIST_CODEC(Vec3)
FB_LIST_CODEC(Color)
FB_LIST_CODEC(Box2)
FB_LIST_CODEC(Ref<GameObject>)
FB_LIST_CODEC(TemplateRef)
FB_LIST_CODEC(ClipRef)
#undef FB_LIST_CODEC

}  // namespace fb
