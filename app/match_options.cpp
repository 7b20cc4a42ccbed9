// What a record keeps of `zorn match`'s options, and back.

#include "app/match_options.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace zorn::app {

// The keys must match those MatchOptionsFromJson reads: it requires each of them, so a field added
// there makes records without it unreadable.
std::string MatchOptionsJson(const MatchOptions& options) {
  const nlohmann::json document = {
      {"map", options.map},           {"mode", options.mode},
      {"bots", options.bots},         {"time", options.time},
      {"kills", options.kills},       {"seed", options.seed},
      {"players", options.players},   {"playersGiven", options.playersGiven},
      {"rounds", options.rounds},     {"autoTeam", options.autoTeam},
      {"botSkill", options.botSkill}, {"kickVote", options.kickVote}};
  return document.dump();
}

// Returns either options or an error, never both. Keys it does not know are ignored, and fields
// that are not stored, such as realtime, keep their defaults.
ParsedMatchOptions MatchOptionsFromJson(const std::string& text) {
  ParsedMatchOptions parsed;
  // With exceptions off, broken JSON gives a discarded value, which is no object, so the next
  // check catches it too.
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object()) {
    parsed.error = "the record's options are not a JSON object";
    return parsed;
  }
  MatchOptions options;
  // at() throws on a missing key and get_to() on a wrong type. Filling a local first keeps
  // half-read options out of the result.
  try {
    document.at("map").get_to(options.map);
    document.at("mode").get_to(options.mode);
    document.at("bots").get_to(options.bots);
    document.at("time").get_to(options.time);
    document.at("kills").get_to(options.kills);
    document.at("seed").get_to(options.seed);
    document.at("players").get_to(options.players);
    document.at("playersGiven").get_to(options.playersGiven);
    document.at("rounds").get_to(options.rounds);
    document.at("autoTeam").get_to(options.autoTeam);
    document.at("botSkill").get_to(options.botSkill);
    document.at("kickVote").get_to(options.kickVote);
  } catch (const nlohmann::json::exception& error) {
    parsed.error = fmt::format("the record's options: {}", error.what());
    return parsed;
  }
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace zorn::app
