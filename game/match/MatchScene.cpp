/*
 * Checks a room's requested scene name against the game data's map list before letting it through,
 * and answers with the main menu in the other cases.
 */
#include "game/match/MatchScene.h"

#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"

namespace zorn::game {

std::string MatchSceneToLoad(const net::Room* room) {
  const ks_GameData* data = ks_GameData::Instance();
  // Without a game data instance, a default-built ks_GameData still supplies a menu scene, so
  // callers get a name even then.
  const std::string mainMenu = data != nullptr ? data->MainMenuScene : ks_GameData().MainMenuScene;
  if (room == nullptr) return mainMenu;
  const std::optional<std::string> level =
      PlayerProperties::ReadString(room->customProperties, PropertiesKeys::SceneNameKey);
  if (data != nullptr && level) {
    for (const ks_GameData::SceneInfo& scene : data->AllScenes) {
      // The comparison is exact, so a name differing only in case ends at the menu.
      if (scene.RealSceneName == *level) return *level;
    }
  }
  engine::Log::error("Room {} names no map of the game: \"{}\"; back to the main menu", room->name,
                     level.value_or(""));
  return mainMenu;
}

}  // namespace zorn::game
