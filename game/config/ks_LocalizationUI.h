#pragma once

#include <string>
#include <vector>

#include "game/config/ks_Localization.h"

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
// the language changes while it is enabled.
class ks_LocalizationUI {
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
  LocalizedText* m_Text = nullptr;
  LocalizedDropdown* m_Dropdown = nullptr;
  bool localized = false;
  int localizedId = 0;

  // The table this label reads; none leaves the label as it is.
  ks_Localization* Table = nullptr;

  void OnEnable();
  void OnDisable();
  void Localize();
  void OnChangeLanguage(const TextTable& lang);

  static std::string ApplyCase(const std::string& text, int stringCase);

 private:
  EEvent::Connection languageChange_;
};

// The language drop-down: shows the languages and switches on a choice.
class ks_LanguageSelector {
 public:
  LocalizedDropdown* m_Dropdown = nullptr;
  ks_Localization* Table = nullptr;

  // Applies the stored language and fills the drop-down.
  void Start();
  // The drop-down's value-changed handler.
  void OnChange(int id);
};

}  // namespace zorn::game
