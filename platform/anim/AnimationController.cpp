/*
 * Loads animation controllers from JSON and samples their tracks. Load finds the file, reads it
 * within a size limit and caches the result; Parse checks the text and builds states first, then
 * the transitions that refer to them. The readers below it throw Bad with the place inside the
 * document, and Parse adds the file name and returns null, so callers see an error text and no
 * exception of these kinds. Track::Sample is the part used during play: it gives a track's value
 * at a given time.
 */
#include "platform/anim/AnimationController.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/data/ContentCatalog.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace fb {
using json = nlohmann::ordered_json;  // states keep the order of the file

namespace {

// A content error, worded as the place in the document and what was expected there. Parse is the
// one that catches it.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Eases in and out with zero slope at both ends: 0, 0.5 and 1 stay as they are, while 0.25 becomes
// 0.15625.
float SmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

Vec2 Mix(Vec2 a, Vec2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
// The overloads let Track::Sample be written once for all value types. Angles blend as plain
// numbers, so a rotation from 350 to 10 turns back through 180 and does not take the short way.
float Mix(float a, float b, float t) { return Lerp(a, b, t); }
Color Mix(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Times, offsets, factors and degrees alike: far beyond any a state needs, well within a float.
constexpr double kMostMagnitude = 1e6;

float Number(const json& v, const std::string& where) {
    if (!v.is_number()) throw Bad(where + ": expected a number");
    const double d = v.get<double>();
    // The test is negated so that a NaN is refused too; comparing with > would let it through.
    if (!(std::fabs(d) <= kMostMagnitude)) throw Bad(where + ": must be between -1000000 and 1000000");
    return static_cast<float>(d);
}

// A list of at most `most` entries; more is refused before any is read.
void AtMost(const json& list, size_t most, const std::string& where, const char* what) {
    if (list.size() > most) throw Bad(where + ": more than " + std::to_string(most) + " " + what);
}

// Declared without a general body: a track of a new value type needs its own specialisation here,
// a Mix overload above and an instantiation next to Sample.
template <class V>
V ReadValue(const json& v, const std::string& where);

template <>
float ReadValue<float>(const json& v, const std::string& where) {
    return Number(v, where);
}

template <>
Vec2 ReadValue<Vec2>(const json& v, const std::string& where) {
    // A single number sets both axes, so a scale key of 1.5 means 1.5, 1.5. The same shorthand
    // works for position keys.
    if (v.is_number()) {
        const float s = Number(v, where);
        return {s, s};
    }
    if (!v.is_array() || v.size() != 2) throw Bad(where + ": expected [x, y]");
    return {Number(v[0], where + "[0]"), Number(v[1], where + "[1]")};
}

template <>
Color ReadValue<Color>(const json& v, const std::string& where) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw Bad(where + ": expected [r, g, b] or [r, g, b, a]");
    Color c{Number(v[0], where + "[0]"), Number(v[1], where + "[1]"), Number(v[2], where + "[2]"), 1};
    if (v.size() == 4) c.a = Number(v[3], where + "[3]");
    return c;
}

// Accepts two forms: a bare list of keys, which keeps the track's default curve, or an object with
// "keys" and an optional "curve". The pointer lets both forms share the checks below without
// copying the list.
template <class V>
Track<V> ReadTrack(const json& in, const std::string& where) {
    Track<V> track;
    const json* keys = &in;
    if (in.is_object()) {
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (it.key() != "curve" && it.key() != "keys") throw Bad(where + ": unknown key '" + it.key() + "'");
        }
        if (in.contains("curve")) {
            const json& c = in["curve"];
            // A curve that is not a text becomes an empty one and so ends in the same error as an
            // unknown name.
            std::string s = c.is_string() ? c.get<std::string>() : "";
            if (s == "linear") track.curve = Curve::Linear;
            else if (s == "smooth") track.curve = Curve::Smooth;
            else if (s == "step") track.curve = Curve::Step;
            else throw Bad(where + ".curve: expected \"linear\", \"smooth\" or \"step\"");
        }
        if (!in.contains("keys")) throw Bad(where + ": no \"keys\"");
        keys = &in["keys"];
    }
    if (!keys->is_array() || keys->empty()) throw Bad(where + ": expected a list of [time, value] keys");
    AtMost(*keys, AnimationController::kMaxKeys, where, "keys");
    float last = -1;
    for (size_t i = 0; i < keys->size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        const json& k = (*keys)[i];
        if (!k.is_array() || k.size() != 2) throw Bad(at + ": expected [time, value]");
        float t = Number(k[0], at + "[0]");
        // Sample relies on this order. Equal times are allowed and make a jump: with keys 0 to 0,
        // 1 to 5, 1 to 9 and 2 to 9, the value climbs towards 5 and is 9 from time 1 on.
        if (t < 0 || t < last) throw Bad(at + ": key times must be 0 or more and in order");
        last = t;
        track.keys.push_back({t, ReadValue<V>(k[1], at + "[1]")});
    }
    return track;
}

bool Bool(const json& v, const std::string& where) {
    if (!v.is_boolean()) throw Bad(where + ": expected true or false");
    return v.get<bool>();
}

std::string String(const json& v, const std::string& where) {
    if (!v.is_string() || v.get<std::string>().empty()) throw Bad(where + ": expected a name");
    return v.get<std::string>();
}

// Refuses keys outside the allowed list, so a misspelt field is reported and not silently ignored.
// An empty place means the top level of the file, and then the message gets no leading colon.
void OnlyKeys(const json& obj, std::initializer_list<const char*> allowed, const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) throw Bad(where + (where.empty() ? "" : ": ") + "unknown key '" + it.key() + "'");
    }
}

