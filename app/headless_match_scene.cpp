#include "app/headless_match_scene.h"

#include <vector>

#include "app/headless_chat.h"
#include "app/headless_kick_vote.h"
#include "app/headless_kill_feed.h"
#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIMananger.h"
#include "game/controls/TouchControls.h"
#include "game/core/ks_UpdateManager.h"
#include "game/hud/HudLayout.h"
#include "game/hud/KillFeedPanel.h"
#include "game/hud/Scoreboard.h"
#include "game/hud/ks_KickVotationUI.h"
#include "game/hud/ks_KillFeed.h"
#include "game/hud/ks_SpectatorCamera.h"
#include "game/hud/ks_UIReferences.h"
#include "game/lobby/SelectionPilot.h"
#include "game/lobby/ks_PlayerSelector.h"
#include "game/match/ks_AFK.h"
#include "game/match/ks_FlagInfo.h"
#include "game/match/ks_GameFinish.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_NexoGame.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoomSettings.h"
#include "game/match/ks_RoundTime.h"
#include "game/match/ks_SpawnPoint.h"
#include "game/player/MapParts.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_DamageArea.h"
#include "game/weapons/ks_ItemManager.h"
#include "game/weapons/ks_PickGunManager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/map/map_scene.h"
#include "platform/net/network_view_component.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace zorn::app {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using engine::World;

void BuildMatchScene(World& w, const MatchSceneSettings& settings) {
  const std::uint32_t seed = settings.seed;
  // First: ticked components register with it as they wake.
  w.createObject("UpdateManager")->addComponent<game::ks_UpdateManager>();
  map::MapSceneOptions sceneOptions;
  game::ks_SpawnPoint::AddMapHook(sceneOptions);
  game::ks_FlagInfo::AddMapHook(sceneOptions);
  game::AddPlayerMapHooks(sceneOptions);
  game::AddBotMapHooks(sceneOptions);
  game::AddDamageAreaMapHooks(sceneOptions);
  game::AddKitMapHooks(sceneOptions);
  {
    // Placed objects no game part builds yet become plain markers, with a warning each.
    engine::LogCapture quiet;
    map::buildMapScene(w, *settings.map, sceneOptions, settings.navMesh);
  }
  game::AddCombatPool(w);
  // The HUD, its first spawn through the card choice tapped by the
  // selection pilot, the kill feed's panel and the scoreboard's rows.
  Ref<ui::Canvas> canvas = ui::createCanvas(w, "Hud");
  game::HudLayout hud = game::BuildHud(*canvas);
  hud.Selector->UseGameDataCharacters();
  hud.Selector->gameObject().addComponent<game::SelectionPilot>()->Seed = seed;
  game::ks_UIReferences& ui = *hud.Controller;
  if (ui.KillfeedPanel && ui.LocalKillPanel)
    game::AttachKillFeedPanel(canvas->gameObject(), ui.KillfeedPanel, ui.LocalKillPanel);
  game::AttachScoreboard(canvas->gameObject(), ui.Team1Panel, ui.Team2Panel, ui.TeamFFAPanel,
                         ui.SpectatorsCountText);
  // The pilots play through the touch controls.
  game::BuildTouchControls(w);
  Ref<game::ks_KickVotation> vote = game::AddKickVotation(w, *canvas);
  if (settings.clock && settings.chatSink)
    AddHeadlessVoter(*vote, settings.askKickAt, settings.clock, settings.chatSink);
  Ref<GameObject> object = w.createObject("Match");
  object->addComponent<net::NetworkViewComponent>()->sceneViewId = 1;
  Ref<game::ks_GameManager> manager = object->addComponent<game::ks_GameManager>();
  manager->RandomSeed = seed;
  manager->WaitingPlayersAmount = settings.waitForPlayers;
  object->addComponent<game::ks_RoundTime>();
  object->addComponent<game::ks_RoomMenu>()->SpectatorCamera = game::BuildSpectatorCamera(w);
  object->addComponent<game::ks_RoomSettings>();
  // The bots' manager and the cover registry, after the match object it
  // finds at creation; in a room without bots it makes none.
  Ref<GameObject> bots = w.createObject("AIManager");
  bots->addComponent<net::NetworkViewComponent>()->sceneViewId = 2;
  bots->addComponent<game::ks_AIMananger>()->RandomSeed = seed;
  bots->addComponent<game::ks_AICovertPointManager>()->RandomSeed = seed;
  w.createObject("AFK")->addComponent<game::ks_AFK>();
  // The one-match results screen, hidden until the finish countdown ends.
  Ref<GameObject> results = w.createObject("GameFinish");
  Ref<GameObject> content = w.createObject("Content", results);
  content->setActive(false);
  results->addComponent<game::ks_GameFinish>()->Content = content;
  // The session object the lobby would have made; it outlives the scene.
  game::ks_NexoGame::Ensure(w);
  object->addComponent<game::ks_NexoCallbacks>();
  game::AddPickGunManager(w);
  game::AddItemManager(w);
  // The account's feed first, so the match finds it; it hands every line
  // on to the room's kill feed.
  object->addComponent<HeadlessKillFeed>()->sink = settings.killSink;
  object->addComponent<game::ks_KillFeed>();
  if (settings.chatSink) AttachHeadlessChat(*object, settings.seed, settings.chatSink);
}

}  // namespace zorn::app
