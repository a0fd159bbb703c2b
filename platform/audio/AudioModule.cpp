#include "platform/audio/AudioModule.h"

#include <filesystem>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/data/ContentCatalog.h"

namespace fb {

void RegisterAudioTypes() {
    TypeRegistry::Global().Add<AudioSource>();
    ContentCatalog::Register("clip", [](const std::string& name) {
        if (!Engine::HasCurrent()) return true;
        Engine& engine = Engine::Current();
        // A clip whose recipe or folder was refused is said once, where the sounds are loaded;
        // the scenes that name it play without it.
        if (auto* audio = engine.GetSystem<AudioSystem>()) return audio->Clips().Has(name) || audio->Clips().Reported(name);
        // Audio not installed (tools, some tests): a recipe file must still be there.
        std::error_code ec;
        return IsSafeContentName(name) &&
               std::filesystem::is_regular_file(engine.Config().contentDir + "/sounds/" + name + ".json", ec);
    });
}

AudioSystem& InstallAudio(Engine& engine, AudioBackendKind kind) {
    if (auto* existing = engine.GetSystem<AudioSystem>()) return *existing;
    ClipLibrary clips;
    for (const std::string& error : clips.LoadFolder(engine.Config().contentDir + "/sounds")) Log::Line(error);
    // Made on first play, then kept with the player's files: later starts read them.
    if (!engine.Config().dataDir.empty()) clips.SetCache(ClipCache(engine.Config().dataDir + "/sound-cache"));

    std::unique_ptr<AudioBackend> backend;
    if (kind == AudioBackendKind::Mixer) {
        std::string error;
        backend = MixerAudioBackend::Open(error);
        if (!backend) Log::Line("no audio device (" + error + "): the game plays without sound");
    }
    if (!backend) backend = std::make_unique<NullAudioBackend>();
    auto system = std::make_unique<AudioSystem>(engine, std::move(backend), std::move(clips));
    AudioSystem& ref = *system;
    engine.AddSystem(std::move(system));
    return ref;
}

}  // namespace fb
