#pragma once

// The parameters a bot's body animation reads ("UpperState", "GunType",
// "Crouch", the "Grenade" trigger). There is no animation player yet: the
// values are kept so the behaviour that reads them back (a crouching bot
// walks slowly) and tests can see them.

#include <map>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace zorn::game {

class ks_BotAnimator : public engine::Component {
 public:
  void SetInteger(const std::string& name, int value) { integers_[name] = value; }
  int GetInteger(const std::string& name) const {
    auto it = integers_.find(name);
    return it != integers_.end() ? it->second : 0;
  }
  void SetBool(const std::string& name, bool value) { flags_[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = flags_.find(name);
    return it != flags_.end() && it->second;
  }
  void SetTrigger(const std::string& name) { triggers_.push_back(name); }
  // Triggers set so far, oldest first.
  const std::vector<std::string>& Triggers() const { return triggers_; }

 private:
  std::map<std::string, int> integers_;
  std::map<std::string, bool> flags_;
  std::vector<std::string> triggers_;
};

}  // namespace zorn::game
