// Generated hostile input through the real game: damaged content folders, garbled scripts, damaged
// data folders and odd command lines, each a fresh case from a seed. Every run must end on its own
// with 0 or 2 (never a signal or the time-out), print no crash or sanitizer report, and say each
// fault once (no line twice). The suite runs a few of each; a soak runs thousands by hand:
//   FB_SOAK_CASES=3000 FB_SOAK_FLINGBALL=build/asan-game/flingball ctest -R HostileSoak
// (FB_SOAK_CASES is the number of content cases; the other kinds run in proportion.)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Damage() puts one of these where a number stood. They sit at or past the edges of the usual
// types: 1e999 overflows a double, 18446744073709551615 is the largest unsigned 64-bit value,
// 9223372036854775808 is one past the signed 64-bit maximum, and 2147483648 and -2147483649 are
// one outside a 32-bit int. 3.4e38 is close under the float maximum. NaN is not valid JSON, and
// "x" is a string where a number was.
const char* const kHostileNumbers[] = {"1e999", "-1e999", "18446744073709551615", "9223372036854775808", "-2147483649",
                                       "1e30", "-1e30", "3.4e38", "1e-45", "-0", "0", "2147483648", "1e6", "NaN", "\"x\""};

// The product is cut down, not rounded: with the default 12, shares of 1.0, 0.66, 0.4 and 0.1 give
// 12, 7, 4 and 1 cases; with 3000 they give 3000, 1980, 1200 and 300. Text that atoi reads as 0
// still gives one case.
int CasesOf(double share) {
    const char* env = std::getenv("FB_SOAK_CASES");
    const int content = env ? std::max(1, std::atoi(env)) : 12;
    return std::max(1, static_cast<int>(content * share));
}

