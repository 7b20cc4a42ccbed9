/*
 * Turns the JSON form of one language into an ordered text list in two passes. The first pass
 * reads the entries into temporary records that still carry their optional number; the second
 * checks them against their positions and looks for repeated keys. Only when both passes succeed
 * are the texts moved into the result, so a caller gets a complete language or null.
 */
#include "game/config/ks_LanguageTexts.h"

#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>

#include "game/config/ContentReader.h"

namespace zorn::game {

using nlohmann::json;

namespace {

struct NumberedText {
  int Number = -1;
  ks_LanguageTexts::TextData Entry;
};

void ReadContent(ContentReader& r, const json& j, NumberedText& t) {
  r.Object(j, {r.Bind("Number", t.Number), r.Bind("StringID", t.Entry.StringID),
               r.Bind("Text", t.Entry.Text)});
}

}  // namespace

std::shared_ptr<ks_LanguageTexts> ks_LanguageTexts::FromJson(const json& document,
                                                             std::string_view file) {
  auto texts = std::make_shared<ks_LanguageTexts>();
  ContentReader r{std::string(file)};
  std::vector<NumberedText> entries;
  r.Object(document, {r.Bind("LanguageName", texts->LanguageName),
                      r.Bind("PlurarLetter", texts->PlurarLetter),
                      r.Bind("LanguageIcon", texts->LanguageIcon), r.Bind("Data", entries)});
  if (r.failed()) return nullptr;

  // The keys are views into the strings of entries, so that vector must stay unchanged until the
  // checks are done.
  std::map<std::string_view, std::size_t> firstUse;
  r.Enter("Data");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    r.Enter(std::to_string(i));
    const NumberedText& entry = entries[i];
    // An omitted Number stays -1 and passes. The entry at position 3 passes with Number 3 but is
    // reported with Number 4.
    r.Check(entry.Number < 0 || static_cast<std::size_t>(entry.Number) == i, "Number",
            fmt::format("is {} but the entry is text number {}", entry.Number, i));
    r.Check(!entry.Entry.StringID.empty(), "StringID", "must not be empty");
    // emplace keeps the earlier position: for a key at 2 and 7, the second insert fails and found
    // still says 2.
    auto [found, inserted] = firstUse.emplace(entry.Entry.StringID, i);
    if (!inserted && !entry.Entry.StringID.empty()) {
      r.Warning(fmt::format("key \"{}\" is also text number {}; lookups by key find that one",
                            entry.Entry.StringID, found->second));
    }
    r.Leave();
  }
  r.Leave();
  if (r.failed()) return nullptr;

  texts->Data.reserve(entries.size());
  for (NumberedText& entry : entries) texts->Data.push_back(std::move(entry.Entry));
  return texts;
}

}  // namespace zorn::game
