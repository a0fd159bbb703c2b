/*
 * Keeps templates by name, read from the folder on first use or added from memory, and gives one
 * out for real use only after a trial build of it has succeeded. Load finds or reads an entry,
 * Validate builds an instance and discards it, and Get combines the two for ObjectBuilder. That
 * builder calls back into the library for templates inside templates. The validating flag and the
 * chain of names being built are what end this mutual recursion when a template contains itself.
 */
#include "platform/data/TemplateLibrary.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/ContentCatalog.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"
#include "platform/data/ObjectBuilder.h"

namespace fb {

// checkedDeferred counts only while references are deferred. Once deferral ends, the entry is
// built again before use, with its references resolved, and only then becomes validated.
struct TemplateLibrary::Entry {
    nlohmann::json root;
    std::string file;
    std::string refusal;  // the file could not be read or is no template: said once, given to every user
    bool validated = false;
    bool validating = false;
    bool checkedDeferred = false;  // built once with references left to the real load
};

TemplateLibrary::TemplateLibrary(Engine& engine, std::string directory)
    : engine_(engine), directory_(std::move(directory)) {}

TemplateLibrary::~TemplateLibrary() = default;

bool TemplateLibrary::Exists(const std::string& name) const {
    // An entry in memory needs no file, and one whose file was refused still counts as existing.
    if (entries_.count(name)) return true;
    if (!IsSafeContentName(name)) return false;
    // Anything at the name counts (a link that loops, a FIFO): reading it says what is wrong.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(directory_ + "/" + name + ".json", ec);
    return !ec && std::filesystem::exists(status);
}

// Worked out once and kept, with an empty string for no problem. A folder that appears later does
// not change the answer.
const std::string& TemplateLibrary::FolderProblem() {
    if (!folderProblem_) {
        const FolderEntries listed = GuardedFile::List(directory_, ".json", 0);
        folderProblem_ = listed.Ok() ? std::string()
                         : directory_ + (listed.status == FolderEntries::Status::Missing
                                             ? ": the folder is missing"
                                             : ": the folder cannot be read: " + listed.why);
    }
    return *folderProblem_;
}

std::string TemplateLibrary::FileOf(const std::string& name) const {
    auto it = entries_.find(name);
    if (it != entries_.end()) return it->second->file;
    return directory_ + "/" + name + ".json";
}

// The new entry starts unchecked and gets its trial build on first use. It replaces an earlier
// entry of that name, so a reference from Get must not be held across this call.
void TemplateLibrary::Add(const std::string& name, const nlohmann::json& root) {
    auto entry = std::make_unique<Entry>();
    entry->root = root;
    entry->file = "template " + name;
    entries_[name] = std::move(entry);
}

TemplateLibrary::Entry& TemplateLibrary::Load(const std::string& name, LoadContext* from) {
    auto it = entries_.find(name);
    if (it != entries_.end()) {
        if (!it->second->refusal.empty()) throw LoadError(it->second->refusal);
        return *it->second;
    }
    if (!Exists(name)) {
        // Without the folder, every name is missing for the same reason: one line says it.
        if (!FolderProblem().empty()) throw LoadError(FolderProblem());
        std::string what = "no template named '" + name + "'";
        if (from) from->Fail(what);
        throw LoadError(what);
    }
    std::string file = FileOf(name);
    auto entry = std::make_unique<Entry>();
    entry->file = file;
    Entry& ref = *entry;
    // Stored before the file is read, so that a failed read leaves its refusal behind for later
    // calls. `ref` stays valid because the map takes over the pointer and the entry itself does
    // not move.
    entries_[name] = std::move(entry);
    try {
        ref.root = ReadJsonFile(file);
    } catch (const LoadError& e) {
        ref.refusal = e.what();  // read once: every user gets the same line
        throw;
    }
    return ref;
}

void TemplateLibrary::Validate(const std::string& name, LoadContext& from) {
    Entry& entry = Load(name, &from);
    // When A holds B and B holds A again, the inner check of A returns here. The ChainGuard in
    // BuildTemplate then refuses the loop and spells it out.
    if (entry.validated || entry.validating) return;  // a template may name itself
    if (deferReferences_ && entry.checkedDeferred) return;
    entry.validating = true;
    LoadContext ctx(engine_, *this, entry.file);
    ObjectBuilder builder(ctx);
    try {
        builder.BuildTemplate(name, nullptr);
        if (!deferReferences_) ctx.ResolvePending();
    } catch (...) {
        // Neither checked flag is set after a failure, so the next use runs the trial build again
        // and gets a refusal of its own.
        entry.validating = false;
        engine_.DiscardBuilt(builder.Created());
        throw;
    }
    engine_.DiscardBuilt(builder.Created());
    entry.validating = false;
    entry.validated = !deferReferences_;
    entry.checkedDeferred = true;
}

// With the chain A, B and the name A, the message ends in "A -> B -> A". Fail throws before
// push_back, and since no destructor runs for this guard, the chain stays as it was.
TemplateLibrary::ChainGuard::ChainGuard(TemplateLibrary& library, const std::string& name, const LoadContext& ctx)
    : library_(library) {
    auto& chain = library_.chain_;
    auto at = std::find(chain.begin(), chain.end(), name);
    if (at != chain.end()) {
        std::string cycle;
        for (auto it = at; it != chain.end(); ++it) cycle += *it + " -> ";
        ctx.Fail("template '" + name + "' contains itself: " + cycle + name);
    }
    chain.push_back(name);
}

TemplateLibrary::ChainGuard::~ChainGuard() { library_.chain_.pop_back(); }

const nlohmann::json& TemplateLibrary::Get(const std::string& name) {
    Entry& entry = Load(name, nullptr);
    // An entry that is still being validated is let through, because its own trial build comes
    // here for the JSON.
    if (!entry.validated && !entry.validating && !(deferReferences_ && entry.checkedDeferred)) {
        LoadContext ctx(engine_, *this, entry.file);
        Validate(name, ctx);
    }
    return entry.root;
}

}  // namespace fb