// A path from the environment is made absolute here because RunGame() changes into the case's
// folder first, where a relative one would no longer lead to the game.
std::string Game() {
    const char* env = std::getenv("FB_SOAK_FLINGBALL");
    return env ? fs::absolute(env).string() : std::string(FB_BINARY_DIR) + "/flingball";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller goes on to resize it or start the game.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// One generated case: what was done to it, for the failure message.
struct Soak {
    // The one source of chance in a case. An added, removed or reordered draw changes what the
    // later draws of the same seed give, so old case numbers then stand for other cases.
    std::mt19937 random;
    std::vector<std::string> did;

    explicit Soak(unsigned seed) : random(seed) {}
    // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap to the largest size_t; callers check
    // for empty text or add 1 to the size first.
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[Below(v.size())]; }
    bool OneIn(size_t n) { return Below(n) == 0; }

    // Replaces the file at `p` with something that is no file, or no small one.
    void NoFile(const fs::path& p) {
        // The old entry must go first: mkfifo and create_symlink fail on a name that exists, and
        // WriteFile would write through a link left by an earlier turn. Errors go into ec, so a
        // failed step does not throw and end the test.
        std::error_code ec;
        fs::remove_all(p, ec);
        switch (Below(6)) {
            // Opening a FIFO for reading blocks until a writer comes, and none does here, so a
            // game that opens it blindly hangs into the time-out.
            case 0: ::mkfifo(p.c_str(), 0600); did.push_back(p.filename().string() + " as a FIFO"); break;
            // Reading this to its end never finishes, so only a check of the file's kind or a cap
            // on the bytes read gets past it.
            case 1: fs::create_symlink("/dev/zero", p, ec); did.push_back(p.filename().string() + " -> /dev/zero"); break;
            // The target is the bare file name, looked up in the link's own folder, so the link
            // leads back to itself and opening it fails with too many levels of links.
            case 2: fs::create_symlink(p.filename(), p, ec); did.push_back(p.filename().string() + " -> itself"); break;
            case 3: fs::create_symlink("/proc/self/mem", p, ec); did.push_back(p.filename().string() + " -> /proc/self/mem"); break;
            case 4:
                // resize_file needs a file that exists, hence the one byte first. The rest is a
                // hole that reads as zeros and takes next to no disk space on file systems with
                // sparse files.
                WriteFile(p, "{");
                fs::resize_file(p, 2ull << 30, ec);  // what a machine survives should a regression read it
                did.push_back(p.filename().string() + " of 2 GB");
                break;
            default: fs::create_directories(p / "inside", ec); did.push_back(p.filename().string() + " as a folder"); break;
        }
    }

    // Damages the bytes of a file in one of several ways.
    void Damage(const fs::path& p) {
        // Both callers make sure that `p` is a regular file: reading a FIFO would block the test
        // itself. A kind of damage that finds nothing to work on breaks out early; the text is
        // then written back as it was and `did` gets no entry.
        std::string text = ReadFile(p);
        const std::string name = p.filename().string();
        switch (Below(7)) {
            case 0:
                for (size_t i = 0, n = 1 + Below(8); i < n && !text.empty(); ++i) text[Below(text.size())] = static_cast<char>(Below(256));
                did.push_back(name + ": bytes flipped");
                break;
            case 1:
                // The new length is below the old one, so at least one byte goes: 10 bytes become
                // 0 to 9.
                text.resize(text.empty() ? 0 : Below(text.size()));
                did.push_back(name + ": cut short");
                break;
            case 2: {
                // A number of the file becomes a hostile one.
                std::vector<size_t> at;
                for (size_t i = 0; i < text.size(); ++i) {
                    // A number starts at a digit that has no letter or digit before it, so the 1
                    // of "Level1" is passed over and "12" counts once. A minus sign is not part of
                    // it: -3 replaced by -1e30 becomes --1e30. In 1.5 the 5 is a start of its own,
                    // as a dot comes before it.
                    if (std::isdigit(static_cast<unsigned char>(text[i])) && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) at.push_back(i);
                }
                if (at.empty()) break;
                const size_t start = Pick(at);
                size_t end = start;
                while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
                const std::string number = kHostileNumbers[Below(std::size(kHostileNumbers))];
                text.replace(start, end - start, number);
                did.push_back(name + ": a number as " + number);
                break;
            }
            case 3: {
                // A list grows past its cap: the first element of a list, many times over.
                const size_t open = text.find('[', Below(text.size() + 1));
                // The search starts at a random offset, so any list of the file can be hit, but
                // there may be no bracket after that offset.
                if (open == std::string::npos) break;
                const size_t comma = text.find_first_of(",]", open + 1);
                // An empty list has no element to repeat. The cut is made at the first comma or
                // bracket, whatever it belongs to: [1, 2] gives the item 1 and stays well formed,
                // while a list of objects may give half an object and so broken JSON.
                if (comma == std::string::npos || comma == open + 1) break;
                const std::string item = text.substr(open + 1, comma - open - 1);
                std::string many;
                for (size_t i = 0, n = 1000 + Below(4000); i < n; ++i) many += item + ",";
                text.insert(open + 1, many);
                did.push_back(name + ": a list grown by thousands");
                break;
            }
            case 4:
                text = "\xEF\xBB\xBF" + text;
                did.push_back(name + ": a byte-order mark");
                break;
            case 5: {
                const size_t at = text.find(':');
                if (at == std::string::npos) break;
                // The nested value goes before the old one: {"a": 1} becomes {"a":[[...1...]], 1}.
                // The parser meets the depth first, and the leftover value after the comma is a
                // syntax error behind it.
                text.insert(at + 1, std::string(100, '[') + "1" + std::string(100, ']') + ",");
                did.push_back(name + ": nested 100 deep");
                break;
            }
            default:
                text += std::string(Below(3) * 1000, '\0');
                // FF and FE occur nowhere in UTF-8, and C3 opens a two-byte character whose second
                // byte need not follow. The place may be inside a string, between tokens or among
                // the zero bytes added above.
                text.insert(Below(text.size() + 1), "\xFF\xFE\xC3");
                did.push_back(name + ": bad UTF-8");
                break;
        }
        WriteFile(p, text);
    }
};