// Builds one state from its JSON object. The order matters: tracks give the default duration, the
// duration decides whether a loop is valid, and events are placed and checked against it.
AnimationState ReadState(const std::string& name, const json& in, const std::string& where) {
    if (!in.is_object()) throw Bad(where + ": expected an object");
    OnlyKeys(in, {"duration", "loop", "tracks", "events"}, where);
    AnimationState s;
    s.name = name;
    float lastKey = 0;
    if (in.contains("tracks")) {
        const json& t = in["tracks"];
        std::string tw = where + ".tracks";
        if (!t.is_object()) throw Bad(tw + ": expected an object");
        OnlyKeys(t, {"position", "scale", "rotation", "color", "alpha"}, tw);
        if (t.contains("position")) s.position = ReadTrack<Vec2>(t["position"], tw + ".position");
        if (t.contains("scale")) s.scale = ReadTrack<Vec2>(t["scale"], tw + ".scale");
        if (t.contains("rotation")) s.rotation = ReadTrack<float>(t["rotation"], tw + ".rotation");
        if (t.contains("color")) s.color = ReadTrack<Color>(t["color"], tw + ".color");
        if (t.contains("alpha")) s.alpha = ReadTrack<float>(t["alpha"], tw + ".alpha");
        auto last = [&](const auto& track) {
            // Keys are in time order, so the last one is the latest of its track.
            if (!track.Empty()) lastKey = std::max(lastKey, track.keys.back().first);
        };
        last(s.position), last(s.scale), last(s.rotation), last(s.color), last(s.alpha);
    }
    // Without a "duration" the state lasts until its latest key: a position track ending at 0.4
    // and an alpha track ending at 0.7 give 0.7. A state without tracks gets 0. An explicit
    // duration replaces this and may be shorter or longer than the tracks.
    s.duration = lastKey;
    if (in.contains("duration")) {
        s.duration = Number(in["duration"], where + ".duration");
        if (s.duration < 0) throw Bad(where + ".duration: must be 0 or more");
    }
    if (in.contains("loop")) s.loop = Bool(in["loop"], where + ".loop");
    // A loop of no length has no time to repeat over, so it is refused here, also when the zero
    // comes from the missing tracks.
    if (s.loop && s.duration <= 0) throw Bad(where + ": a looping state needs a duration above 0");
    if (in.contains("events")) {
        const json& ev = in["events"];
        if (!ev.is_array()) throw Bad(where + ".events: expected a list");
        AtMost(ev, AnimationController::kMaxEvents, where + ".events", "events");
        for (size_t i = 0; i < ev.size(); ++i) {
            std::string at = where + ".events[" + std::to_string(i) + "]";
            if (!ev[i].is_object() || !ev[i].contains("call")) throw Bad(at + ": expected {\"call\": \"Operation\"}");
            OnlyKeys(ev[i], {"time", "call"}, at);
            AnimationEvent e;
            e.operation = String(ev[i]["call"], at + ".call");
            // An event without a time sits at the end of the state, which is why the duration has
            // to be final by now.
            e.time = ev[i].contains("time") ? Number(ev[i]["time"], at + ".time") : s.duration;
            if (e.time < 0 || e.time > s.duration) throw Bad(at + ".time: must lie within the state's duration");
            s.events.push_back(e);
        }
        // Events may be written in any order in the file. The stable sort keeps those with equal
        // times in file order, so their sequence stays predictable.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return s;
}

}  // namespace

