#include "tools/solver/LaunchScript.h"

#include <cstdio>

#include "platform/app/Script.h"

namespace solver {
namespace {
bool openMenuAtStart = false;
}  // namespace

void OpenMenuAtStart(bool open) { openMenuAtStart = open; }

int PurchaseNamed(const std::string& name) {
    for (int i = 1; i < kPurchaseCount; ++i) {
        if (name == kPurchases[i].powerUp->name) return i;
    }
    return 0;
}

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
    return "frames " + std::to_string(frames) + "\n";
}

std::string BuyLines(int buy, const Pace& pace) {
    if (buy <= 0 || buy >= kPurchaseCount) return "";
    // The tap's lift is its second frame; the gap counts from there.
    return std::string("click ") + kPurchases[buy].button + "\n" + WaitLine(pace.gapFrames - 1);
}

std::string DragLines(int sx, int sy, int ex, int ey, int holdFrames, const Pace& pace) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "down 0 %d %d\nframes 1\nmove 0 %d %d\nframes %d\nup 0\n", sx, sy, ex, ey,
                  pace.dragFrames - 1 + holdFrames);
    return buf;
}

std::string ScriptOf(const std::vector<Step>& steps, const Pace& pace) {
    std::string s = openMenuAtStart ? kStartWaitOpeningMenu : kStartWait;
    for (const Step& step : steps) {
        const Action& a = step.action;
        s += WaitLine(a.delayFrames) + BuyLines(a.buy, pace);
        if (a.power <= 0) {
            s += WaitLine(step.waitFrames);
            continue;
        }
        s += DragLines(step.sx, step.sy, step.ex, step.ey, a.holdFrames, pace);
        int waited = 0;
        if (a.buyInFlight > 0) {
            // The click's touch on frame `buyAtFrame` after the lift, its own lift on the next.
            s += WaitLine(a.buyAtFrame - 1) + "click " + kPurchases[a.buyInFlight].button + "\n";
            waited = a.buyAtFrame + 1;
        }
        s += WaitLine(step.waitFrames - waited);
    }
    return s;
}

}  // namespace solver