struct Run {
    int exitCode;
    std::string output;
};

// `args` goes to the shell as it stands, so callers quote odd values themselves. The cd makes
// relative names such as content and data mean the case's own folder. After 60 seconds timeout
// sends TERM, and KILL 5 seconds later; its exit code is then 124 or 137, which ExpectCleanEnd()
// does not accept. Input from /dev/null keeps the game from waiting on a terminal.
Run RunGame(const fbtest::TempDir& dir, const std::string& args, bool windowed = false) {
    const std::string display = windowed ? "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " : "";
    auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " + display + "timeout -k 5 60 " +
                                fbtest::ShellQuote(Game()) + " " + args + " </dev/null");
    return {r.exitCode, r.output};
}

// What every run must be: over on its own, with 0 or 2, no crash or sanitizer report, no line twice.
void ExpectCleanEnd(const Run& r, const Soak& s, const std::string& what) {
    std::string story = what + ":";
    for (const std::string& d : s.did) story += " [" + d + "]";
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << story << "\nexit " << r.exitCode << "\n" << r.output;
    // The exit code alone is not enough: the undefined behaviour sanitizer by default prints
    // "runtime error" and lets the program go on, so such a run can still end with 0.
    for (const char* bad : {"terminate called", "runtime error", "Sanitizer", "Aborted", "Segmentation"}) {
        EXPECT_EQ(r.output.find(bad), std::string::npos) << story << "\n" << r.output;
    }
    std::map<std::string, int> seen;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // Lines are compared whole, so two messages that differ in a single character count as two
        // faults.
        EXPECT_EQ(++seen[line], 1) << story << ": said twice: " << line;
    }
}

std::vector<fs::path> ContentFiles(const fs::path& content) {
    std::vector<fs::path> files{content / "project.json"};
    for (const char* folder : {"scenes", "templates", "sounds", "animations", "ads"}) {
        for (const auto& e : fs::directory_iterator(content / folder)) files.push_back(e.path());
    }
    // A folder is listed in no set order; without the sort the same seed could pick another file
    // on another machine.
    std::sort(files.begin(), files.end());
    return files;
}

const char* const kReplay = FB_SOURCE_DIR "/tests/replays/Level1.txt";

TEST(HostileSoak, DamagedContentFolders) {
    const int cases = CasesOf(1.0);
    for (int n = 0; n < cases; ++n) {
        // The seed depends on the case number alone, so a longer soak begins with the same cases
        // as a short one, and a failing number can be run again.
        Soak s(1000 + n);
        fbtest::TempDir dir;
        const fs::path content = dir / "content";
        fs::copy(FB_CONTENT_DIR, content, fs::copy_options::recursive);
        const std::vector<fs::path> files = ContentFiles(content);
        for (size_t m = 0, count = 1 + s.Below(3); m < count; ++m) {
            if (s.OneIn(8)) {
                const char* folders[] = {"sounds", "animations", "templates", "ads", "scenes"};
                const fs::path folder = content / folders[s.Below(5)];
                if (s.OneIn(2)) {
                    fs::remove_all(folder);
                    s.did.push_back(folder.filename().string() + " removed");
                } else {
                    s.NoFile(folder);
                }
            } else {
                const fs::path file = s.Pick(files);
                std::error_code ec;  // inside a folder made a loop, nothing is regular
                // The list was made before any damage, so a file may since have gone with its
                // folder or been turned into something else. Such a turn is lost, and a case can
                // end up with fewer changes than drawn.
                if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
                if (s.OneIn(5)) {
                    s.NoFile(file);
                } else {
                    s.Damage(file);
                }
            }
        }
        const char* runs[] = {"--frames 20", "--scene MainMenuScene --frames 60", "--scene AdsLab --frames 30",
                              "--seed 1 --size 1280x720 --scene Level1 --script " FB_SOURCE_DIR "/tests/replays/Level1.txt"};
        const std::string args = std::string("--headless --content content --data-dir data ") + runs[s.Below(4)];
        ExpectCleanEnd(RunGame(dir, args), s, "content case " + std::to_string(n) + " (" + args + ")");
        // The checks in ExpectCleanEnd() do not stop the test, so the loop asks here and ends at
        // the first bad case.
        if (HasFailure()) return;
    }
}

