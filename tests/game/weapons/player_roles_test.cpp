// One armed template, two roles: the owner's client keeps the first-person
// side and hides the body; the other client's copy shows the body, drops the
// weapons and eye, lets shots through its capsule, carries the "Remote" tag
// and is announced as a human actor (and again when it goes).

#include <gtest/gtest.h>

#include <type_traits>
#include <typeinfo>
#include <vector>

#include "game/core/ks_EventHandler.h"
#include "game/player/VoiceControls.h"
#include "game/player/ks_CameraShaker.h"
#include "game/player/ks_HeadBob.h"
#include "game/player/ks_PlayerSettings.h"
#include "game/player/ks_PlayerVoice.h"
#include "game/player/ks_TilHead.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/camera.h"
#include "platform/physics/layers.h"
#include "tests/game/player/sync_fixture.h"

namespace zorn::game {
namespace {

using engine::Ref;
using engine::Vector3;

// One announcement as it was received. The actor is only compared by address, because by the time
// a departure is checked the object may be gone.
struct RoleActorRecord {
  engine::Transform* actor;
  bool spawning;
  bool isRealPlayer;
};

// The HUD's recording icon, as the voice hooks find it.
struct RoleRecorderIcon : engine::Component, RecorderIconSource {
  Ref<engine::GameObject> icon;
  Ref<engine::GameObject> RecorderIconObject() const override { return icon; }
};

// TwoPeers supplies the two worlds, the run helper and the two references to the player: mine in
// the owner's world and copy in the viewer's.
class PlayerRoles : public ::testing::Test, public testing::TwoPeers {
 protected:
  PlayerRoles() : TwoPeers({}, 7) {
    for (testing::SyncPeer* peer : {&owner, &viewer}) {
      // Both worlds register the same template name, because the viewer builds its copy of the
      // player from its own registration.
      engine::World::Scope scope(*peer->world);
      RegisterCombatContent(*peer->world);
      RegisterArmedPlayerTemplates(*peer->world, {"Armed"});
    }
    {
      engine::World::Scope scope(*owner.world);
      Ref<RoleRecorderIcon> hud =
          owner.world->createObject("Hud")->addComponent<RoleRecorderIcon>();
      // The HUD and the fixture refer to the same icon object. It exists before the player does,
      // so the voice component can find it.
      recorderIcon = hud->icon = owner.world->createObject("Recorder");
    }
    // The team is set before the spawn and given time to spread, since both the player and its
    // copy are expected to be on Recon.
    owner.net->client->setLocalPlayerProperties({{"Team", "Recon"}});
    run(0.2);
    engine::World::Scope scope(*viewer.world);
    // Connected under the viewer's scope and before any spawn, so the first announcement there is
    // not missed. The subscription is kept in a member for as long as the fixture lives.
    actors_ = ks_EventHandler::RemoteActorsChange().Connect(
        [this](engine::Transform* actor, bool spawning, bool isRealPlayer) {
          announced.push_back({actor, spawning, isRealPlayer});
        });
  }

  void spawnArmed() {
    {
      engine::World::Scope scope(*owner.world);
      mine = net::NetworkSystem::of(*owner.world)
                 ->instantiate("Armed", Vector3{0.0f, 1.05f, 0.0f}, engine::quat::identity);
      ASSERT_TRUE(mine);
      // Services the client right after the spawn, so the message does not wait for the next
      // frame.
      owner.net->client->service();
    }
    const std::int32_t id = mine->getComponent<net::NetworkViewComponent>()->viewId();
    // Polls one frame at a time and stops as soon as the copy exists. The limit of 120 frames
    // turns a lost spawn into a failed assertion instead of an endless loop.
    for (int frame = 0; frame < 120 && !copy; ++frame) {
      run(testing::kFrame);
      copy = net::NetworkSystem::of(*viewer.world)->objectOf(id);
    }
    ASSERT_TRUE(copy);
    // The copy was found in the frame it appeared. This leaves it time to take on its role before
    // anything is checked.
    run(0.2);
  }