// Gives the value at time t. Before the first key and after the last it holds that key's value; an
// empty track gives a default value, so callers that need to tell the difference must ask Empty
// first.
template <class V>
V Track<V>::Sample(float t) const {
    if (keys.empty()) return V{};
    if (t <= keys.front().first) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key later than t ends the segment, so t lies at or after the key before it.
        // With keys at 1 and 3 and t at 1.5, u is 0.25; a linear track from 0 to 10 gives 2.5 and
        // a smooth one 1.5625.
        if (t < keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            if (curve == Curve::Step) return v0;
            float u = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
            if (curve == Curve::Smooth) u = SmoothStep(u);
            return Mix(v0, v1, u);
        }
    }
    // Ordinary times have returned by now; a NaN fails every comparison above and ends up with the
    // last value.
    return keys.back().second;
}
// Sample is defined in this file and not in the header, so each value type must be instantiated
// here for other files to link against it.
template struct Track<Vec2>;
template struct Track<float>;
template struct Track<Color>;

// Returns a pointer into states, valid as long as the controller lives and its list is not
// changed, or null when no state has that name.
const AnimationState* AnimationController::Find(const std::string& state) const {
    for (const AnimationState& s : states) {
        if (s.name == state) return &s;
    }
    return nullptr;
}

// Builds a controller from text without touching the disk; file serves the messages alone. On
// failure it returns null and sets error. The name is left unset, since Load gives it.
std::shared_ptr<const AnimationController> AnimationController::Parse(const std::string& text,
                                                                      const std::string& file, std::string& error) {
    try {
        try {
            // Runs before the parser sees the text. Its message is passed on as it is, without the
            // file prefix that the handlers below add.
            CheckJsonText(text, file);
        } catch (const LoadError& e) {
            error = e.what();
            return nullptr;
        }
        json root = json::parse(text);
        if (!root.is_object()) throw Bad("expected an object");
        OnlyKeys(root, {"parameters", "defaultState", "states", "transitions"}, "");
        auto c = std::make_shared<AnimationController>();
        if (root.contains("parameters")) {
            const json& p = root["parameters"];
            if (!p.is_object()) throw Bad("parameters: expected an object of name: true/false");
            for (auto it = p.begin(); it != p.end(); ++it) {
                c->parameters[it.key()] = Bool(it.value(), "parameters." + it.key());
            }
        }
        if (!root.contains("states") || !root["states"].is_object() || root["states"].empty()) {
            throw Bad("states: expected an object with at least one state");
        }
        AtMost(root["states"], kMaxStates, "states", "states");
        for (auto it = root["states"].begin(); it != root["states"].end(); ++it) {
            c->states.push_back(ReadState(it.key(), it.value(), "states." + it.key()));
        }
        // The first state in the file is the default, which works because ordered_json keeps the
        // written order; a sorted map would pick the alphabetically first. The list cannot be
        // empty here, as that was refused above.
        c->defaultState = c->states.front().name;
        if (root.contains("defaultState")) {
            c->defaultState = String(root["defaultState"], "defaultState");
            if (!c->Find(c->defaultState)) throw Bad("defaultState: no state named '" + c->defaultState + "'");
        }
        // Transitions come after all states, so that Find can check both ends even when a
        // transition names a state written late in the file.
        if (root.contains("transitions")) {
            const json& ts = root["transitions"];
            if (!ts.is_array()) throw Bad("transitions: expected a list");
            AtMost(ts, kMaxTransitions, "transitions", "transitions");
            for (size_t i = 0; i < ts.size(); ++i) {
                std::string at = "transitions[" + std::to_string(i) + "]";
                const json& t = ts[i];
                if (!t.is_object()) throw Bad(at + ": expected an object");
                OnlyKeys(t, {"from", "to", "when", "atEnd"}, at);
                AnimationTransition tr;
                if (!t.contains("to")) throw Bad(at + ": no \"to\" state");
                tr.to = String(t["to"], at + ".to");
                if (!c->Find(tr.to)) throw Bad(at + ".to: no state named '" + tr.to + "'");
                // A "from" that is left out stays at its default, while one that is written must
                // name an existing state; String refuses an empty text.
                if (t.contains("from")) {
                    tr.from = String(t["from"], at + ".from");
                    if (!c->Find(tr.from)) throw Bad(at + ".from: no state named '" + tr.from + "'");
                }
                if (t.contains("when")) {
                    const json& w = t["when"];
                    if (!w.is_object()) throw Bad(at + ".when: expected an object of parameter: true/false");
                    for (auto it = w.begin(); it != w.end(); ++it) {
                        tr.when.push_back({it.key(), Bool(it.value(), at + ".when." + it.key())});
                    }
                }
                if (t.contains("atEnd")) tr.atEnd = Bool(t["atEnd"], at + ".atEnd");
                c->transitions.push_back(std::move(tr));
            }
        }
        return c;
    } catch (const json::exception& e) {
        error = file + ": " + e.what();
    } catch (const Bad& e) {
        error = file + ": " + e.what();
    }
    return nullptr;
}