TEST(HostileSoak, GarbledScripts) {
    const std::vector<std::string> words = {"frames", "wait", "down", "move", "up", "drag", "tap", "click", "key", "text",
                                            "wheel", "pad", "goto", "timescale", "window", "screenshot", "dump", "quit"};
    // Numbers at and past likely limits, names, and paths that lead outside the folder or nowhere.
    // The last one is 305 bytes long, over the 255 that common Linux file systems allow for a file
    // name.
    const std::vector<std::string> args = {"0", "1", "-1", "9", "10", "1e6", "1e7", "3600", "3601", "nan", "inf", "-inf",
                                           "1e39", "0x10", "99999999999999999999", "escape", "stick", "left", "blur",
                                           "Level1", "../../etc/passwd", "/proc/self/mem", "x.json", "x.png",
                                           "no/such/folder/x.json", "ButtonPlay", std::string(300, 'a') + ".json"};
    const int cases = CasesOf(0.66);
    for (int n = 0; n < cases; ++n) {
        Soak s(5000 + n);
        fbtest::TempDir dir;
        fs::copy(std::string(FB_SOURCE_DIR) + "/tests/fixtures/runner/content", dir / "content", fs::copy_options::recursive);
        std::string script = s.OneIn(4) ? "\xEF\xBB\xBF" : "";
        for (size_t i = 0, lines = 1 + s.Below(40); i < lines; ++i) {
            if (s.OneIn(10)) {
                // Up to 199 random bytes, which may hold line ends and zeros, so one garbled line
                // can become several.
                for (size_t b = 0, len = s.Below(200); b < len; ++b) script += static_cast<char>(s.Below(256));
            } else {
                script += s.Pick(words);
                for (size_t a = 0, count = s.Below(6); a < count; ++a) script += " " + s.Pick(args);
            }
            script += s.OneIn(5) ? "\r\n" : "\n";
        }
        dir.Write("script.txt", script);
        s.did.push_back(std::to_string(script.size()) + " bytes of script");
        ExpectCleanEnd(RunGame(dir, "--headless --content content --data-dir data --frames 200 --script script.txt"), s,
                       "script case " + std::to_string(n));
        if (HasFailure()) return;
    }
}

TEST(HostileSoak, DamagedDataFolders) {
    // A data folder as a few runs of the game leave it, the window's place and the ghost included.
    fbtest::TempDir first;
    // The cases below copy the folder this run leaves behind, so without a good run there is
    // nothing to damage and the test stops.
    ASSERT_EQ(RunGame(first, std::string("--headless --seed 1 --size 1280x720 --scene Level1 --data-dir data --script ") + kReplay).exitCode, 0);
    first.Write("data/window.json", R"({"x": 10, "y": 20, "width": 800, "height": 600, "fullscreen": false})");
    first.Write("data/ghost.json", R"({"shotGhost": false})");
    const std::vector<std::string> names = {"Pi.dat", "Li.dat", "Si.dat", "device.id", "window.json", "ghost.json",
                                            "Pi.dat.tmp", "Li.dat.tmp"};
    const int cases = CasesOf(0.4);
    for (int n = 0; n < cases; ++n) {
        Soak s(9000 + n);
        fbtest::TempDir dir;
        fs::copy(first / "data", dir / "data", fs::copy_options::recursive);
        bool windowed = false;
        // What NoFile() put under a name, as the game must leave it; compared after the run.
        std::map<std::string, fs::file_type> noFiles;
        for (size_t m = 0, count = 1 + s.Below(3); m < count; ++m) {
            const std::string name = s.Pick(names);
            const fs::path file = dir / ("data/" + name);
            windowed = windowed || name == "window.json";
            std::error_code ec;
            // A name that is not in the folder, as a .tmp file may not be, cannot be damaged, so
            // it gets a non-file instead. The same holds for a name that an earlier turn already
            // replaced with one.
            if (s.OneIn(3) || !fs::is_regular_file(fs::symlink_status(file, ec))) {
                s.NoFile(file);
                if (name.find(".tmp") == std::string::npos) noFiles[name] = fs::symlink_status(file).type();
            } else {
                s.Damage(file);
                // A 2 GB file is regular and can still be damaged in a later turn; its name then
                // no longer counts as a non-file.
                noFiles.erase(name);
            }
        }
        // The window's file is read and written by a windowed start only, which plays in real time:
        // a few frames there, a completed level (and its saves) headless.
        const std::string args = windowed ? "--data-dir data --frames 10"
                                          : std::string("--headless --seed 1 --size 1280x720 --scene Level1 --data-dir data "
                                                        "--script ") + kReplay;
        ExpectCleanEnd(RunGame(dir, args, windowed), s, "data case " + std::to_string(n));
        // What could not be read is never replaced.
        for (const auto& [name, type] : noFiles) {
            if (type == fs::file_type::regular) continue;  // a 2 GB file is damaged, and goes aside
            // symlink_status looks at the link and not at its target, so a link replaced by a real
            // file shows up as a changed type.
            EXPECT_EQ(fs::symlink_status(dir / ("data/" + name)).type(), type) << "data case " << n << ": " << name;
        }
        if (HasFailure()) return;
    }
}

