/*
 * Turns JSON scenes and templates into engine objects and hands refusals of them back as text
 * instead of letting LoadError out. A scene takes two steps: ReadScene or SceneFromJson yields the
 * parsed JSON, then BuildScene creates its objects and resolves the references between them.
 * BuildTemplate does the building step for one template under a given parent. Each build has its
 * own LoadContext and ObjectBuilder, while the template library is shared. CheckAll runs the same
 * building code over the content folder and discards the results.
 */
#include "platform/data/JsonSceneLoader.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/ContentCatalog.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"
#include "platform/data/ObjectBuilder.h"
#include "platform/data/ProjectFile.h"

namespace fb {
namespace {

// BuildScene casts its argument to this type without a check, so it may only be given scenes made
// by ReadScene or SceneFromJson.
struct JsonScene : SceneLoader::Scene {
    std::string file;
    nlohmann::json root;
};

// More than five characters: a bare ".json" is no path, while "a.json" is one.
bool IsSceneFilePath(const std::string& s) { return s.size() > 5 && s.ends_with(".json"); }

}  // namespace

// contentDir_ has to stay declared before templates_ in the class: members are initialised in that
// order, and the template folder's path is made from it.
JsonSceneLoader::JsonSceneLoader(Engine& engine)
    : engine_(engine),
      contentDir_(engine.Config().contentDir),
      templates_(engine, contentDir_ + "/templates") {}

JsonSceneLoader::~JsonSceneLoader() = default;

SceneLoaderFactory JsonSceneLoader::Factory() {
    return [](Engine& engine) { return std::make_unique<JsonSceneLoader>(engine); };
}

std::unique_ptr<ProjectSettings> JsonSceneLoader::ReadProject() {
    return ReadProjectFile(contentDir_ + "/project.json");
}

// "Level1" becomes contentDir_ + "/scenes/Level1.json", while "old/Level1.json" comes back
// unchanged and is not joined to the content folder.
std::string JsonSceneLoader::SceneFile(std::string_view nameOrFile) const {
    std::string s(nameOrFile);
    if (IsSceneFilePath(s)) return s;
    if (!IsSafeContentName(s)) return {};
    return contentDir_ + "/scenes/" + s + ".json";
}

bool JsonSceneLoader::SceneExists(std::string_view nameOrFile) const {
    std::string file = SceneFile(nameOrFile);
    std::error_code ec;  // a path the system cannot even look at (a name too long) is no scene
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

std::string JsonSceneLoader::SceneName(std::string_view nameOrFile) const {
    std::string s(nameOrFile);
    if (IsSceneFilePath(s)) return std::filesystem::path(s).stem().string();
    return s;
}

// `error` is written only on a refusal. The keys and objects inside the JSON are not looked at
// until BuildScene.
std::unique_ptr<SceneLoader::Scene> JsonSceneLoader::ReadScene(std::string_view nameOrFile, std::string& error) {
    auto scene = std::make_unique<JsonScene>();
    scene->file = SceneFile(nameOrFile);
    try {
        scene->root = ReadJsonFile(scene->file);
    } catch (const LoadError& e) {
        error = e.what();
        return nullptr;
    }
    return scene;
}

std::unique_ptr<SceneLoader::Scene> JsonSceneLoader::SceneFromJson(nlohmann::json root, std::string label) {
    auto scene = std::make_unique<JsonScene>();
    scene->file = std::move(label);
    scene->root = std::move(root);
    return scene;
}

// The top level is checked in full before the first object is created, so a bad key there leaves
// nothing to discard. A misspelt "object" is refused as an unknown key, not as a missing list.
void JsonSceneLoader::BuildObjects(const nlohmann::json& root, LoadContext& ctx, ObjectBuilder& builder) {
    if (!root.is_object()) ctx.Fail("expected {\"objects\": [...]}");
    for (const auto& [key, value] : root.items()) {
        if (key != "objects" && key != "comment") {
            LoadContext::Scope s(ctx, key);
            ctx.Fail("unknown key \"" + key + "\"");
        }
    }
    // contains() has to come first: operator[] on a const json must not be asked for an absent
    // key.
    if (!root.contains("objects") || !root["objects"].is_array()) ctx.Fail("expected {\"objects\": [...]}");
    LoadContext::Scope s(ctx, "objects");
    const auto& objects = root["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
        LoadContext::Scope o(ctx, i);
        builder.Build(objects[i], nullptr);
    }
}

SceneLoader::Built JsonSceneLoader::BuildScene(const Scene& base) {
    const auto& scene = static_cast<const JsonScene&>(base);
    LoadContext ctx(engine_, templates_, scene.file);
    ObjectBuilder builder(ctx);
    Built built;
    try {
        BuildObjects(scene.root, ctx, builder);
        // Only now does the whole tree exist, so a reference may name an object written later in
        // the file.
        ctx.ResolvePending();
    } catch (const LoadError& e) {
        built.refused = true;
        built.error = e.what();
    }
    // Taken after a refusal too: the objects created before it must still reach the caller to be
    // discarded.
    built.objects = builder.Created();
    return built;
}

void JsonSceneLoader::CheckAll(std::vector<std::string>& problems) {
    // One line per fault: a template that many scenes use is refused once, with its own file.
    auto add = [&problems](const std::string& problem) {
        if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(problem);
    };
    auto jsonFiles = [&add](const std::string& folder) {
        FolderEntries listed = GuardedFile::List(folder, ".json");
        if (listed.status == FolderEntries::Status::Unreadable) add(folder + ": the folder cannot be read: " + listed.why);
        return listed.files;
    };
    // While deferral is on, a template passes without its references being resolved. The
    // destructor ends it however CheckAll is left, and the next real use of a template then checks
    // it in full.
    struct Defer {
        TemplateLibrary& t;
        explicit Defer(TemplateLibrary& t) : t(t) { t.SetDeferReferences(true); }
        ~Defer() { t.SetDeferReferences(false); }
    } defer(templates_);
    for (const std::string& file : jsonFiles(contentDir_ + "/templates")) {
        std::string name = std::filesystem::path(file).stem().string();
        LoadContext ctx(engine_, templates_, file);
        try {
            if (!IsSafeContentName(name)) ctx.Fail("not a usable template name (letters, digits, '_', '-', '.')");
            templates_.Validate(name, ctx);
        } catch (const LoadError& e) {
            add(e.what());
        }
    }
    for (const std::string& file : jsonFiles(contentDir_ + "/scenes")) {
        LoadContext ctx(engine_, templates_, file);
        ObjectBuilder builder(ctx);
        try {
            BuildObjects(ReadJsonFile(file), ctx, builder);
        } catch (const LoadError& e) {
            add(e.what());
        }
        // Runs after a refusal as well, so that a half-built scene does not stay in the engine
        // while the next one is checked. Its pending references go away with ctx, unresolved.
        engine_.DiscardBuilt(builder.Created());
    }
}

SceneLoader::Built JsonSceneLoader::BuildTemplate(const TemplateRef& templ, GameObject* parent) {
    LoadContext ctx(engine_, templates_, templates_.FileOf(templ.name));
    ObjectBuilder builder(ctx);
    Built built;
    try {
        templates_.Get(templ.name);
        built.root = builder.BuildTemplate(templ.name, parent);
        ctx.ResolvePending();
    } catch (const LoadError& e) {
        built.refused = true;
        built.error = e.what();
        // ResolvePending can throw after root was set. That object is still in the list below, and
        // the caller must not take it for a finished instance.
        built.root = nullptr;
    }
    built.objects = builder.Created();
    return built;
}

}  // namespace fb
