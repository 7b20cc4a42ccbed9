/*
 * Tests localization at three levels: the tables in the content folder, lookups and language
 * switches on a small table built in memory, and the label, dropdown and language menu components
 * that show the texts. The lookup and widget tests share the in-memory table, whose key-value
 * store holds the language choice and whose change event carries a switch on to the widgets. The
 * loader tests damage a temporary copy of the localization folder and check both the result and
 * the captured log. A LogCapture has to be opened before the call whose messages it should hold.
 */
#include "game/config/ks_Localization.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "game/config/LocalizedTextIds.h"
#include "game/config/TextFormat.h"
#include "game/config/ks_LocalizationUI.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;

const fs::path kLocalizationContent = zorn::engine::Resources::defaultRoot();

// Gives the distinct placeholder numbers, so order and repeats do not count: "{1:00} of {0}, {0}"
// gives the set 0, 1.
std::set<int> Placeholders(const std::string& text) {
  // Group 1 is the number; the optional second group lets a format follow after a colon. Static,
  // so the pattern is compiled once and not for each text.
  static const std::regex placeholder(R"(\{(\d+)(:[^}]*)?\})");
  std::set<int> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
       it != std::sregex_iterator(); ++it) {
    numbers.insert(std::stoi((*it)[1]));
  }
  return numbers;
}

// ---- the shipped tables ------------------------------------------------------

class ShippedLocalization : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use table_ unchecked.
  // The message with front() is evaluated only when the check fails, which means there is an entry
  // to show.
  void SetUp() override {
    LogCapture log;
    table_ = ks_Localization::Load(resources_);
    ASSERT_NE(table_, nullptr);
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;
  }
  engine::Resources resources_{kLocalizationContent};
  std::unique_ptr<ks_Localization> table_;
};

TEST_F(ShippedLocalization, EveryNumberAndKeyTheCodeAsksForExistsInEveryLanguage) {
  // With an empty list the loops below would pass without checking anything.
  ASSERT_GE(table_->Languages.size(), 2u);
  for (std::size_t id = 0; id < table_->Languages.size(); ++id) {
    // GetText answers in the current language, so each language has to be made current before its
    // texts are read.
    table_->SetLanguage(static_cast<int>(id));
    const std::string language = table_->GetCurrentLanguage().LanguageName;
    for (const TextId::Required& required : TextId::kRequiredNumbers) {
      SCOPED_TRACE(language + " text " + std::to_string(required.number));
      const std::string text = table_->GetText(required.number);
      EXPECT_FALSE(text.starts_with("No defined ID")) << text;
      EXPECT_FALSE(text.empty());
      // A count of 2 expects exactly 0 and 1: a text with {0} and {2} fails, and so does one that
      // leaves out {1}.
      std::set<int> expected;
      for (int i = 0; i < required.placeholders; ++i) expected.insert(i);
      EXPECT_EQ(Placeholders(text), expected) << text;
    }
    for (std::string_view key : TextKey::kRequiredKeys) {
      // The fallback for a key is spelled with a capital D, unlike the one for a number, so the
      // two prefixes cannot be swapped.
      EXPECT_FALSE(table_->GetText(key).starts_with("No Defined")) << language << " " << key;
    }
  }
}

TEST_F(ShippedLocalization, LanguagesShareTheDefaultLanguagesKeysAndPlaceholders) {
  const auto& reference = table_->DefaultLanguage.Text->Data;
  for (const ks_LanguageInfo& language : table_->Languages) {
    SCOPED_TRACE(language.LanguageName);
    const auto& data = language.Text->Data;
    // Fatal, because the loop below reads both lists with the same index.
    ASSERT_EQ(data.size(), reference.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      EXPECT_EQ(data[i].StringID, reference[i].StringID) << "text " << i;
      // Sets are compared, so a translation may reorder or repeat placeholders but may not drop or
      // add one.
      EXPECT_EQ(Placeholders(data[i].Text), Placeholders(reference[i].Text)) << "text " << i;
    }
  }
}

// ---- lookups on a small table -----------------------------------------------

std::shared_ptr<ks_LanguageTexts> MakeTexts(const std::string& name, const std::string& plural,
                                            int count) {
  auto texts = std::make_shared<ks_LanguageTexts>();
  texts->LanguageName = name;
  texts->PlurarLetter = plural;
  for (int i = 0; i < count; ++i) {
    // Key and text both carry the entry's index, so an expected value shows where it came from:
    // entry 7 of the German table is "key7" with "Deutsch 7".
    texts->Data.push_back({"key" + std::to_string(i), name + " " + std::to_string(i)});
  }
  return texts;
}

class LocalizationTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third language has just entries 0 to 2 and no plural letter; valid language numbers are
    // 0 to 2.
    table_.Languages = {{"English", MakeTexts("English", "s", 130)},
                        {"Deutsch", MakeTexts("Deutsch", "e", 130)},
                        {"Third", MakeTexts("Third", "", 3)}};
    table_.DefaultLanguage = table_.Languages[0];
    table_.Store = [this] { return &store_; };
  }
  // Declared before table_, so it is destroyed after the table whose Store callback returns its
  // address.
  engine::KeyValueStore store_ = engine::KeyValueStore::inMemory();
  ks_Localization table_;
};

TEST_F(LocalizationTable, TextsByNumberSkipEntryZeroAndNameAMissingNumber) {
  struct Case {
    int index;
    const char* expected;
  };
  // With 130 entries, 129 is the last valid number and 130 the first beyond the end. Entry 0
  // exists but is not reachable by number.
  const Case cases[] = {{0, "No defined ID: 0"},
                        {1, "English 1"},
                        {129, "English 129"},
                        {130, "No defined ID: 130"},
                        {-5, "No defined ID: -5"}};
  for (const Case& c : cases) EXPECT_EQ(table_.GetText(c.index), c.expected) << c.index;
  EXPECT_EQ(table_.GetTextPlural(2), "English 2s");
  // The plural letter is appended to whatever the lookup returned, the fallback text included.
  EXPECT_EQ(table_.GetTextPlural(130), "No defined ID: 130s");
  // The result keeps the order and length of the request; a bad number gets its fallback text in
  // place instead of being skipped.
  const int ids[] = {1, 0, 2};
  EXPECT_EQ(table_.GetTextArray(ids),
            (std::vector<std::string>{"English 1", "No defined ID: 0", "English 2"}));
}

TEST(LocalizationWithoutLanguages, AnswersWithTheFallbackTexts) {
  ks_Localization empty;
  EXPECT_EQ(empty.GetText(1), "No defined ID: 1");
  // No plural letter follows here, since there is no language to take one from.
  EXPECT_EQ(empty.GetTextPlural("x"), "No Defined: x");
  empty.SetLanguage(0);
  EXPECT_EQ(empty.CurrentLanguageID(), 0);
}

TEST_F(LocalizationTable, TextsByKeyAreCachedButMissingKeysAreNot) {
  EXPECT_EQ(table_.GetText("key5"), "English 5");
  EXPECT_EQ(table_.cachedText.count("key5"), 1u);
  EXPECT_EQ(table_.GetText("nothing"), "No Defined: nothing");
  // Keys are case-sensitive: "Key5" misses although "key5" is already cached.
  EXPECT_EQ(table_.GetText("Key5"), "No Defined: Key5");
  // Still just "key5": the two misses before this added nothing.
  EXPECT_EQ(table_.cachedText.size(), 1u);
  EXPECT_EQ(table_.GetTextPlural("nothing"), "No Defined: nothings");
  EXPECT_EQ(table_.GetTextPlural("key0"), "English 0s");  // keys reach entry 0
}

TEST_F(LocalizationTable, SwitchingLanguagePersistsFillsTheCacheAndRaisesTheEvent) {
  int raised = 0;
  std::size_t received = 0;
  auto connection = table_.OnLanguageChange.Connect([&](const TextTable& texts) {
    ++raised;
    received = texts.size();
  });
  // One call has four effects checked below: the current number, the stored number, the event with
  // the new texts, and lookups in the new language.
  table_.SetLanguage(1);
  EXPECT_EQ(table_.CurrentLanguageID(), 1);
  EXPECT_EQ(store_.getInt("zorn.settings.language", -1), 1);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(received, 130u);
  EXPECT_EQ(table_.GetText("key7"), "Deutsch 7");
  EXPECT_EQ(table_.GetTextPlural(7), "Deutsch 7e");

  // The number 3 is one past the last language. A refused switch must leave the current language,
  // the stored choice and the event count untouched.
  for (int invalid : {-1, 3, 99}) {
    table_.SetLanguage(invalid);
    EXPECT_EQ(table_.CurrentLanguageID(), 1) << invalid;
  }
  EXPECT_EQ(store_.getInt("zorn.settings.language"), 1);
  EXPECT_EQ(raised, 1);

  connection.Disconnect();
  table_.SetLanguage(0);
  EXPECT_EQ(raised, 1);
}

