// Character selection in a match scene: the manager opens it, a card is
// chosen by touch, flies to the centre and the player spawns once.

#include <gtest/gtest.h>

#include "platform/anim/animator.h"

#include "game/lobby/SelectionPilot.h"
#include "game/lobby/ks_PlayerSelector.h"
#include "game/lobby/ks_PlayerSelectorUI.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/ui/ui.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::Vector2;

// Players spawned by this client.
int OwnPlayers(World& world) {
  int count = 0;
  for (const Ref<TestActor>& actor : world.findObjectsOfType<TestActor>())
    if (Ref<NetworkViewComponent> view = actor->getComponent<NetworkViewComponent>();
        view && view->isMine())
      ++count;
  return count;
}

class SelectorTest : public MatchFixture {
 protected:
  // Joins and puts the HUD canvas with the selection screen in the match scene.
  Peer& JoinWithSelector() {
    Peer& peer = join("a");
    World::Scope scope(*peer.world);
    ui::EventSystem::install(*peer.world);
    canvas = ui::createCanvas(*peer.world, "Hud");
    selector = BuildPlayerSelector(*canvas);
    selector->DeltaPlayers = {{"scout", "scout_face", "PlayerDelta"},
                              {"heavy", "heavy_face", "PlayerDelta"}};
    return peer;
  }
  Vector2 CenterOf(const Ref<GameObject>& card) {
    return card->getComponent<ui::RectTransform>()->rect().center();
  }
  void Tap(Peer& peer, Vector2 at) {
    engine::InputState& input = peer.world->local<engine::InputState>();
    input.beginTouch(0, at);
    input.endTouch(0);
    run(1.0 / 60.0);
  }

  Ref<ui::Canvas> canvas;
  Ref<ks_PlayerSelector> selector;
};

TEST_F(SelectorTest, TheFirstSpawnShowsOneCardPerCharacterOfTheTeamAndAnEmptyListShowsNone) {
  Peer& a = JoinWithSelector();
  World::Scope scope(*a.world);
  a.gm().SpawnPlayer(Team::Delta);
  run(0.05);
  ASSERT_EQ(selector->cacheList.size(), 2u);
  EXPECT_TRUE(selector->ContentUI->activeSelf());
  EXPECT_EQ(selector->SelectTeam, Team::Delta);
  EXPECT_FALSE(a.gm().OurPlayer);
  Ref<ks_PlayerSelectorUI> first = selector->Card(0);
  EXPECT_EQ(first->PlayerNameText->text, "<b>NAME:</b> SCOUT");
  EXPECT_EQ(first->PlayerPreview->sprite, "scout_face");
  EXPECT_EQ(first->transform().parent(), &selector->ListPanel->transform());
  // Laid out side by side, the row centred on the screen.
  const float gap = CenterOf(selector->cacheList[1]).x - CenterOf(selector->cacheList[0]).x;
  EXPECT_FLOAT_EQ(gap, 220.0f + 24.0f);
  EXPECT_FLOAT_EQ(selector->ListPanel->rect().center().x, 640.0f);

  // Recon has no character: the screen opens empty, and the Delta cards are gone.
  a.gm().SpawnPlayer(Team::Recon);
  run(0.05);
  EXPECT_TRUE(selector->cacheList.empty());
  EXPECT_TRUE(selector->ContentUI->activeSelf());
  EXPECT_TRUE(selector->ListPanel->transform().childCount() == 0);
  EXPECT_FALSE(a.gm().OurPlayer);
}

TEST_F(SelectorTest, AChosenCardFliesToTheCentreAndSpawnsExactlyOnce) {
  Peer& a = JoinWithSelector();
  World::Scope scope(*a.world);
  a.gm().SpawnPlayer(Team::Delta);
  run(0.05);
  const Ref<GameObject> chosen = selector->cacheList[1];
  const Ref<GameObject> other = selector->cacheList[0];
  const Vector2 start = CenterOf(chosen);
  const Vector2 center = selector->CenterReference->position();
  const float lift = ks_PlayerSelectorUI::kFlightHeight *
                     chosen->getComponent<ks_PlayerSelectorUI>()->VerticalCurve.Evaluate(0.5f);

  Tap(a, start);
  EXPECT_TRUE(chosen->getComponent<ks_PlayerSelectorUI>()->isChosen());
  EXPECT_FALSE(other);  // the others are gone at once
  EXPECT_TRUE(selector->cacheList.empty());

  // Half way through the flight: half way to the lifted centre.
  run(0.5 - 1.0 / 60.0);
  const Vector2 halfway = start + (center + Vector2{0.0f, lift} - start) * 0.5f;
  EXPECT_NEAR(CenterOf(chosen).x, halfway.x, 2.0f);
  EXPECT_NEAR(CenterOf(chosen).y, halfway.y, 2.0f);
  // More taps and calls change nothing.
  Tap(a, CenterOf(chosen));
  chosen->getComponent<ks_PlayerSelectorUI>()->Select();
  run(0.55);
  EXPECT_EQ(CenterOf(chosen), center);  // landed; resting there
  EXPECT_FALSE(a.gm().OurPlayer);
  run(1.0);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(OwnPlayers(*a.world), 1);
  EXPECT_TRUE(selector->isSelected);
  EXPECT_EQ(selector->Info.Name, "heavy");
  EXPECT_FALSE(selector->ContentUI->activeSelf());
  run(3.0);
  EXPECT_EQ(OwnPlayers(*a.world), 1);

  // Later spawns reuse the choice; a team change opens the cards again.
  a.gm().SpawnPlayer(Team::Delta);
  run(0.1);
  EXPECT_EQ(OwnPlayers(*a.world), 1);
  EXPECT_TRUE(selector->cacheList.empty());
  selector->SetChangeOfTeam(true);
  a.gm().SpawnPlayer(Team::Delta);
  EXPECT_EQ(selector->cacheList.size(), 2u);
  EXPECT_FALSE(selector->isChangeOfTeam());
}

