#pragma once

#include <string>
#include <vector>

#include "game/config/ks_Localization.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_part.h"

namespace zorn::game {

// What a localized label needs of a text widget.
class LocalizedText {
 public:
  virtual ~LocalizedText() = default;
  virtual void SetText(const std::string& text) = 0;
};

// What a localized drop-down or the language menu needs of a drop-down widget.
class LocalizedDropdown {
 public:
  virtual ~LocalizedDropdown() = default;
  virtual void ClearOptions() = 0;
  virtual void AddOption(const std::string& text, const std::string& icon) = 0;
  virtual void SetValue(int index) = 0;
};

// Binds a scene label or drop-down to localized texts and refills it when
// the language changes while it is enabled. The target widget is found on the
// same object when not set; the table is the world's unless set.
class ks_LocalizationUI : public engine::Component {
 public:
  enum class UIType { Text = 0, DropDown = 1 };

  std::string StringID;
  std::vector<std::string> StringIDs;
  std::string ExtraString;
  UIType m_UIType = UIType::Text;
  // 0 as written, 1 upper case, 2 lower case, 3 first character upper case.
  int StringCase = 0;
  bool Plural = false;
  bool Extra = false;
  // Widgets on the same object (found there when not set).
  engine::ScenePart<LocalizedText> m_Text;
  engine::ScenePart<LocalizedDropdown> m_Dropdown;
  bool localized = false;
  int localizedId = 0;
  ks_Localization* Table = nullptr;

  void onEnable() override;
  void onDisable() override;
  void Localize();
  void OnChangeLanguage(const TextTable& lang);

  static std::string ApplyCase(const std::string& text, int stringCase);

 private:
  // A copy (an instance of a template) starts unsubscribed.
  struct Slot {
    Slot() = default;
    Slot(const Slot&) {}
    Slot& operator=(const Slot&) { return *this; }
    EEvent::Connection connection;
  };
  Slot languageChange_;
};

// The language drop-down: shows the languages and switches on a choice.
class ks_LanguageSelector : public engine::Component {
 public:
  engine::ScenePart<LocalizedDropdown> m_Dropdown;
  ks_Localization* Table = nullptr;

  // Applies the stored language and fills the drop-down.
  void start() override;
  // The drop-down's value-changed handler.
  void OnChange(int id);
};

}  // namespace zorn::game