TEST_F(LocalizationTable, ARepeatedKeyResolvesToItsFirstEntryEitherWay) {
  auto& data = table_.Languages[0].Text->Data;
  // Entries 4 and 9 now share the key "key4", with the texts "English 4" and "English 9".
  data[9].StringID = "key4";
  EXPECT_EQ(table_.GetText("key4"), "English 4");
  // The lookup above searched the list, while a switch fills the cache from the whole list. Both
  // ways must settle on entry 4, even when the language number stays the same.
  table_.SetLanguage(0);
  EXPECT_EQ(table_.cachedText.at("key4"), "English 4");
}

TEST_F(LocalizationTable, ChangingTheLanguageWithoutASwitchDropsTextsCachedInTheOldOne) {
  EXPECT_EQ(table_.GetText("key4"), "English 4");
  store_.setInt("zorn.settings.language", 1);
  // Passing false changes the language without raising the event. The cache is indexed by key
  // alone, so an entry kept from before would still answer "English 4".
  table_.LoadStoreLanguage(false);
  EXPECT_EQ(table_.GetText("key4"), "Deutsch 4");
  table_.SetCurrentLanguageID(0);
  EXPECT_EQ(table_.GetText("key4"), "English 4");
}

TEST_F(LocalizationTable, TheStoredLanguageIsReadBackAndAnUnknownOneFallsBack) {
  struct Case {
    int stored;
    int expected;
  };
  // Stored numbers outside 0 to 2 fall back to language 0, both above the range (7) and below it
  // (-1).
  for (Case c : {Case{2, 2}, Case{0, 0}, Case{7, 0}, Case{-1, 0}}) {
    store_.setInt("zorn.settings.language", c.stored);
    int raised = 0;
    auto connection = table_.OnLanguageChange.Connect([&](const TextTable&) { ++raised; });
    EXPECT_EQ(table_.LoadStoreLanguage(false), c.expected) << c.stored;
    EXPECT_EQ(raised, 0);
    // Loading with true raises the event once even though the call above already set the same
    // language.
    EXPECT_EQ(table_.LoadStoreLanguage(true), c.expected);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(table_.GetCurrentLanguage().LanguageName, table_.Languages[c.expected].LanguageName);
  }
}

// ---- bound labels ------------------------------------------------------------

struct FakeText : engine::Component, LocalizedText {
  void SetText(const std::string& value) override {
    text = value;
    // Counted so that a test can tell a second write of the same text from no write at all.
    ++writes;
  }
  std::string text;
  int writes = 0;
};

struct FakeDropdown : engine::Component, LocalizedDropdown {
  void ClearOptions() override { options.clear(); }
  void AddOption(const std::string& text, const std::string& icon) override {
    options.push_back(text);
    icons.push_back(icon);
  }
  void SetValue(int index) override { value = index; }
  std::vector<std::string> options;
  std::vector<std::string> icons;
  // Stays -1 until SetValue is called, which keeps "never set" apart from choice 0.
  int value = -1;
};

class BoundLabels : public LocalizationTable {
 protected:
  // A label object built inactive, so its fields are set before it is enabled.
  template <typename Widget>
  std::pair<engine::Ref<ks_LocalizationUI>, engine::Ref<Widget>> Make(
      std::function<void(ks_LocalizationUI&)> setUp) {
    auto object = world_.createObject("Label");
    object->setActive(false);
    auto widget = object->addComponent<Widget>();
    auto label = object->addComponent<ks_LocalizationUI>();
    label->Table = &table_;
    setUp(*label);
    // Activation enables the label, which fills the widget at once, so callers can check the text
    // without stepping the world.
    object->setActive(true);
    return {label, widget};
  }
  // Destroyed before the inherited table_, so no label outlives the table it points to.
  engine::World world_;
  engine::World::Scope scope_{world_};
};

