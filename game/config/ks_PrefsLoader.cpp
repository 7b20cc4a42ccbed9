/*
 * Loads a stored on/off value into a toggle widget on awake, and writes the value back and saves
 * the store when Set is called. Both directions build the key with GetEngineKey, so a load reads
 * what Set last wrote.
 */
#include "game/config/ks_PrefsLoader.h"

#include "game/config/ConfigWorld.h"
#include "game/config/PropertiesKeys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/key_value_store.h"

namespace zorn::game {

std::string ks_PrefsLoader::GetEngineKey() const {
  return PropertiesKeys::GetUniqueKey(PrefsKey);
}

void ks_PrefsLoader::awake() {
  if (!PrefsKey.empty()) LoadPrefs();
}

void ks_PrefsLoader::LoadPrefs() {
  if (m_Type != ApplyType::Toogle) return;
  if (m_Toggle == nullptr) {
    for (const auto& component : getComponents<engine::Component>()) {
      // The first component that is also a SettingToggle wins; with none, m_Toggle ends null and
      // nothing is loaded.
      if ((m_Toggle = dynamic_cast<SettingToggle*>(component.get()))) break;
    }
  }
  engine::KeyValueStore* store = WorldStore("ks_PrefsLoader");
  if (m_Toggle == nullptr || store == nullptr) return;
  m_Toggle->SetIsOn(PropertiesKeys::GetBoolPrefs(*store, GetEngineKey(), DefaultBool));
}

void ks_PrefsLoader::Set(bool v) {
  engine::KeyValueStore* store = WorldStore("ks_PrefsLoader");
  if (store == nullptr) return;
  PropertiesKeys::SetBoolPrefs(*store, GetEngineKey(), v);
  store->save();
}

}  // namespace zorn::game
