/*
 * Connects interface widgets to the localization table. A localized label or drop-down subscribes
 * to language changes while enabled and rewrites its texts at each change. The language selector
 * restores the saved language at start, lists the languages in table order and passes the chosen
 * position back to SetLanguage, whose event then refreshes the enabled widgets.
 */
#include "game/config/ks_LocalizationUI.h"

#include "game/config/TextFormat.h"

namespace zorn::game {

std::string ks_LocalizationUI::ApplyCase(const std::string& text, int stringCase) {
  switch (stringCase) {
    case 1:
      return ToUpperText(text);
    case 2:
      return ToLowerText(text);
    case 3:
      return ToTitleText(text);
    default:
      return text;
  }
}

namespace {

// The first component of the object that is a widget of kind W.
template <typename W>
W* FindWidget(const engine::Component& self) {
  // Tests each component by dynamic type, so a class derived from W matches too; the first match
  // wins.
  for (const auto& component : self.getComponents<engine::Component>()) {
    if (auto* widget = dynamic_cast<W*>(component.get())) return widget;
  }
  return nullptr;
}

}  // namespace

void ks_LocalizationUI::onEnable() {
  if (Table == nullptr) Table = ks_Localization::Instance();
  if (Table == nullptr) return;
  if (m_UIType == UIType::Text && m_Text == nullptr) m_Text = FindWidget<LocalizedText>(*this);
  if (m_UIType == UIType::DropDown && m_Dropdown == nullptr) {
    m_Dropdown = FindWidget<LocalizedDropdown>(*this);
  }
  // Connecting again replaces the previous connection, which unsubscribes itself, so enabling
  // twice doesn't leave two handlers.
  languageChange_.connection =
      Table->OnLanguageChange.Connect([this](const TextTable& lang) { OnChangeLanguage(lang); });
  // Drop-downs are rebuilt at every enabling; a label only when its language changed.
  if (m_UIType == UIType::DropDown || !localized || localizedId != Table->CurrentLanguageID()) {
    Localize();
  }
}

void ks_LocalizationUI::onDisable() {
  languageChange_.connection.Disconnect();
}

void ks_LocalizationUI::OnChangeLanguage(const TextTable&) {
  Localize();
}

void ks_LocalizationUI::Localize() {
  if (Table == nullptr) return;
  if (m_UIType == UIType::Text) {
    std::string text = Table->GetText(StringID);
    if (Plural) text += Table->PluralLetter();
    if (Extra) text += ExtraString;
    // The case is applied last so that it covers the suffixes: "Map" with plural "s" and extra ":"
    // becomes "MAPS:" for case 1.
    text = ApplyCase(text, StringCase);
    if (m_Text != nullptr) m_Text->SetText(text);
    localized = true;
    localizedId = Table->CurrentLanguageID();
    return;
  }
  if (m_Dropdown == nullptr) return;
  m_Dropdown->ClearOptions();
  for (const std::string& key : StringIDs) {
    m_Dropdown->AddOption(ApplyCase(Table->GetText(key), StringCase), "");
  }
}

void ks_LanguageSelector::start() {
  if (Table == nullptr) Table = ks_Localization::Instance();
  if (Table == nullptr) return;
  if (m_Dropdown == nullptr) m_Dropdown = FindWidget<LocalizedDropdown>(*this);
  // Applying the choice raises the change event even if the language stays the same, and does so
  // before the check for a drop-down, so a selector without one still restores the language.
  const int stored = Table->LoadStoreLanguage(true);
  if (m_Dropdown == nullptr) return;
  m_Dropdown->ClearOptions();
  for (const ks_LanguageInfo& language : Table->Languages) {
    m_Dropdown->AddOption(ToUpperText(language.Text->LanguageName), language.Text->LanguageIcon);
  }
  // The stored ID is also the option's position because the options were added in the order of
  // Languages.
  m_Dropdown->SetValue(stored);
}

void ks_LanguageSelector::OnChange(int id) {
  if (Table != nullptr) Table->SetLanguage(id);
}

}  // namespace zorn::game