TEST_F(BoundLabels, FollowTheLanguageWhileEnabled) {
  auto setUp = [](ks_LocalizationUI& label) { label.StringID = "key1"; };
  auto [a, aText] = Make<FakeText>(setUp);
  EXPECT_EQ(aText->text, "English 1");
  // The enabled label rewrites its text during this call, through the change event; no frame is
  // stepped.
  table_.SetLanguage(2);
  EXPECT_EQ(aText->text, "Third 1");

  // Enabled later in the same language: filled once, not again on re-enable.
  auto [b, bText] = Make<FakeText>(setUp);
  EXPECT_EQ(bText->text, "Third 1");
  b->setEnabled(false);
  b->setEnabled(true);
  // The count is still 1 from the first enabling: the language had not changed, so re-enabling
  // wrote nothing.
  EXPECT_EQ(bText->writes, 1);

  // Disabled across a switch: refilled when enabled again.
  b->setEnabled(false);
  table_.SetLanguage(0);
  EXPECT_EQ(bText->text, "Third 1");
  b->setEnabled(true);
  EXPECT_EQ(bText->text, "English 1");
  EXPECT_EQ(aText->text, "English 1");

  // A destroyed label no longer listens.
  world_.destroyImmediate(engine::Ref<engine::GameObject>(&a->gameObject()));
  table_.SetLanguage(1);
  EXPECT_EQ(bText->text, "Deutsch 1");
}

TEST_F(BoundLabels, ApplyPluralExtraAndCase) {
  // Changed before the label is made, so that its first lookup already finds the new text.
  table_.Languages[0].Text->Data[1].Text = "KILL";
  auto [label, text] = Make<FakeText>([](ks_LocalizationUI& l) {
    l.StringID = "key1";
    l.Plural = true;
    l.Extra = true;
    l.ExtraString = " FEED";
    l.StringCase = 3;
  });
  // Built in order: "KILL" plus the plural "s" plus " FEED" is "KILLs FEED", and case 3 is applied
  // last to the whole, giving "Kills feed".
  EXPECT_EQ(text->text, "Kills feed");
  EXPECT_TRUE(label->localized);

  struct Case {
    const char* text;
    int stringCase;
    const char* expected;
  };
  // Case 0 leaves the text alone, 1 is upper, 2 is lower, and 3 raises the first letter and lowers
  // the rest. Letters beyond ASCII change too, but "ß" stays. The sign "÷" lies 32 code points
  // after "×", the same distance as "ü" after "Ü", yet must not be taken for its small letter.
  const Case cases[] = {
      {"ALL CAPITALS", 3, "All capitals"},
      {"straße grün", 1, "STRAßE GRÜN"},
      {"ÜBER Ärger", 2, "über ärger"},
      {"a", 3, "A"},
      {"über", 3, "Über"},
      {"Mixed Case", 0, "Mixed Case"},
      {"", 3, ""},
      {"x × ÷", 1, "X × ÷"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ks_LocalizationUI::ApplyCase(c.text, c.stringCase), c.expected) << c.text;
  }
}

TEST_F(BoundLabels, DropDownsAreRebuiltAtEveryEnabling) {
  auto [label, dropdown] = Make<FakeDropdown>([](ks_LocalizationUI& l) {
    l.m_UIType = ks_LocalizationUI::UIType::DropDown;
    // A missing key still makes an option, showing the fallback text with the case applied, so
    // option positions keep matching StringIDs.
    l.StringIDs = {"key1", "missing"};
    l.StringCase = 1;
  });
  EXPECT_EQ(dropdown->options, (std::vector<std::string>{"ENGLISH 1", "NO DEFINED: MISSING"}));
  label->setEnabled(false);
  // Planted to show that enabling clears and refills the options even in an unchanged language;
  // appending would leave three.
  dropdown->options = {"stale"};
  label->setEnabled(true);
  EXPECT_EQ(dropdown->options.size(), 2u);
  table_.SetLanguage(1);
  EXPECT_EQ(dropdown->options[0], "DEUTSCH 1");
}

TEST_F(BoundLabels, TheLanguageMenuAppliesTheStoredChoiceAndSwitches) {
  // Stored before the menu starts, because the menu reads the saved choice at its start and
  // selects it in the dropdown.
  store_.setInt("zorn.settings.language", 1);
  auto object = world_.createObject("Languages");
  auto dropdown = object->addComponent<FakeDropdown>();
  auto selector = object->addComponent<ks_LanguageSelector>();
  selector->Table = &table_;
  world_.step(1.0 / 60.0);  // start runs before the first frame
  EXPECT_EQ(table_.CurrentLanguageID(), 1);
  EXPECT_EQ(table_.GetText("key3"), "Deutsch 3");
  EXPECT_EQ(dropdown->options, (std::vector<std::string>{"ENGLISH", "DEUTSCH", "THIRD"}));
  EXPECT_EQ(dropdown->value, 1);
  selector->OnChange(2);
  EXPECT_EQ(store_.getInt("zorn.settings.language"), 2);
}

// ---- broken files ------------------------------------------------------------

