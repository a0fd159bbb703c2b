#pragma once
// Where the loader is while it reads a scene or template: the file, the JSON path,
// the object that relative references start from, and the references still to be
// resolved once the whole tree exists. Every refusal names the file and the path.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fb {

class Engine;
class GameObject;
class TemplateLibrary;

class LoadError : public std::runtime_error {
public:
    explicit LoadError(const std::string& message) : std::runtime_error(message) {}
};

class LoadContext {
public:
    LoadContext(Engine& engine, TemplateLibrary& templates, std::string file)
        : engine(engine), templates(templates), file(std::move(file)) {}

    Engine& engine;
    TemplateLibrary& templates;
    std::string file;               // file being read, as shown in messages
    std::vector<std::string> path;  // JSON path segments
    GameObject* base = nullptr;     // references are relative to this object; nullptr: scene roots

    std::string PathString() const;
    [[noreturn]] void Fail(const std::string& what) const;

    // Pushes one JSON path segment for the lifetime of the scope.
    class Scope {
    public:
        Scope(LoadContext& ctx, std::string segment) : ctx_(ctx) { ctx_.path.push_back(std::move(segment)); }
        Scope(LoadContext& ctx, size_t index) : Scope(ctx, std::to_string(index)) {}
        ~Scope() { ctx_.path.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& ctx_;
    };

    // A reference written as an object path, resolved after the tree is built.
    struct PendingRef {
        std::string objectPath;
        GameObject* base;
        std::string where;  // "file: path" for messages
        std::function<void(GameObject& target, const std::string& where)> apply;
    };
    std::vector<PendingRef> pending;
    void AddPending(std::string objectPath, std::function<void(GameObject&, const std::string&)> apply);
    // Resolves every pending reference; throws LoadError for one that names nothing.
    void ResolvePending();
};

// For state dumps.
class DumpContext {
public:
    explicit DumpContext(Engine& engine) : engine(engine) {}
    Engine& engine;
};

}  // namespace fb