TEST(HostileSoak, OddCommandLines) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> options = {
        {"--size", {"0x0", "1x1", "16384x16384", "16385x10", "-1x5", "1280x", "x720", "99999999999x1", "1e3x1e3"}},
        {"--frames", {"0", "-1", "1000000001", "1e9", "nan", "5"}},
        {"--seed", {"0", "-1", "18446744073709551616", "0x10", "7"}},
        {"--service", {"http://127.0.0.1:99999999999", "http://127.0.0.1:0", "http://:80", "http://127.0.0.1:-1",
                       "ftp://host", "http://user:pw@host:1", "http://[::1]:1", "http://127.0.0.1:1/x y", "http://h:65535"}},
        {"--scene", {"Level1", "NoSuchScene", "../scenes/Level1", "/proc/self/mem.json", std::string(400, 'L'), "x.json"}},
        {"--script", {"/proc/self/mem", "/dev/zero", "/proc/kmsg", ".", "missing.txt", "fifo.txt"}},
        {"--data-dir", {"/proc", "/dev/null", "file.txt", "fifo.txt", std::string(5000, 'd'), "new/deep/folder"}},
        {"--content", {"nowhere", "file.txt", "/", "/proc/self"}},
        {"--ads", {"house", "test", "none", ""}},
        {"--log", {"/dev/full", ".", "game.log", "no/such/folder/x.log"}},
    };
    const int cases = CasesOf(0.1);
    for (int n = 0; n < cases; ++n) {
        Soak s(13000 + n);
        fbtest::TempDir dir;
        dir.Write("file.txt", "not a folder");
        // Some values below name fifo.txt and file.txt relative to the case's folder, so both must
        // be there before the game starts.
        ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
        fs::copy(std::string(FB_SOURCE_DIR) + "/tests/fixtures/runner/content", dir / "content", fs::copy_options::recursive);
        std::string args = "--headless --content content --frames 5";
        for (size_t m = 0, count = 1 + s.Below(3); m < count; ++m) {
            const auto& [name, values] = s.Pick(options);
            // Drawn options come after the fixed ones and may repeat them or each other, as in
            // --frames 5 --frames nan. The quoting keeps an empty value, or one with a space, as a
            // single argument.
            args += " " + name + " " + fbtest::ShellQuote(s.Pick(values));
        }
        ExpectCleanEnd(RunGame(dir, args), s, "command line case " + std::to_string(n) + " (" + args + ")");
        if (HasFailure()) return;
    }
}

}  // namespace