class BrokenLocalization : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folders.
    root_ = fs::temp_directory_path() /
            (("zorn-" + std::to_string(::getpid()) + "-loc-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an interrupted run have to go first, since the copy below throws on a file that
    // already exists.
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(kLocalizationContent / "localization", root_ / "localization",
             fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& name, const std::string& text) {
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before a loader reads it.
    std::ofstream(root_ / "localization" / name) << text;
  }
  fs::path root_;
};

TEST_F(BrokenLocalization, AMalformedTableGivesNoneWithTheFileAndLine) {
  Write("Localization.json",
        "{\n  \"Languages\": [\n    { \"Text\": \"localization/English\" \n  ]\n}");
  engine::Resources resources(root_);
  LogCapture log;
  LocalizationState state;
  EXPECT_EQ(state.Instance(resources, nullptr), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Error, "Localization.json"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "line 4"));
}

TEST_F(BrokenLocalization, ABrokenTableIsReportedOnceAndReadAgainOnlyWhenAsked) {
  struct Case {
    const char* name;
    const char* text;  // none: the file is missing
  };
  // These fail at different stages: no file, a cut-off text, a number too large for a double
  // (about 1.8e308), and a well-formed table with nothing in it.
  const Case cases[] = {
      {"missing", nullptr},
      {"malformed", "{\"Languages\": ["},
      {"number beyond a double", R"({"Languages": [], "x": -1e400})"},
      {"no languages", R"({"Languages": []})"},
  };
  // Read before the loop removes the file, so that each case can put the working table back.
  const std::string shipped = [&] {
    std::stringstream text;
    text << std::ifstream(root_ / "localization" / "Localization.json").rdbuf();
    return text.str();
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "localization" / "Localization.json");
    if (c.text != nullptr) Write("Localization.json", c.text);
    engine::Resources resources(root_);
    LocalizationState state;
    LogCapture log;
    // As often as the texts of a 20 s match ask for it.
    for (int call = 0; call < 36; ++call) ASSERT_EQ(state.Instance(resources, nullptr), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);

    Write("Localization.json", shipped);
    // Both the resource cache and the state's remembered result are dropped before the repaired
    // file is asked for.
    resources.clearCache();
    state.Unload();
    EXPECT_NE(state.Instance(resources, nullptr), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
  }
}

TEST_F(BrokenLocalization, ABrokenLanguageIsLeftOutAndNamed) {
  auto german = nlohmann::json::parse(std::ifstream(root_ / "localization" / "German.json"));
  // An entry's Number must equal its position in Data, so 4 at position 3 makes the whole language
  // unusable.
  german["Data"][3]["Number"] = 4;
  Write("German.json", german.dump());
  engine::Resources resources(root_);
  LogCapture log;
  auto table = ks_Localization::Load(resources);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Languages.size(), 1u);
  EXPECT_EQ(table->LanguagesLeftOut, 1);
  EXPECT_TRUE(log.contains(LogLevel::Error,
                           "German.json: /Data/3/Number: is 4 but the entry is text number 3"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "language \"Deutsch\" left out"));
}

TEST_F(BrokenLocalization, NoUsableLanguageOrNoTableGivesNone) {
  // One language has no file and the other has Data of the wrong type, so neither is left to build
  // a table from.
  fs::remove(root_ / "localization" / "English.json");
  Write("German.json", R"({"LanguageName": "Deutsch", "Data": "none"})");
  engine::Resources resources(root_);
  LogCapture log;
  EXPECT_EQ(ks_Localization::Load(resources), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Error, "German.json: /Data: expected an array"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "no usable language"));

  fs::remove(root_ / "localization" / "Localization.json");
  // The same Resources object has already read the table, so its cache is emptied before the
  // missing file is looked up.
  resources.clearCache();
  EXPECT_EQ(ks_Localization::Load(resources), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Error, "Resource Localization not found"));
}

TEST(TextFormat, FillsNumberedPlaceholdersAndSurvivesBrokenTexts) {
  EXPECT_EQ(FormatText("{0} rooms", 5), "5 rooms");
  EXPECT_EQ(FormatText("{1} before {0}", "a", "b"), "b before a");
  // An argument that no placeholder uses is ignored.
  EXPECT_EQ(FormatText("No limit", 0), "No limit");
  // Opened after the well-formed texts, so the count below covers the two broken ones.
  LogCapture log;
  EXPECT_EQ(FormatText("Kick {0", "Ann"), "Kick {0");
  // One argument fills just {0}; a number without an argument stays in the text as written and is
  // warned about.
  EXPECT_EQ(FormatText("{2}", 1), "{2}");
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

}  // namespace
}  // namespace zorn::game
