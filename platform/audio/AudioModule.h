#pragma once
// Registration of the audio component types, and the audio system's installation.

#include "platform/audio/AudioBackend.h"

namespace fb {

class AudioSystem;
class Engine;

// Registers AudioSource, and the check that refuses scene fields naming a clip
// that content/sounds does not hold.
void RegisterAudioTypes();

// Reads the recipes of the engine's content/sounds (a refused recipe is logged and
// its clip left out) and installs the audio system. Mixer falls back to the null
// backend, with a log line, when no device opens. Installing twice returns the
// system already there.
AudioSystem& InstallAudio(Engine& engine, AudioBackendKind kind);

}  // namespace fb
