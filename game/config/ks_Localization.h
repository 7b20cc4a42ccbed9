#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/config/ks_LanguageTexts.h"

namespace zorn::engine {
class KeyValueStore;
class Resources;
}  // namespace zorn::engine

namespace zorn::game {

// Texts of one language by key.
using TextTable = std::unordered_map<std::string, std::string>;

// An ordered list of handlers, raised with the new language's texts. The list
// is copied before a raise, so a handler may subscribe or unsubscribe.
class EEvent {
 public:
  using Handler = std::function<void(const TextTable&)>;

  // Unsubscribes itself when it goes out of scope.
  class Connection {
   public:
    Connection() = default;
    Connection(EEvent& event, int id) : event_(&event), id_(id) {}
    Connection(Connection&& other) noexcept { *this = std::move(other); }
    Connection& operator=(Connection&& other) noexcept;
    ~Connection() { Disconnect(); }
    void Disconnect();

   private:
    EEvent* event_ = nullptr;
    int id_ = 0;
  };

  int Subscribe(Handler handler);
  void Unsubscribe(int id);
  [[nodiscard]] Connection Connect(Handler handler) {
    return {*this, Subscribe(std::move(handler))};
  }
  bool HasSubscribers() const { return !handlers_.empty(); }
  void Raise(const TextTable& texts) const;

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int nextId_ = 1;
};

// The localization table: per language an ordered list of texts, asked for by
// number or by key, and the player's language choice.
class ks_Localization {
 public:
  static constexpr std::string_view LANGUAGEKEY = "zorn.settings.language";
  static constexpr std::string_view kResourceName = "Localization";

  ks_LanguageInfo DefaultLanguage;
  std::vector<ks_LanguageInfo> Languages;
  EEvent OnLanguageChange;
  TextTable cachedText;
  // Languages of the file that were left out because their texts are broken.
  int LanguagesLeftOut = 0;
  // Gives the client's store, where the language choice is kept. Asked at
  // each use, so a store the world has replaced is never written after it is
  // gone; unset (or giving none) keeps the choice in memory only.
  std::function<engine::KeyValueStore*()> Store;

  int CurrentLanguageID() const { return currentLanguageId_; }
  // Ignores an index outside Languages.
  void SetCurrentLanguageID(int id);

  // Entry `index` of the current language for 1 <= index < count, else
  // "No defined ID: " and the number. Entry 0 is never returned.
  std::string GetText(int index) const;
  // The first entry with this key, else "No Defined: " and the key.
  std::string GetText(std::string_view key);
  std::string GetTextPlural(int keyID) const;
  std::string GetTextPlural(std::string_view key);
  std::vector<std::string> GetTextArray(std::span<const int> keysIDs) const;
  const ks_LanguageInfo& GetCurrentLanguage() const;
  // The current language's PlurarLetter.
  const std::string& PluralLetter() const;
  // Switches language, persists the choice and raises OnLanguageChange.
  // An index outside Languages changes nothing.
  void SetLanguage(int id);
  // CurrentLanguageID = the stored choice (0 when none, or when it names no
  // language); applies it with SetLanguage when `apply`.
  int LoadStoreLanguage(bool apply);

  // Builds the table from Localization.json, loading each language's texts
  // (a resource name) through `resources`. A broken language is reported and
  // left out; none when no usable language remains.
  static std::unique_ptr<ks_Localization> FromJson(const nlohmann::json& document,
                                                   std::string_view file,
                                                   engine::Resources& resources);
  static std::unique_ptr<ks_Localization> Load(engine::Resources& resources);

  // The table of the current client world, loaded on first use with the
  // world's store bound; none when it is missing or broken, or outside a world.
  static ks_Localization* Instance();

 private:
  const ks_LanguageTexts& CurrentTexts() const;
  engine::KeyValueStore* CurrentStore() const { return Store ? Store() : nullptr; }
  int currentLanguageId_ = 0;
};

// The per-client state behind ks_Localization's static Instance.
struct LocalizationState {
  std::unique_ptr<ks_Localization> cache;
  // The last load found the table missing or broken: reported once, not
  // read again until Unload.
  bool loadFailed = false;

  // Loads and caches the table on first use, bound to `store`; none when it is
  // missing or broken.
  ks_Localization* Instance(engine::Resources& resources,
                            std::function<engine::KeyValueStore*()> store);
  // The table is dropped: the next Instance reads it again, also after a failure.
  void Unload();
};

}  // namespace zorn::game