// Gives an explanation for a missing folder, or an empty text if it is there or cannot be read.
// The limit of 0 will do because the status is all that is looked at.
std::string AnimationController::MissingFolder(const std::string& contentDir) {
    const std::string folder = contentDir + "/animations";
    if (GuardedFile::List(folder, ".json", 0).status != FolderEntries::Status::Missing) return {};
    return folder + ": the folder is missing, so nothing is animated";
}

// Returns a shared, read-only controller, or null with error set. Successful loads stay cached for
// the whole run, so later edits to a file are not picked up; failures are not cached, so the next
// call reads the file again. The key is the full path, which keeps equal names from different
// content folders apart.
std::shared_ptr<const AnimationController> AnimationController::Load(const std::string& contentDir,
                                                                     const std::string& name, std::string& error) {
    static std::map<std::string, std::shared_ptr<const AnimationController>> cache;
    // The name becomes part of a path, so it is checked before the path is built.
    if (!IsSafeContentName(name)) {
        error = "animation '" + name + "': not a usable name";
        return nullptr;
    }
    std::string path = contentDir + "/animations/" + name + ".json";
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    // The size is checked before a byte is read: a sparse 10 GB file costs nothing.
    const FileBytes read = GuardedFile::Read(path, JsonLimits::kMaxBytes);
    if (!read.Ok()) {
        error = read.status == FileBytes::Status::TooLarge ? path + ": /: " + read.why
                                                            : "animation '" + name + "': cannot read " + path + ": " + read.why;
        // If the file is missing because the whole folder is, the message says so, which points to
        // the real cause and not to a single name.
        if (read.status == FileBytes::Status::Missing) {
            const std::string folder = MissingFolder(contentDir);
            if (!folder.empty()) error += "; " + folder;
        }
        return nullptr;
    }
    auto c = Parse(read.bytes, path, error);
    if (!c) return nullptr;
    // Parse hands out a const controller, so the name is set on a copy before that copy is cached
    // and shared.
    auto named = std::make_shared<AnimationController>(*c);
    named->name = name;
    cache[path] = named;
    return named;
}

}  // namespace fb
