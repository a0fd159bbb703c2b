#include "tools/solver/LaunchScript.h"

#include <cstdio>

#include "platform/app/Script.h"

namespace solver {
namespace {
bool openMenuAtStart = false;
}  // namespace

void OpenMenuAtStart(bool open) { openMenuAtStart = open; }

std::string WaitLine(int frames) {
    if (frames <= 0) return "";
    char buf[64];
    // The shortest decimals that the parser turns back into these frames; float
    // rounding can push a round number over.
    for (const char* format : {"%.2f", "%.3f", "%.4f"}) {
        std::snprintf(buf, sizeof buf, format, frames * kFrame);
        fb::Script s;
        std::string error;
        const std::string line = std::string("wait ") + buf + "\n";
        if (fb::Script::Parse(line, "wait", s, error) && s.commands.size() == 1 && s.commands[0].count == frames) return line;
    }
    std::snprintf(buf, sizeof buf, "wait %.4f\n", (frames - 0.5) * kFrame);
    return buf;
}

std::string BuyLines(int buy) {
    if (buy <= 0 || buy >= kPurchaseCount) return "";
    return std::string("click ") + kPurchases[buy].button + "\nwait 0.3\n";
}

std::string DragLine(int sx, int sy, int ex, int ey) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "drag %d %d %d %d 0.4\n", sx, sy, ex, ey);
    return buf;
}

std::string ScriptOf(const std::vector<Step>& steps) {
    std::string s = openMenuAtStart ? kStartWaitOpeningMenu : kStartWait;
    for (const Step& step : steps) {
        s += WaitLine(step.delayFrames) + BuyLines(step.buy) + DragLine(step.sx, step.sy, step.ex, step.ey) +
             WaitLine(step.waitFrames);
    }
    return s;
}

}  // namespace solver
