/*
 * Turns the public fields of an object's components, and of its descendants' components, into
 * property rows, and turns text typed into a row back into JSON. Of gathers the rows through Add
 * and AddParts, which write each field through its codec and shorten the result with Shown. The
 * key given to a row is the one ParseKey takes apart again, and Read looks at the field's present
 * value to decide how typed text is to be understood. No state is kept between calls.
 */
#include "game/editor/FieldRows.h"

#include <cstdio>
#include <sstream>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/data/LoadContext.h"
#include "platform/render/Renderer.h"

namespace game::FieldRows {
namespace {

using nlohmann::json;

// Links, and the template's own wiring (its effects, sounds and images): not the level's to set.
bool IsReference(const fb::FieldCodec& codec) {
    // Codecs are told apart by address. A codec whose type name is found in the type registry
    // counts as well, without being listed here.
    return &codec == &fb::CodecOf<fb::Ref<fb::GameObject>>() || fb::TypeRegistry::Global().Find(codec.TypeName()) ||
           &codec == &fb::CodecOf<std::vector<fb::Ref<fb::GameObject>>>() || &codec == &fb::CodecOf<fb::TemplateRef>() ||
           &codec == &fb::CodecOf<fb::ClipRef>() || &codec == &fb::CodecOf<fb::ImageRef>() ||
           &codec == &fb::CodecOf<std::vector<fb::TemplateRef>>() || &codec == &fb::CodecOf<std::vector<fb::ClipRef>>();
}

// A part's look (its renderers, animators and sounds) is the template's; the words it shows are
// the level's (a sign's board), so a renderer with a text field counts.
bool Shows(const fb::Component& c) {
    if (dynamic_cast<const fb::Animator*>(&c) || dynamic_cast<const fb::AudioSource*>(&c)) return false;
    if (!dynamic_cast<const fb::Renderer*>(&c)) return true;
    const fb::FieldInfo* text = c.Type().FindField("text");
    // A "text" field with any other codec than the plain string one does not let the renderer
    // through.
    return text && text->isPublic && text->codec == &fb::CodecOf<std::string>();
}

void Add(const fb::GameObject& object, const std::string& part, const std::string& prefix,
         std::vector<PropertyPanel::Property>& rows) {
    fb::DumpContext ctx(object.GetEngine());
    for (const auto& c : object.Components()) {
        // The look filter holds for parts only: with an empty part, the object's own renderers and
        // sounds keep their rows.
        if (c->IsDestroyed() || (!part.empty() && !Shows(*c))) continue;
        const std::string& type = c->Type().Name();
        bool headed = false;
        for (const fb::FieldInfo& f : c->Type().Fields()) {
            if (!f.isPublic || IsReference(*f.codec)) continue;
            // The heading waits for the first field that passes, so a component with nothing to
            // show leaves no empty heading.
            if (!headed) {
                rows.push_back({"", part.empty() ? type : part + "  " + type, "", false, false, true});
                headed = true;
            }
            json value;
            f.codec->Write(f.accessConst(*c), value, ctx);
            // Field Speed of a Mover on the part Body/Arm gets the key "Body/Arm:Mover.Speed"; on
            // the object itself it is "Mover.Speed".
            const std::string key = prefix + (part.empty() ? "" : part + ":") + type + "." + f.name;
            rows.push_back({key, f.name, Shown(value), true, value.is_string()});
        }
    }
}

void AddParts(const fb::GameObject& object, const std::string& path, const std::string& prefix,
              std::vector<PropertyPanel::Property>& rows) {
    for (const fb::GameObject* child : object.Children()) {
        const std::string part = path.empty() ? child->Name() : path + "/" + child->Name();
        Add(*child, part, prefix, rows);
        AddParts(*child, part, prefix, rows);
    }
}

std::string Number(double v) {
    if (v == static_cast<double>(static_cast<long long>(v)) && std::fabs(v) < 1e15) {
        // A whole number keeps all its digits: 1234567 stays as it is, where %.6g would make it
        // 1.23457e+06.
        return std::to_string(static_cast<long long>(v));
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

std::string Compact(const json& value) {
    if (value.is_number_float()) return Number(value.get<double>());
    if (value.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + Compact(value[i]);
        return out + "]";
    }
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [k, v] : value.items()) {
            out += (first ? "" : ", ") + json(k).dump() + ": " + Compact(v);
            first = false;
        }
        return out + "}";
    }
    return value.dump();
}

}  // namespace

std::vector<PropertyPanel::Property> Of(const fb::GameObject& object, const std::string& prefix) {
    std::vector<PropertyPanel::Property> rows;
    Add(object, "", prefix, rows);
    AddParts(object, "", prefix, rows);
    return rows;
}

// The first colon ends the part and the first dot after it ends the component, so later dots
// belong to the field. A key without a dot, or with nothing on either side of it, gives nullopt. A
// row prefix such as "level:" would be taken for a part, so the caller strips it first.
std::optional<Key> ParseKey(const std::string& key) {
    Key k;
    std::string rest = key;
    if (const size_t colon = rest.find(':'); colon != std::string::npos) {
        k.part = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    }
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= rest.size()) return std::nullopt;
    k.component = rest.substr(0, dot);
    k.field = rest.substr(dot + 1);
    return k;
}

std::string Shown(const json& value) {
    if (!value.is_string()) return Compact(value);
    std::string out;
    for (char c : value.get<std::string>()) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

json Read(const std::string& text, const json& current, std::string& why) {
    // The present value decides first, so 12 typed into a text field stays the string "12" and is
    // not parsed.
    if (current.is_string()) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                out += '\n';
                ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    // Parsing without exceptions yields a discarded value on bad text. Whatever parses is
    // returned, also when its kind differs from that of the present value.
    json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
    // "1, 2 3" is no JSON but becomes [1, 2, 3]. Each word must parse as a number by itself, and
    // text with no words falls through to the message below.
    if (current.is_array()) {
        std::string spaced = text;
        for (char& c : spaced) {
            if (c == ',' || c == '[' || c == ']') c = ' ';
        }
        std::istringstream in(spaced);
        json list = json::array();
        std::string word;
        while (in >> word) {
            json number = json::parse(word, nullptr, false);
            if (!number.is_number()) {
                why = "\"" + word + "\" is not a number";
                return nullptr;
            }
            list.push_back(number);
        }
        if (!list.empty()) return list;
    }
    why = "\"" + text + "\" is not a value (a number, true or false, a list [...] or \"text\")";
    return nullptr;
}

}  // namespace game::FieldRows
