#include "game/core/ks_ManagedBehaviour.h"

#include "game/core/ks_UpdateManager.h"

namespace zorn::game {

// The flag is set even when no dispatcher exists, so such a component stays
// unticked until it is disabled and enabled again.
ks_ManagedBehaviour::~ks_ManagedBehaviour() {
  if (ks_UpdateManager* manager = registeredWith_.get()) manager->Forget(this);
}

void ks_ManagedBehaviour::enabledFlagChanged() {
  if (ks_UpdateManager* manager = registeredWith_.get()) manager->EnabledFlagChanged(this);
}

void ks_ManagedBehaviour::awake() {
  if (isRegister) return;
  ks_UpdateManager::AddItem(this);
  isRegister = true;
}

void ks_ManagedBehaviour::onEnable() {
  if (isRegister) return;
  ks_UpdateManager::AddItem(this);
  isRegister = true;
}

void ks_ManagedBehaviour::onDisable() {
  if (!isRegister) return;
  ks_UpdateManager::RemoveSpecificItem(this);
  isRegister = false;
}

void ks_ManagedBehaviour::onDestroy() {
  if (!isRegister) return;
  ks_UpdateManager::RemoveSpecificItem(this);
  isRegister = false;
}

}  // namespace zorn::game
