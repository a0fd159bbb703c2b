/*
 * Builds the text that tells a new player how to play and which scenes can be started by name. The
 * instructions are one fixed string, while the scene list is read from the content folder at each
 * call. SceneNames reads and sorts the names, and HowToPlayText wraps them into indented lines
 * below the instructions.
 */
#include "platform/app/HowToPlay.h"

#include <algorithm>
#include <filesystem>

#include "platform/data/GuardedFile.h"

namespace fb {

std::vector<std::string> SceneNames(const std::string& contentDir) {
    std::vector<std::string> names;
    for (const std::string& file : GuardedFile::List(contentDir + "/scenes", ".json").files) {
        // stem() drops the folder and only the last extension: scenes/a.b.json gives a.b.
        names.push_back(std::filesystem::path(file).stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string HowToPlayText(const std::string& contentDir) {
    std::string text = R"(
How to play:
  Drag from the resting ball, like a slingshot: the band shows the pull, from
  yellow to red as the power grows, and the dotted line shows the flight; let
  go to launch. Reach the portal in as few jumps as you can. Faint
  violet dots show your last shot's real flight (Settings turns them off).
  Leaving the window pauses a level; Resume carries on.
  Drag anywhere else to pan the view; the mouse wheel zooms.
  R in a level starts it again; M mutes and unmutes music and effects.
  F11 switches fullscreen on and off. Escape goes back (closes a panel, leaves a
  level, asks to quit in the main menu); Return presses a panel's main button.
  Quit in the main menu or closing the window ends the game. Progress is saved
  in the data folder.
  Gamepad: pull the left stick away from where the ball should fly (the same
  dotted line; further is harder); A or a trigger launches; the stick back in
  the middle drops the aim; the d-pad moves it a little at a time; B goes back.
  In menus and panels the d-pad moves the gold frame between buttons, A presses,
  left and right move a framed slider.
  With no display the window cannot open: the game exits with status 2, and
  --headless runs it without one.
  Create in the main menu opens the level editor; the levels you save there are
  the data folder's levels/NAME.json, played from the level list's My levels or
  with --scene PATH/NAME.json. Prove finds a route into the portal and so the
  par; Export writes a proved level as shared/NAME.flingball in the data folder.
  Drop such a file on the window to import it: it joins My levels once its
  proof, played again in the background, reaches the portal.

Scenes for --scene:)";
    const std::vector<std::string> names = SceneNames(contentDir);
    // The fixed text ends in a colon with no line break, so this note finishes that line, while a
    // list starts on the next one.
    if (names.empty()) return text + " (none found in " + contentDir + "/scenes)\n";
    std::string line = " ";
    for (const std::string& name : names) {
        // The 1 is the space before the name, so a line holds at most 78 characters once a name is
        // added: at 70 characters a 7-letter name still fits and an 8-letter one starts a new
        // line.
        if (line.size() + name.size() + 1 > 78) {
            text += "\n" + line;
            line = " ";
        }
        line += " " + name;
    }
    // The loop adds a line only when the next name overflows it, so the last one is added here.
    return text + "\n" + line + "\n";
}

}  // namespace fb
