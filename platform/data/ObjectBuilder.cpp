/*
 * Creates engine objects from JSON descriptions, depth-first, and stops at the first thing it
 * cannot accept by throwing LoadError through the context. Build makes a plain object itself or
 * has BuildTemplate make an instance; the JSON keys then go to ApplyKeys, which comes back to
 * Build for children. Overrides reuse ApplyKeys on objects that the template has already made.
 * Each new object is recorded in created_ at once and nothing is undone here on a refusal, so the
 * owner of the builder has to discard that list.
 */
#include "platform/data/ObjectBuilder.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/LoadContext.h"
#include "platform/data/TemplateLibrary.h"

namespace fb {
namespace {

using json = nlohmann::json;

// The test is written as !(x <= limit) so that NaN, for which every such comparison is false, is
// refused too. It is made on the double, before narrowing to float.
float Number(const json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.Fail("expected a number");
    const double v = j.get<double>();
    if (!(std::fabs(v) <= ObjectBuilder::kMostNumber)) ctx.Fail("must be between -1000000 and 1000000");
    return static_cast<float>(v);
}

// With two entries z becomes defaultZ: [3, 4] as a position keeps the object's present z, and as a
// scale gives (3, 4, 1). The scopes add the index, so a bad y is reported at entry 1.
Vec3 ReadVec3(const json& j, LoadContext& ctx, float defaultZ) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) ctx.Fail("expected [x, y] or [x, y, z]");
    Vec3 v;
    {
        LoadContext::Scope s(ctx, 0);
        v.x = Number(j[0], ctx);
    }
    {
        LoadContext::Scope s(ctx, 1);
        v.y = Number(j[1], ctx);
    }
    v.z = defaultZ;
    if (j.size() == 3) {
        LoadContext::Scope s(ctx, 2);
        v.z = Number(j[2], ctx);
    }
    return v;
}

// Objects nested inside each other now, across every builder (templates build through their own):
// a bound on our recursion whatever the files hold.
thread_local int g_nesting = 0;

