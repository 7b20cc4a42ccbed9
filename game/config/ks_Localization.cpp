/*
 * Reads the list of languages and their texts from JSON and answers lookups by number or key in
 * the language currently selected. Loading builds a table of usable languages once per world, and
 * LocalizationState keeps either that table or the fact that loading failed. Lookups go through
 * the current index; those by key also fill cachedText, which therefore has to be emptied whenever
 * the index changes. SetLanguage ties the parts together: it moves the index, saves the choice,
 * refills the cache and then tells the subscribers.
 */
#include "game/config/ks_Localization.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "game/config/ConfigWorld.h"
#include "game/config/ContentReader.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {

using nlohmann::json;

// ---- event ----------------------------------------------------------------

EEvent::Connection& EEvent::Connection::operator=(Connection&& other) noexcept {
  // Without this test a self-move would disconnect first and lose the subscription.
  if (this != &other) {
    Disconnect();
    event_ = std::exchange(other.event_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

void EEvent::Connection::Disconnect() {
  // The raw pointer requires the event to outlive its connections. Clearing it afterwards makes a
  // second call, or the destructor after a move, do nothing.
  if (event_ != nullptr) event_->Unsubscribe(id_);
  event_ = nullptr;
}

int EEvent::Subscribe(Handler handler) {
  handlers_.emplace_back(nextId_, std::move(handler));
  // Identifiers only count up within an event, so one that was already unsubscribed does not come
  // to name a later handler.
  return nextId_++;
}

void EEvent::Unsubscribe(int id) {
  std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

void EEvent::Raise(const TextTable& texts) const {
  // Handlers run in subscription order. One that is removed during the raise is still called this
  // time, and one that is added waits for the next raise.
  const auto snapshot = handlers_;
  for (const auto& [id, handler] : snapshot) handler(texts);
}

// ---- lookups ----------------------------------------------------------------

const ks_LanguageTexts& ks_Localization::CurrentTexts() const {
  // A table built in code without languages answers every lookup with the
  // fallback texts instead of failing.
  static const ks_LanguageTexts kNoTexts;
  const ks_LanguageInfo& language = GetCurrentLanguage();
  return language.Text != nullptr ? *language.Text : kNoTexts;
}

const ks_LanguageInfo& ks_Localization::GetCurrentLanguage() const {
  static const ks_LanguageInfo kNoLanguage;
  if (static_cast<std::size_t>(currentLanguageId_) >= Languages.size()) return kNoLanguage;
  return Languages[static_cast<std::size_t>(currentLanguageId_)];
}

const std::string& ks_Localization::PluralLetter() const {
  return CurrentTexts().PlurarLetter;
}

void ks_Localization::SetCurrentLanguageID(int id) {
  // This only selects: nothing is stored and no handler is told, unlike SetLanguage.
  if (id < 0 || static_cast<std::size_t>(id) >= Languages.size()) return;
  // Cached texts belong to the language they were read in.
  if (id != currentLanguageId_) cachedText.clear();
  currentLanguageId_ = id;
}

std::string ks_Localization::GetText(int index) const {
  const auto& data = CurrentTexts().Data;
  // With three texts, 1 and 2 are answered, while 0, 3 and negative numbers get the fallback text.
  if (index >= 1 && static_cast<std::size_t>(index) < data.size()) {
    return data[static_cast<std::size_t>(index)].Text;
  }
  return fmt::format("No defined ID: {}", index);
}

std::string ks_Localization::GetText(std::string_view key) {
  const std::string name(key);
  if (auto found = cachedText.find(name); found != cachedText.end()) return found->second;
  for (const auto& entry : CurrentTexts().Data) {
    if (entry.StringID == key) {
      cachedText.emplace(name, entry.Text);
      return entry.Text;
    }
  }
  // A miss is not cached, so each request for an unknown key scans the whole list again.
  // DefaultLanguage is not consulted.
  return "No Defined: " + name;
}

std::string ks_Localization::GetTextPlural(int keyID) const {
  // The plural letter is also appended to the fallback text of an unknown number.
  return GetText(keyID) + CurrentTexts().PlurarLetter;
}

std::string ks_Localization::GetTextPlural(std::string_view key) {
  return GetText(key) + CurrentTexts().PlurarLetter;
}

std::vector<std::string> ks_Localization::GetTextArray(std::span<const int> keysIDs) const {
  std::vector<std::string> texts;
  texts.reserve(keysIDs.size());
  for (int id : keysIDs) texts.push_back(GetText(id));
  return texts;
}

void ks_Localization::SetLanguage(int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= Languages.size()) return;
  // The index must move before the cache is refilled, because CurrentTexts reads through it.
  currentLanguageId_ = id;
  if (engine::KeyValueStore* store = CurrentStore()) {
    store->setInt(LANGUAGEKEY, id);
    store->save();
  }
  cachedText.clear();
  // Keys are unique within a language; should one repeat, the first wins, as
  // it does for lookups by key.
  for (const auto& entry : CurrentTexts().Data) cachedText.emplace(entry.StringID, entry.Text);
  // Handlers receive cachedText itself, already complete for the new language; a text kept beyond
  // the next switch must be copied.
  if (OnLanguageChange.HasSubscribers()) OnLanguageChange.Raise(cachedText);
}

int ks_Localization::LoadStoreLanguage(bool apply) {
  const engine::KeyValueStore* store = CurrentStore();
  const int stored = store != nullptr ? store->getInt(LANGUAGEKEY, 0) : 0;
  // A stored index that names no language (an edited store, a language
  // removed by an update) falls back to the first.
  SetCurrentLanguageID(stored >= 0 && static_cast<std::size_t>(stored) < Languages.size() ? stored
                                                                                          : 0);
  // Applying also writes the index back: with three languages and a stored 7, the store then holds
  // 0. Without `apply` the stored 7 stays.
  if (apply) SetLanguage(currentLanguageId_);
  return currentLanguageId_;
}

// ---- loading ----------------------------------------------------------------

namespace {

struct LanguageEntry {
  std::string LanguageName;
  std::string Text;  // resource name of the language's texts
};

void ReadContent(ContentReader& r, const json& j, LanguageEntry& e) {
  if (!r.Object(j, {r.Bind("LanguageName", e.LanguageName), r.Bind("Text", e.Text)})) return;
  r.Check(!e.Text.empty(), "Text", "must name the language's texts");
}

}  // namespace

std::unique_ptr<ks_Localization> ks_Localization::FromJson(const json& document,
                                                           std::string_view file,
                                                           engine::Resources& resources) {
  ContentReader r{std::string(file)};
  LanguageEntry defaultEntry;
  std::vector<LanguageEntry> entries;
  r.Object(document, {r.Bind("DefaultLanguage", defaultEntry), r.Bind("Languages", entries)});
  r.Check(!entries.empty(), "Languages", "must list at least one language");
  if (r.failed()) return nullptr;

  // Failures are kept as null too, so a resource named by several entries is read and reported
  // once. Entries with the same name share one object, which the pointer comparison further down
  // relies on.
  std::map<std::string, std::shared_ptr<ks_LanguageTexts>> loaded;
  auto textsNamed = [&](const std::string& name) -> std::shared_ptr<ks_LanguageTexts> {
    if (auto found = loaded.find(name); found != loaded.end()) return found->second;
    std::shared_ptr<ks_LanguageTexts> texts;
    if (auto resource = resources.loadJson(name)) {
      texts = ks_LanguageTexts::FromJson(resource->json, resource->path.string());
      if (texts != nullptr && texts->Data.empty()) {
        engine::Log::error("{}: /Data: a language needs at least one text",
                           resource->path.string());
        texts = nullptr;
      }
    }
    loaded.emplace(name, texts);
    return texts;
  };

  auto table = std::make_unique<ks_Localization>();
  for (const LanguageEntry& entry : entries) {
    if (auto texts = textsNamed(entry.Text)) {
      // Indices count usable languages only: if the second of three entries is left out, the third
      // gets index 1.
      table->Languages.push_back({entry.LanguageName, texts});
    } else {
      engine::Log::error("{}: language \"{}\" left out: its texts \"{}\" cannot be used", file,
                         entry.LanguageName, entry.Text);
      ++table->LanguagesLeftOut;
    }
  }
  if (table->Languages.empty()) {
    engine::Log::error("{}: no usable language", file);
    return nullptr;
  }
  if (!defaultEntry.Text.empty()) {
    table->DefaultLanguage = {defaultEntry.LanguageName, textsNamed(defaultEntry.Text)};
  }
  // From here on DefaultLanguage has texts, so they can be dereferenced below. It need not be one
  // of Languages.
  if (table->DefaultLanguage.Text == nullptr) table->DefaultLanguage = table->Languages.front();

  // Every language should answer every key of the default one.
  const auto& reference = table->DefaultLanguage.Text->Data;
  for (const ks_LanguageInfo& language : table->Languages) {
    if (language.Text == table->DefaultLanguage.Text) continue;
    // Only the counts are compared, not the keys, and a language that differs stays selectable.
    if (language.Text->Data.size() != reference.size()) {
      engine::Log::warning("{}: language \"{}\" has {} texts, the default language {}", file,
                           language.LanguageName, language.Text->Data.size(), reference.size());
    }
  }
  return table;
}

std::unique_ptr<ks_Localization> ks_Localization::Load(engine::Resources& resources) {
  auto resource = resources.loadJson(kResourceName);
  if (resource == nullptr) return nullptr;
  return FromJson(resource->json, resource->path.string(), resources);
}

ks_Localization* LocalizationState::Instance(engine::Resources& resources,
                                             std::function<engine::KeyValueStore*()> store) {
  if (cache == nullptr && !loadFailed) {
    cache = ks_Localization::Load(resources);
    loadFailed = cache == nullptr;
    // `store` is taken only by the call that loads the table; later calls leave the first one
    // bound.
    if (cache != nullptr) cache->Store = std::move(store);
  }
  return cache.get();
}

void LocalizationState::Unload() {
  // Pointers obtained from Instance end here, and connections to the table's OnLanguageChange must
  // be gone before, since they point into it.
  cache.reset();
  loadFailed = false;
}

}  // namespace zorn::game

namespace zorn::game {

ks_Localization* ks_Localization::Instance() {
  engine::World* world = ConfigWorld("ks_Localization");
  if (world == nullptr) return nullptr;
  // The table lives in the world, so the world outlives every use of it.
  return world->local<LocalizationState>().Instance(world->local<engine::Resources>(), [world] {
    return &world->local<engine::KeyValueStore>();
  });
}

}  // namespace zorn::game
