/*
 * Turns the staff list in a JSON file into a net::StaffCheck. Opening, parsing and StaffFromJson
 * can each fail, and each failure returns nullopt with a message in error. On success both
 * callbacks work from one list in memory, so later edits to the file do not change a check already
 * loaded.
 */
#include "app/staff_file.h"

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/config/PropertiesKeys.h"
#include "game/config/StaffPassword.h"
#include "game/config/ks_GameData.h"
#include "platform/engine/log.h"

namespace zorn::app {

std::optional<net::StaffCheck> LoadStaffCheck(const std::filesystem::path& file,
                                              std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = fmt::format("staff file {} cannot be read", file.string());
    return std::nullopt;
  }
  // With exceptions off, a syntax error comes back as a discarded value.
  const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
  if (document.is_discarded()) {
    error = fmt::format("staff file {} is not JSON", file.string());
    return std::nullopt;
  }
  // Shared ownership keeps the list alive for the callbacks, which outlive this call.
  auto staff = std::make_shared<std::vector<game::ks_GameData::GameTeamInfo>>();
  {
    // Holds what StaffFromJson logs, so that its first entry can become the error text.
    engine::LogCapture problems;
    std::optional<std::vector<game::ks_GameData::GameTeamInfo>> read =
        game::ks_GameData::StaffFromJson(document, file.filename().string());
    if (!read) {
      error = problems.entries().empty() ? fmt::format("staff file {} is broken", file.string())
                                         : problems.entries().front().message;
      return std::nullopt;
    }
    *staff = std::move(*read);
  }
  net::StaffCheck check;
  check.roleKey = std::string(game::PropertiesKeys::UserRole);
  check.reserved = [staff](std::string_view nickname) {
    for (const auto& member : *staff)
      if (member.UserName == nickname) return true;
    return false;
  };
  check.login = [staff](std::string_view nickname,
                        std::string_view password) -> std::optional<std::string> {
    for (const auto& member : *staff) {
      // The name is compared first, so a password is verified only against entries with that name.
      if (member.UserName != nickname || !game::StaffPassword::Verify(member.Password, password))
        continue;
      // The role as rooms show it, in the member's colour.
      game::ks_GameData shown;
      shown.CurrentTeamUser = member;
      return shown.RolePrefix();
    }
    return std::nullopt;
  };
  return check;
}

}  // namespace zorn::app
