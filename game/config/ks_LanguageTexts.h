#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::game {

// The texts of one language, in order: a text's number is its position.
class ks_LanguageTexts {
 public:
  struct TextData {
    std::string StringID;
    std::string Text;
  };

  // Shown in the language menu.
  std::string LanguageName;
  // Appended to a text to form its plural.
  std::string PlurarLetter;
  // Picture shown in the language menu.
  std::string LanguageIcon;
  std::vector<TextData> Data;

  // Builds the texts from their JSON form. An entry may carry "Number", which
  // must equal its position (it keeps hand-edited files honest). A key used
  // twice is reported; lookups find the first. None when the file is unusable.
  static std::shared_ptr<ks_LanguageTexts> FromJson(const nlohmann::json& document,
                                                    std::string_view file);
};

// A selectable language: its name and its texts.
struct ks_LanguageInfo {
  std::string LanguageName;
  std::shared_ptr<ks_LanguageTexts> Text;
};

}  // namespace zorn::game
