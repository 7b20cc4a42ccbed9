/*
 * Builds the store keys that depend on run-time or product names, and keeps booleans as ints in
 * the key-value store.
 */
#include "game/config/PropertiesKeys.h"

#include <fmt/format.h>

#include "platform/engine/key_value_store.h"

namespace zorn::game {

// With "Ann" stored under PlayerName the key is "Ann.zorn.coins"; with no name stored it is
// ".zorn.coins".
std::string PropertiesKeys::UserCoins(const engine::KeyValueStore& store) {
  return fmt::format("{0}.zorn.coins", store.getString(PlayerName, ""));
}

// The key "bloom" becomes "ZornGames.zorn.bloom".
std::string PropertiesKeys::GetUniqueKey(std::string_view key) {
  return fmt::format("{0}.{1}.{2}", CompanyName, ProductName, key);
}

std::string PropertiesKeys::PlayerClassKey() {
  return fmt::format("{0}.playerclass", ProductName);
}

std::string PropertiesKeys::FriendListKey(std::string_view nickname) {
  return fmt::format("{0}LSFriendList", nickname);
}

// A stored 2 reads as false, whatever defaultValue is.
bool PropertiesKeys::GetBoolPrefs(const engine::KeyValueStore& store, std::string_view key,
                                  bool defaultValue) {
  return store.getInt(key, defaultValue ? 1 : 0) == 1;
}

void PropertiesKeys::SetBoolPrefs(engine::KeyValueStore& store, std::string_view key, bool value) {
  store.setInt(key, value ? 1 : 0);
}

}  // namespace zorn::game
