#pragma once
// Sound while the window is minimised: nobody is listening, so the music and effects
// players are held at volume 0 and get back what they had on restore. Only the sources
// change, never the saved volume settings. Volumes that others set meanwhile (a scene's
// music hand-over) are the ones given back. The players call Follow after every frame's
// updates and when the window changes.

namespace fb {
class AudioSource;
class Engine;
}  // namespace fb

namespace game {

class MinimisedSilence {
public:
    // Whether the engine's window is minimised now (false without an engine).
    static bool Minimised();

    void Follow(fb::AudioSource* source, bool minimised);
    bool Holding() const { return holding_; }

private:
    bool holding_ = false;
    float kept_ = 1;  // the volume to give back
};

}  // namespace game