// Counts one level for each Build call in progress; level 64 is accepted and level 65 refused. On
// refusal the count is taken back by hand, because the destructor does not run when the
// constructor throws. Without that the count would stay one too high for later loads on this
// thread.
struct NestingGuard {
    explicit NestingGuard(LoadContext& ctx) {
        if (++g_nesting > ObjectBuilder::kMaxNesting) {
            --g_nesting;
            ctx.Fail("objects nested deeper than " + std::to_string(ObjectBuilder::kMaxNesting) +
                     " levels (templates included)");
        }
    }
    ~NestingGuard() { --g_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

// For an instance the template is built whole first and the instance's own keys are applied on
// top: {"template": "Crate", "position": [1, 2]} changes x and y of the new root and keeps its z
// and everything else from Crate.
GameObject* ObjectBuilder::Build(const json& desc, GameObject* parent) {
    if (!desc.is_object()) ctx_.Fail("expected an object description");
    NestingGuard nesting(ctx_);
    if (desc.contains("template")) {
        std::string name;
        {
            LoadContext::Scope s(ctx_, "template");
            const json& t = desc["template"];
            if (!t.is_string() || t.get<std::string>().empty()) ctx_.Fail("expected a template name");
            name = t.get<std::string>();
            // Checked while the path still ends in "template", so that an unknown name is reported
            // at the place that uses it. The Get inside BuildTemplate has no such context to
            // report with.
            ctx_.templates.Validate(name, ctx_);
        }
        GameObject* root = BuildTemplate(name, parent);
        // BuildTemplate has put the caller's file, path and base back by now, so faults in these
        // keys are reported in the caller's file and references in them start from the caller's
        // base.
        ApplyKeys(*root, desc, true);
        return root;
    }
    if (!desc.contains("name") || !desc["name"].is_string()) {
        ctx_.Fail("an object needs a \"name\" string");
    }
    GameObject* object = NewObject(desc["name"].get<std::string>(), parent);
    ApplyKeys(*object, desc, false);
    return object;
}

// The limit counts this builder's objects, those of nested template instances included: the 4096th
// is made and the next one refused. The trial builds of TemplateLibrary::Validate have builders of
// their own and do not count here.
GameObject* ObjectBuilder::NewObject(const std::string& name, GameObject* parent) {
    if (created_.size() >= kMaxObjects) {
        ctx_.Fail("more than " + std::to_string(kMaxObjects) + " objects in one scene or template (templates included)");
    }
    GameObject* object = ctx_.engine.NewObject(name, parent);
    created_.push_back(object);
    return object;
}

GameObject* ObjectBuilder::BuildTemplate(const std::string& name, GameObject* parent) {
    const json& root = ctx_.templates.Get(name);  // checks it first, through its own builder
    // Throws when this template is already being built further up, which ends the recursion of a
    // template that contains itself.
    TemplateLibrary::ChainGuard chain(ctx_.templates, name, ctx_);
    // The template's own file and path for its messages; the caller's come back however this ends
    // (a refusal unwinds through the caller's path scopes).
    struct Restore {
        LoadContext& ctx;
        std::string file;
        std::vector<std::string> path;
        GameObject* base;
        ~Restore() {
            ctx.file = std::move(file);
            ctx.path.swap(path);
            ctx.base = base;
        }
    } restore{ctx_, ctx_.file, {}, ctx_.base};
    // The swap gives the template an empty path and keeps the caller's segments in `restore`. They
    // must be back before the caller's Scope destructors run, since each of those pops one
    // segment.
    restore.path.swap(ctx_.path);
    ctx_.file = ctx_.templates.FileOf(name);

    // References inside a template are relative to its root, which does not exist
    // until it is built: build it first, then its contents with the root as base.
    if (!root.is_object() || !root.contains("name") || !root["name"].is_string()) {
        ctx_.Fail("a template needs one root object with a \"name\" string");
    }
    if (root.contains("template")) ctx_.Fail("a template's root cannot itself be a template instance");
    GameObject* object = NewObject(root["name"].get<std::string>(), parent);
    // Set before the keys are applied, because the fields read there may hold references that
    // start from this root.
    ctx_.base = object;
    ApplyKeys(*object, root, false);
    return object;
}

// nlohmann::json keeps object keys sorted, so they are applied alphabetically whatever order the
// file has. "children" thus comes before "overrides", and an override path can reach an extra
// child of the instance. isTemplateInstance lets the instance-only keys through and makes
// component entries match existing components first.
void ObjectBuilder::ApplyKeys(GameObject& object, const json& desc, bool isTemplateInstance) {
    for (const auto& [key, value] : desc.items()) {
        LoadContext::Scope s(ctx_, key);
        if (key == "name") {
            if (!value.is_string() || value.get<std::string>().empty()) ctx_.Fail("expected a non-empty name");
            object.SetName(value.get<std::string>());
        } else if (key == "template") {
            if (!isTemplateInstance) ctx_.Fail("\"template\" is only allowed on a template instance");
        } else if (key == "active") {
            if (!value.is_boolean()) ctx_.Fail("expected true or false");
            object.SetActive(value.get<bool>());  // no call-ins while building
        } else if (key == "position") {
            object.SetLocalPosition(ReadVec3(value, ctx_, object.LocalPosition().z));
        } else if (key == "rotation") {
            object.SetLocalRotation(Number(value, ctx_));
        } else if (key == "scale") {
            object.SetLocalScale(ReadVec3(value, ctx_, 1.0f));
        } else if (key == "layer") {
            int layer = -1;
            // The index stays -1 for anything but a string, so a wrong type and an unknown layer
            // share one refusal.
            if (value.is_string()) layer = ctx_.engine.LayerIndex(value.get<std::string>());
            if (layer < 0) ctx_.Fail("expected the name of a layer in project.json");
            object.SetLayer(layer);
        } else if (key == "components") {
            ApplyComponents(object, value, isTemplateInstance);
        } else if (key == "children") {
            if (!value.is_array()) ctx_.Fail("expected an array of objects");
            for (size_t i = 0; i < value.size(); ++i) {
                LoadContext::Scope c(ctx_, i);
                Build(value[i], &object);
            }
        } else if (key == "overrides") {
            if (!isTemplateInstance) ctx_.Fail("\"overrides\" is only allowed on a template instance");
            ApplyOverrides(object, value);
        } else {
            ctx_.Fail("unknown key \"" + key + "\"");
        }
    }
}

void ObjectBuilder::ApplyOverrides(GameObject& root, const json& overrides) {
    if (!overrides.is_object()) ctx_.Fail("expected {\"Child/Path\": {...}}");
    for (const auto& [path, value] : overrides.items()) {
        LoadContext::Scope s(ctx_, path);
        GameObject* target = root.FindByPath(path);
        if (!target) ctx_.Fail("the template has no object at '" + path + "'");
        if (!value.is_object()) ctx_.Fail("expected an object of overrides");
        // ApplyKeys is called with true below and would let both keys through, so they have to be
        // stopped here.
        if (value.contains("template") || value.contains("overrides")) {
            ctx_.Fail("an override cannot name a template or nest overrides");
        }
        ApplyKeys(*target, value, true);
    }
}

// As overrides, entries are matched to existing components by type and order. If the template has
// two Breakable components, the first Breakable entry changes the first, the second entry changes
// the second, and a third adds a new one. Outside a template instance each entry adds a component.
void ObjectBuilder::ApplyComponents(GameObject& object, const json& list, bool isOverride) {
    if (!list.is_array()) ctx_.Fail("expected an array of components");
    if (list.size() + object.Components().size() > kMaxComponents) {
        ctx_.Fail("more than " + std::to_string(kMaxComponents) + " components on one object");
    }
    std::vector<Component*> overridden;
    for (size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope s(ctx_, i);
        const json& entry = list[i];
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            ctx_.Fail("a component needs a \"type\" string");
        }
        std::string typeName = entry["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Global().Find(typeName);
        if (!type) {
            LoadContext::Scope t(ctx_, "type");
            ctx_.Fail("unknown component \"" + typeName + "\"");
        }
        Component* target = nullptr;
        if (isOverride) {
            for (const auto& c : object.Components()) {
                if (&c->Type() == type && std::find(overridden.begin(), overridden.end(), c.get()) == overridden.end()) {
                    target = c.get();
                    break;
                }
            }
        }
        if (!target) target = object.AddComponent(*type);
        // An added component is noted as well, so that a later entry of the same type does not
        // change the one just added.
        overridden.push_back(target);
        ApplyFields(*target, entry);
    }
}

// "type" is skipped because it has already picked the component's class, while "Type" with a
// capital is looked up as a field. "enabled" is taken before the lookup and goes to the engine, so
// a declared field of that name cannot be set from JSON.
void ObjectBuilder::ApplyFields(Component& component, const json& entry) {
    const TypeInfo& type = component.Type();
    for (const auto& [key, value] : entry.items()) {
        if (key == "type") continue;
        LoadContext::Scope s(ctx_, key);
        if (key == "enabled") {
            if (!value.is_boolean()) ctx_.Fail("expected true or false");
            ctx_.engine.SetComponentEnabled(component, value.get<bool>());
            continue;
        }
        const FieldInfo* field = type.FindField(key);
        if (!field) ctx_.Fail("unknown field \"" + key + "\" of " + type.Name());
        if (!field->isPublic) ctx_.Fail("field \"" + key + "\" of " + type.Name() + " is private");
        field->codec->Read(value, field->access(component), ctx_);
    }
}

}  // namespace fb
