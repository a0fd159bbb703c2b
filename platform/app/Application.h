#pragma once
// The program around the engine: reads the command line, builds the engine,
// lets the game register and install what it needs, boots, and runs frames:
// headless on a virtual clock of exactly 1/60 s per frame, or in a window at
// the display's rate. Scripts drive both.

#include <functional>
#include <memory>
#include <string>

#include "platform/app/AppOptions.h"
#include "platform/app/Script.h"

namespace fb {

class Engine;

// A window that feeds the engine's input; rendering and presenting happen in the
// render system's part of the frame.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    // Reads pending window events into the engine; false once the window closed.
    virtual bool PumpEvents(Engine& engine) = 0;
};

struct AppHooks {
    // Component types the scenes may name.
    std::function<void()> registerTypes;
    // Systems for this run (physics, UI, rendering, audio, ...).
    std::function<void(Engine&, const AppOptions&)> install;
    // Loads what the game keeps and opens the first scene; false when it could not.
    std::function<bool(Engine&, const AppOptions&)> boot;
    // Opens the window (windowed runs only); nullptr with a message when it cannot.
    std::function<std::unique_ptr<AppWindow>(Engine&, const AppOptions&, std::string& error)> openWindow;
    RunnerServices services;
};

int RunApplication(int argc, const char* const* argv, AppHooks hooks);

}  // namespace fb
