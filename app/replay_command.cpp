// `zorn replay FILE`: plays a recorded match again from its options and seed
// and checks it frame by frame against the record.

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/commands.h"
#include "app/headless_record.h"
#include "app/match_options.h"
#include "platform/engine/resources.h"

namespace zorn::app {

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

ParsedMatchOptions MatchOptionsFromJson(const std::string& text) {
  ParsedMatchOptions parsed;
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object()) {
    parsed.error = "the record's options are not a JSON object";
    return parsed;
  }
  MatchOptions options;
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

namespace {

int runReplay(const std::filesystem::path& path) {
  const DecodedRecord loaded = LoadRecord(path, ContentHash(engine::Resources::defaultRoot()));
  if (!loaded.record) {
    fmt::print(stderr, "zorn replay: {}: {}\n", path.string(), loaded.error);
    return 2;
  }
  const ParsedMatchOptions parsed = MatchOptionsFromJson(loaded.record->options);
  if (!parsed.options) {
    fmt::print(stderr, "zorn replay: {}: {}\n", path.string(), parsed.error);
    return 2;
  }
  return runMatch(*parsed.options, &*loaded.record);
}

}  // namespace

void addReplayCommand(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand(
      "replay", "play a match recorded with `zorn match --record` again and check it");
  command->add_option("file", *path, "the record")->required();
  command->callback([path] {
    if (const int code = runReplay(*path); code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace zorn::app
