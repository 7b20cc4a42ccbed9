#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/scene_part.h"

namespace zorn::game {

// What a stored switch needs of a toggle widget.
class SettingToggle {
 public:
  virtual ~SettingToggle() = default;
  virtual void SetIsOn(bool on) = 0;
};

// Keeps one settings toggle (an image-effect switch) in the store under the
// key "{company}.{product}.{PrefsKey}". The toggle's change event is wired to
// Set in the scene.
class ks_PrefsLoader : public engine::Component {
 public:
  enum class ApplyType { Toogle = 0, Text = 1 };

  std::string PrefsKey;
  ApplyType m_Type = ApplyType::Toogle;
  bool DefaultBool = true;
  // The toggle on the same object when not set.
  engine::ScenePart<SettingToggle> m_Toggle;

  std::string GetEngineKey() const;

  void awake() override;
  void LoadPrefs();
  void Set(bool v);
};

}  // namespace zorn::game
