#pragma once

// The relay's staff file (`zorn server --staff FILE`): the reserved names
// with their roles, colours and password verifiers, which only the server
// keeps.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/net/staff_check.h"

namespace zorn::app {

// The check of the file's staff; none, with the file's problem in `error`,
// when it does not load.
std::optional<net::StaffCheck> LoadStaffCheck(const std::filesystem::path& file,
                                              std::string& error);

}  // namespace zorn::app
