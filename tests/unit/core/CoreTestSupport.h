/*
 * Recorder turns the call-ins it overrides into text lines in a list that all recorders share, so
 * a test can check their order across several objects. EngineTest clears that list before each
 * test and hands it over on request. Content has to be written before the engine that is to read
 * it starts.
 */
#pragma once
// Test components and a fixture that runs an engine on a throwaway content folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "tests/support/EngineFixture.h"

namespace fbtest {

// Every call-in it receives is appended to Trace() as "label:CallIn".
class Recorder : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();
    static std::vector<std::string>& Trace();

    enum class Kind : int32_t { Plain = 0, Fancy = 1, Odd = 7 };

    std::string label;
    // Not zero, like the speed below, so a value left at its default can be told from one set to
    // 0.
    int count = 3;
    float speed = 1.5f;
    bool flag = false;
    Kind kind = Kind::Plain;
    fb::Vec3 offset{};
    fb::Ref<fb::GameObject> target;
    fb::Ref<Recorder> peer;
    fb::TemplateRef prefab;
    std::vector<fb::Box2> zones;
    int _pings = 0;

    void Ping() {
        ++_pings;
        Note("Ping");
    }
    // The label is read at the moment of the note, so a recorder whose label is still empty writes
    // ":Create".
    void Note(const std::string& what) { Trace().push_back(label + ":" + what); }

protected:
    void OnCreate() override { Note("Create"); }
    void OnEnabled() override { Note("Enabled"); }
    void OnDisabled() override { Note("Disabled"); }
    void OnStart() override { Note("Start"); }
    void OnStep() override { Note("Step"); }
    void OnUpdate() override { Note("Update"); }
    void OnAfterUpdate() override { Note("AfterUpdate"); }
    void OnDestroyed() override { Note("Destroyed"); }
};

class EngineTest : public EngineFixture {
protected:
    void SetUp() override;

    // Writes content/scenes/NAME.json with {"objects": objects}.
    void WriteScene(const std::string& name, const nlohmann::json& objects);
    void WriteTemplate(const std::string& name, const nlohmann::json& root);
    fb::Engine& StartEngine();
    void Frames(int n);
    // Takes the notes out as well as returning them, so a second call straight after gives an
    // empty list.
    std::vector<std::string> TakeTrace();

};

}  // namespace fbtest