TEST_F(SelectorTest, BarsComeFromTheCharactersTemplateOrStayAsAuthored) {
  Peer& a = JoinWithSelector();
  World::Scope scope(*a.world);
  // A full character built by a factory, and a stored template with movement only.
  a.world->registerTemplate("PlayerHeavy", [](GameObject& root) {
    Ref<ks_FirstPersonController> movement = AssemblePlayer(root);
    movement->WalkSpeed = 3.5f;
    Ref<ks_PlayerDamageManager> health = root.addComponent<ks_PlayerDamageManager>();
    health->health = 150.0f;  // over the bar's full scale
    health->RegenerationSpeed = 2.5f;
  });
  Ref<GameObject> light = a.world->createTemplate("PlayerLight");
  light->addComponent<ks_FirstPersonController>()->WalkSpeed = 6.0f;

  Ref<ks_PlayerSelectorUI> option = selector->PlayerOptionUI->getComponent<ks_PlayerSelectorUI>();
  for (const Ref<ui::Image>& bar :
       {option->HealthText, option->SpeedText, option->RegenerationText, option->NoiseText})
    bar->setFillAmount(0.3f);
  struct Case {
    const char* prefab;
    float health, speed, regeneration, noise;
  };
  const ks_FirstPersonController defaults;
  const Case cases[] = {
      {"", 0.3f, 0.3f, 0.3f, 0.3f},
      {"Nobody", 0.3f, 0.3f, 0.3f, 0.3f},
      {"PlayerDelta", 0.3f, 0.3f, 0.3f, 0.3f},  // a template without those parts
      {"PlayerHeavy", 1.0f, 0.7f, 0.5f, defaults.FootStepVolume},
      {"PlayerLight", 0.3f, 1.0f, 0.3f, defaults.FootStepVolume},
  };
  selector->DeltaPlayers.clear();
  for (const Case& c : cases) selector->DeltaPlayers.push_back({c.prefab, "", c.prefab});
  engine::LogCapture log;
  selector->OpenSelection(Team::Delta);
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Unknown character template 'Nobody'"));
  ASSERT_EQ(selector->cacheList.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Ref<ks_PlayerSelectorUI> card = selector->Card(i);
    EXPECT_FLOAT_EQ(card->HealthText->fillAmount(), c.health) << c.prefab;
    EXPECT_FLOAT_EQ(card->SpeedText->fillAmount(), c.speed) << c.prefab;
    EXPECT_FLOAT_EQ(card->RegenerationText->fillAmount(), c.regeneration) << c.prefab;
    EXPECT_FLOAT_EQ(card->NoiseText->fillAmount(), c.noise) << c.prefab;
  }
  // The character read for its bars never came to life.
  run(0.1);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
  EXPECT_TRUE(a.world->findObjectsOfType<ks_FirstPersonController>(true).empty());
  EXPECT_TRUE(a.world->findObjectsOfType<ks_PlayerDamageManager>(true).empty());
  EXPECT_EQ(OwnPlayers(*a.world), 0);
}

TEST_F(SelectorTest, WithoutAuthoredListsTheGameDataCharactersAreOffered) {
  Peer& a = JoinWithSelector();
  World::Scope scope(*a.world);
  selector->DeltaPlayers.clear();
  selector->UseGameDataCharacters();
  ASSERT_EQ(selector->DeltaPlayers.size(), 1u);
  EXPECT_EQ(selector->DeltaPlayers[0].Prefab, "PlayerDelta");
  EXPECT_EQ(selector->ReconPlayers[0].Prefab, "PlayerRecon");
  EXPECT_EQ(selector->FFAPlayers.size(), 2u);
  a.gm().SpawnPlayer(Team::All);
  Ref<anim::Animator> card = selector->Card(1)->getComponent<anim::Animator>();
  selector->Card(1)->Select();
  run(0.2);
  // The chosen card's animator took its "play".
  ASSERT_TRUE(card);
  EXPECT_EQ(card->currentState(0), "Chosen");
  run(1.9);
  EXPECT_EQ(OwnPlayers(*a.world), 1);
  EXPECT_EQ(selector->Info.Prefab, "PlayerDelta");
}

TEST_F(SelectorTest, AHeadlessClientsPilotTapsACardAndSpawnsOnce) {
  Peer& a = JoinWithSelector();
  World::Scope scope(*a.world);
  Ref<SelectionPilot> pilot = canvas->gameObject().addComponent<SelectionPilot>();
  a.gm().SpawnPlayer(Team::Delta);
  run(0.4);
  EXPECT_EQ(selector->cacheList.size(), 2u);  // still looking
  run(0.2);
  EXPECT_TRUE(selector->cacheList.empty());  // tapped: the other card is gone
  run(2.0);
  EXPECT_EQ(OwnPlayers(*a.world), 1);
  EXPECT_TRUE(selector->isSelected);
  // Respawns reuse the choice; the pilot has nothing to do.
  a.gm().SpawnPlayer(Team::Delta);
  run(1.0);
  EXPECT_EQ(OwnPlayers(*a.world), 1);
  (void)pilot;
}

}  // namespace
}  // namespace zorn::game::testing
