#pragma once

// Test helpers: a component that writes every hook it receives to a journal
// kept in its world, so tests compare the order of hooks as a list.

#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace zorn::engine::testing {

struct Journal {
  std::vector<std::string> lines;
  void clear() { lines.clear(); }
};

class Recorder : public Component {
 public:
  explicit Recorder(std::string name = "r") : label(std::move(name)) {}
  std::string label;

  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void fixedUpdate() override { note("fixedUpdate"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("lateUpdate"); }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }

 private:
  void note(const char* hook) { world().local<Journal>().lines.push_back(label + ":" + hook); }
};

inline Ref<Recorder> addRecorder(GameObject& object, std::string label) {
  return object.addComponent<Recorder>(std::move(label));
}

inline std::vector<std::string> takeJournal(World& world) {
  std::vector<std::string> lines = std::move(world.local<Journal>().lines);
  world.local<Journal>().lines.clear();
  return lines;
}

}  // namespace zorn::engine::testing