  engine::LogCapture log_;
  engine::Subscription actors_;
  std::vector<RoleActorRecord> announced;
  Ref<engine::GameObject> recorderIcon;
};

// A player without a "Body" child counts as not shown. Only the body's own switch is read, not
// those of its parents.
bool RoleBodyShown(const engine::GameObject& root) {
  const engine::Transform* body = root.transform().find("Body");
  return body != nullptr && body->gameObject().activeSelf();
}

// Every eye part below root is enabled exactly when `enabled`.
void ExpectRoleEyeParts(engine::GameObject& root, bool enabled) {
  // The argument is a null pointer that only carries the component type into the lambda. It is
  // never followed.
  auto check = [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    const std::vector<Ref<T>> parts = root.getComponentsInChildren<T>(true);
    // Without this check, a player that lacks the part altogether would pass, because the loop
    // below would have nothing to look at.
    EXPECT_FALSE(parts.empty()) << typeid(T).name();
    for (const Ref<T>& part : parts) EXPECT_EQ(part->enabled(), enabled) << typeid(T).name();
  };
  check(static_cast<engine::Camera*>(nullptr));
  check(static_cast<ks_HeadBob*>(nullptr));
  check(static_cast<ks_TilHead*>(nullptr));
  check(static_cast<ks_CameraShaker*>(nullptr));
}

TEST_F(PlayerRoles, TheOwnersCopyIsFirstPersonAndTheOthersIsTheThirdPersonBody) {
  spawnArmed();
  ASSERT_TRUE(mine && copy);
  struct Case {
    const char* role;
    engine::GameObject* root;
    bool local;
    const char* tag;
  };
  // The same checks run on both objects, and most expectations are the local flag or its opposite.
  // A part left in the wrong state on either side fails.
  for (const Case& c :
       {Case{"local", mine.get(), true, "Player"}, Case{"remote", copy.get(), false, "Remote"}}) {
    SCOPED_TRACE(c.role);
    Ref<ks_PlayerSettings> settings = c.root->getComponent<ks_PlayerSettings>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->isLocal(), c.local);
    EXPECT_TRUE(c.root->compareTag(c.tag));
    EXPECT_TRUE(IsPlayerObject(*c.root));
    // Comparing two booleans checks both directions: the copy must be on the layer that raycasts
    // ignore, and the owner's player must not be.
    EXPECT_EQ(c.root->layer() == physics::kIgnoreRaycastLayer, !c.local);
    EXPECT_EQ(settings->m_Team, Team::Recon);
    EXPECT_EQ(RoleBodyShown(*c.root), !c.local);
    // The search includes inactive children, because on the remote copy the weapons are expected
    // to be present but switched off.
    Ref<ks_GunManager> guns = c.root->getComponentInChildren<ks_GunManager>(true);
    ASSERT_TRUE(guns);
    EXPECT_EQ(guns->gameObject().activeInHierarchy(), c.local);
    ExpectRoleEyeParts(*c.root, c.local);
  }
  // The template's player is renamed to the name its client joined with.
  EXPECT_EQ(mine->name(), "owner");
  // Nothing records: the voice hides the recording icon once in the room.
  ASSERT_TRUE(mine->getComponent<ks_PlayerVoice>());
  EXPECT_FALSE(recorderIcon->activeSelf());
}

TEST_F(PlayerRoles, OnlyTheRemoteCopyIsAnnouncedAsAHumanActorAndItsLeavingToo) {
  spawnArmed();
  ASSERT_TRUE(copy);
  // Exactly one entry also shows that a single arrival is not announced twice.
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].actor, &copy->transform());
  EXPECT_TRUE(announced[0].spawning);
  EXPECT_TRUE(announced[0].isRealPlayer);

  // The address is taken now, because after the owner destroys the player the copy can no longer
  // be asked for its transform.
  engine::Transform* gone = &copy->transform();
  {
    engine::World::Scope scope(*owner.world);
    net::NetworkSystem::of(*owner.world)->destroy(mine);
  }
  // Waits until the departure has crossed the relay, again with a limit so that a missing
  // announcement ends in a failure.
  for (int frame = 0; frame < 120 && announced.size() < 2; ++frame) run(testing::kFrame);
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[1].actor, gone);
  EXPECT_FALSE(announced[1].spawning);
}

}  // namespace
}  // namespace zorn::game
