/*
 * Builds the in-match interface in code under one root object. Small helpers create a rect with
 * one widget each; the larger builders use them to assemble the player panel, the menus and the
 * settings page, and store references in ks_UIReferences and ks_PlayerUIBank. BuildHud runs them
 * with the root inactive and wakes it at the end, so no component runs against a half-built tree.
 * Clicks and value changes travel back through listeners that hold a reference to the controller
 * and call one of its methods.
 */
#include "game/hud/HudLayout.h"

#include "game/hud/ks_KillCam.h"
#include "game/hud/ks_KillCamUI.h"
#include "game/hud/ks_UCrosshair.h"

#include <string>

#include "game/config/TextFormat.h"
#include "game/hud/ks_UILeftNotifier.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;

namespace {

// Anchors are fractions of the parent, x to the right and y up, so an offset below a top anchor is
// negative: {0, -60} from kTop lies 60 units under the top edge.
constexpr Vector2 kCenter{0.5f, 0.5f};
constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kBottom{0.5f, 0.0f};
constexpr Vector2 kTopLeft{0.0f, 1.0f};
constexpr Vector2 kBottomLeft{0.0f, 0.0f};
constexpr Vector2 kBottomRight{1.0f, 0.0f};
constexpr Vector2 kTopRight{1.0f, 1.0f};
constexpr Vector2 kLeft{0.0f, 0.5f};

// Makes a plain container and returns its object. Leaving the size out, or passing zero both ways,
// means fill the parent, so a panel that should keep a place of its own needs a size.
Ref<GameObject> Panel(GameObject& parent, std::string name, Vector2 anchor = kCenter,
                      Vector2 offset = {}, Vector2 size = {0.0f, 0.0f}) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, std::move(name), anchor, offset, size);
  if (size == Vector2{0.0f, 0.0f}) rect->stretch();
  return rect->gameObject().ref();
}

Ref<GameObject> Backdrop(GameObject& parent, std::string name, ui::Color color) {
  Ref<GameObject> object = Panel(parent, std::move(name));
  object->addComponent<ui::Image>()->setColor(color);
  return object;
}

// The label ignores pointer hits, so text laid over a button or a field does not take the click
// from what lies beneath.
Ref<ui::Text> Label(GameObject& parent, std::string name, Vector2 anchor, Vector2 offset,
                    Vector2 size, int fontSize = 14, std::string text = {}) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, std::move(name), anchor, offset, size);
  Ref<ui::Text> label = rect->gameObject().addComponent<ui::Text>();
  label->fontSize = fontSize;
  label->text = std::move(text);
  label->raycastTarget = false;
  return label;
}

// Ignores pointer hits as Label does, so an icon on a slider or toggle leaves the drag or click to
// the control below.
Ref<ui::Image> Icon(GameObject& parent, std::string name, Vector2 anchor, Vector2 offset,
                    Vector2 size, std::string sprite = {}) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, std::move(name), anchor, offset, size);
  Ref<ui::Image> image = rect->gameObject().addComponent<ui::Image>();
  image->sprite = std::move(sprite);
  image->raycastTarget = false;
  return image;
}

// A button whose click reaches the controller while it lives.
template <class Call>
Ref<ui::Button> Press(GameObject& parent, std::string name, Vector2 anchor, Vector2 offset,
                      Vector2 size, std::string caption, Ref<ks_UIReferences> hud, Call call) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name, anchor, offset, size);
  rect->gameObject().addComponent<ui::Image>()->sprite = "Button";
  Label(rect->gameObject(), name + "Label", kCenter, {}, size, 16, std::move(caption));
  Ref<ui::Button> button = rect->gameObject().addComponent<ui::Button>();
  // The listener keeps its own copies of hud and call, because this function has long returned
  // when a click arrives.
  button->onClick.addListener([hud, call] {
    if (hud) call(*hud);
  });
  return button;
}

void EnsureLeftNotifierTemplate(engine::World& world) {
  // Templates are registered per world under a fixed name; a second HUD in the same world keeps
  // the first template instead of making another.
  if (world.hasTemplate(kLeftNotifierTemplate)) return;
  Ref<GameObject> root = world.createTemplate(kLeftNotifierTemplate);
  Ref<ui::RectTransform> rect = root->addComponent<ui::RectTransform>();
  rect->place(kTopLeft, {160.0f, -14.0f}, {320.0f, 28.0f});
  Ref<ks_UILeftNotifier> line = root->addComponent<ks_UILeftNotifier>();
  line->m_Text = root->addComponent<ui::Text>();
  line->m_Text->raycastTarget = false;
}

// Fills the bank as it builds, so its fields are complete before the caller wakes the root. The
// bank sits on the very panel it names as PlayerUICanvas, so switching that canvas off puts the
// bank itself to sleep too.
Ref<ks_PlayerUIBank> BuildPlayerPanel(GameObject& parent) {
  Ref<GameObject> panel = Panel(parent, "PlayerUI");
  Ref<ks_PlayerUIBank> bank = panel->addComponent<ks_PlayerUIBank>();
  bank->PlayerUICanvas = panel;

  Ref<GameObject> health = Panel(*panel, "Health", kBottomLeft, {170.0f, 40.0f}, {300.0f, 40.0f});
  bank->HealthBar = Icon(*health, "HealthBar", kCenter, {0.0f, -10.0f}, {280.0f, 10.0f}, "Bar");
  bank->HealthBar->type = ui::Image::Type::Filled;
  bank->HealthText = Label(*health, "HealthText", kCenter, {0.0f, 8.0f}, {280.0f, 24.0f}, 22);

  Ref<GameObject> ammo = Panel(*panel, "Ammo", kBottomRight, {-150.0f, 40.0f}, {260.0f, 60.0f});
  bank->AmmoUI = ammo;
  bank->AmmoText = Label(*ammo, "AmmoText", kCenter, {-40.0f, 6.0f}, {100.0f, 36.0f}, 30);
  bank->ClipText = Label(*ammo, "ClipText", kCenter, {50.0f, 6.0f}, {80.0f, 24.0f}, 18);
  bank->FireTypeText = Label(*ammo, "FireTypeText", kCenter, {0.0f, -22.0f}, {200.0f, 16.0f});

  Ref<GameObject> scores = Panel(*panel, "Scores", kTop, {0.0f, -30.0f}, {360.0f, 50.0f});
  bank->TimeText = Label(*scores, "TimeText", kCenter, {}, {100.0f, 30.0f}, 24);
  // The two scoreboards cover the same rectangle and both put a score at the left edge, so with
  // both active Team1ScoreText and FFAScoreText would overlap.
  bank->TwoTeamsScoreboard = Panel(*scores, "TwoTeams", kCenter, {}, {360.0f, 50.0f});
  bank->Team1ScoreText =
      Label(*bank->TwoTeamsScoreboard, "Team1Score", kLeft, {40.0f, 0.0f}, {80.0f, 30.0f}, 24);
  bank->Team2ScoreText = Label(*bank->TwoTeamsScoreboard, "Team2Score", {1.0f, 0.5f},
                               {-40.0f, 0.0f}, {80.0f, 30.0f}, 24);
  bank->FFAScoreboard = Panel(*scores, "FFA", kCenter, {}, {360.0f, 50.0f});
  bank->FFAScoreText =
      Label(*bank->FFAScoreboard, "FFAScore", kLeft, {40.0f, 0.0f}, {80.0f, 30.0f}, 24);
  bank->MaxKillsUI = Panel(*scores, "MaxKills", kBottom, {0.0f, -12.0f}, {200.0f, 20.0f});
  bank->KillZoneUI = Panel(*panel, "KillZone", kCenter, {0.0f, 120.0f}, {300.0f, 90.0f});
  Label(*bank->KillZoneUI, "KillZoneText", kCenter, {}, {300.0f, 90.0f}, 18);
  bank->KillZoneUI->setActive(false);

  bank->PickUpUI = Panel(*panel, "PickUp", kCenter, {0.0f, -120.0f}, {320.0f, 60.0f});
  bank->PickUpText = Label(*bank->PickUpUI, "PickUpText", kCenter, {30.0f, 0.0f}, {240.0f, 30.0f});
  bank->PickUpIconUI = Panel(*bank->PickUpUI, "PickUpIcon", kLeft, {40.0f, 0.0f}, {64.0f, 40.0f});
  Icon(*bank->PickUpIconUI, "Icon", kCenter, {}, {64.0f, 40.0f});
  bank->PickUpUI->setActive(false);

  bank->SpeakerIcon =
      Icon(*panel, "Speaker", kTopRight, {-30.0f, -30.0f}, {32.0f, 32.0f}, "Speaker");
  // The arrow turns with its pivot at the screen centre; unseen until a hit.
  Ref<GameObject> indicatorPivot = Panel(*panel, "DamageIndicatorPivot", kCenter, {}, {1.0f, 1.0f});
  bank->DamageIndicator =
      Icon(*indicatorPivot, "DamageIndicator", kCenter, {}, {260.0f, 260.0f}, "Damage");
  // The arrow is hidden by transparency, not by switching it off, so the object stays active and
  // raising the group's alpha is enough to show it.
  bank->DamageIndicator->gameObject().addComponent<ui::CanvasGroup>()->setAlpha(0.0f);
  bank->PlayerStateIcon =
      Icon(*panel, "PlayerState", kBottomLeft, {30.0f, 90.0f}, {32.0f, 32.0f}, "Stand");
  bank->SniperScope = Icon(*panel, "SniperScope", kCenter, {}, {720.0f, 720.0f}, "Scope");
  bank->SniperScope->gameObject().setActive(false);

  // The loadout strip: four slots side by side above the ammunition counter.
  Ref<GameObject> strip =
      Panel(*panel, "Loadout", kBottomRight, {-150.0f, 110.0f}, {280.0f, 50.0f});
  Ref<ks_WeaponLoadoutUI> loadout = panel->addComponent<ks_WeaponLoadoutUI>();
  // The group is on the strip and not on the panel, so fading the loadout leaves health,
  // ammunition and scores as they are.
  loadout->Alpha = strip->addComponent<ui::CanvasGroup>();
  // The highlight starts on slot 0, with the same anchor and offset, and is 2 units larger each
  // way than a slot's 64 by 44.
  loadout->BackRect = ui::createRect(*strip, "Highlight", kLeft, {35.0f, 0.0f}, {66.0f, 46.0f});
  loadout->BackRect->gameObject().addComponent<ui::Image>()->raycastTarget = false;
  // Each slot has a 70 unit cell: offsets 35, 105, 175 and 245 fill the strip's width of 280.
  // SlotsGroups takes them in this order, so its index is the slot number.
  for (int slot = 0; slot < 4; ++slot) {
    Ref<ui::RectTransform> group = ui::createRect(*strip, "Slot" + std::to_string(slot), kLeft,
                                                  {35.0f + 70.0f * slot, 0.0f}, {64.0f, 44.0f});
    Icon(group->gameObject(), "Icon", kCenter, {}, {64.0f, 40.0f});
    loadout->SlotsGroups.push_back(group);
  }
  bank->LoadoutUI = loadout;
  return bank;
}

// One labelled row of the settings page; returns the control's object.
Ref<GameObject> SettingRow(GameObject& page, const char* name, int column, int row) {
  // Rows are 56 units apart, 12 more than a row's height of 44. Row 0 lies 100 below the top and
  // row 8 at 548; a column other than 0 goes to the right half.
  const Vector2 at{column == 0 ? -300.0f : 300.0f, -100.0f - 56.0f * static_cast<float>(row)};
  Ref<GameObject> line = Panel(page, name, kTop, at, {520.0f, 44.0f});
  Label(*line, "Label", kLeft, {100.0f, 0.0f}, {200.0f, 30.0f}, 16, ToUpperText(name));
  return Panel(*line, "Control", {1.0f, 0.5f}, {-140.0f, 0.0f}, {260.0f, 36.0f});
}

// The counterpart of Press for controls that report a value: the listener tests that the
// controller still exists, then hands it and the new value to call.
template <class Value, class Call>
void Notify(ui::UiEvent<Value>& event, Ref<ks_UIReferences> hud, Call call) {
  event.addListener([hud, call](Value value) {
    if (hud) call(*hud, value);
  });
}

// ui and hud are the same controller. ui is for filling its fields now; hud is the reference that
// the listeners copy and test when they run later.
void BuildSettings(ks_UIReferences& ui, GameObject& page, const Ref<ks_UIReferences>& hud) {
  using UI = ks_UIReferences;
  auto dropdown = [&](const char* name, int column, int row, std::vector<std::string> options) {
    Ref<GameObject> control = SettingRow(page, name, column, row);
    control->addComponent<ui::Image>()->sprite = "Dropdown";
    Ref<ui::Dropdown> widget = control->addComponent<ui::Dropdown>();
    widget->captionText = Label(*control, "Caption", kCenter, {}, {240.0f, 30.0f});
    widget->addOptions(options);
    return widget;
  };
  auto slider = [&](const char* name, int column, int row, float min, float max, bool whole) {
    Ref<GameObject> control = SettingRow(page, name, column, row);
    control->addComponent<ui::Image>()->sprite = "SliderBack";
    Ref<ui::Slider> widget = control->addComponent<ui::Slider>();
    widget->minValue = min;
    widget->maxValue = max;
    widget->wholeNumbers = whole;
    widget->fill = Icon(*control, "Fill", kCenter, {}, {260.0f, 12.0f}, "SliderFill");
    widget->fill->type = ui::Image::Type::Filled;
    return widget;
  };
  auto toggle = [&](const char* name, int column, int row) {
    Ref<GameObject> control = SettingRow(page, name, column, row);
    control->addComponent<ui::Image>()->sprite = "ToggleBack";
    Ref<ui::Toggle> widget = control->addComponent<ui::Toggle>();
    widget->graphic = Icon(*control, "Check", kCenter, {}, {30.0f, 30.0f}, "Check");
    return widget;
  };

  // Each listener is added after its control is complete, so setting ranges and options here
  // cannot reach a handler. Quality is created with an empty option list.
  ui.QualityDropdown = dropdown("Quality", 0, 0, {});
  Notify(ui.QualityDropdown->onValueChanged, hud, [](UI& u, int v) { u.OnChangeQuality(v); });
  // The order of the options is the number OnChangeAniso receives: OFF is 0, ON is 1 and FORCED ON
  // is 2.
  ui.AnisoDropdown = dropdown("Texture filtering", 0, 1, {"OFF", "ON", "FORCED ON"});
  Notify(ui.AnisoDropdown->onValueChanged, hud, [](UI& u, int v) { u.OnChangeAniso(v); });
  ui.VolumeSlider = slider("Volume", 0, 2, 0.0f, 1.0f, false);
  Notify(ui.VolumeSlider->onValueChanged, hud, [](UI& u, float v) { u.OnVolumeChannge(v); });
  ui.SensitivitySlider = slider("Sensitivity", 0, 3, 0.1f, 10.0f, false);
  Notify(ui.SensitivitySlider->onValueChanged, hud,
         [](UI& u, float v) { u.OnSensitivityChannge(v); });
  ui.SensitivityAimSlider = slider("Aim sensitivity", 0, 4, 0.1f, 10.0f, false);
  Notify(ui.SensitivityAimSlider->onValueChanged, hud,
         [](UI& u, float v) { u.OnAimSensitivityChannge(v); });
  ui.FovSlider = slider("Weapon field of view", 0, 5, 40.0f, 90.0f, true);
  Notify(ui.FovSlider->onValueChanged, hud, [](UI& u, float v) { u.OnGunFovChannge(v); });

  ui.IMVToggle = toggle("Invert vertical", 1, 0);
  Notify(ui.IMVToggle->onValueChanged, hud, [](UI& u, bool v) { u.OnChangeIMV(v); });
  ui.IMHToggle = toggle("Invert horizontal", 1, 1);
  Notify(ui.IMHToggle->onValueChanged, hud, [](UI& u, bool v) { u.OnChangeIMH(v); });
  ui.FrameRateToggle = toggle("Frame rate", 1, 2);
  Notify(ui.FrameRateToggle->onValueChanged, hud, [](UI& u, bool v) { u.SetFrameActive(v); });
  ui.MotionBlurToogle = toggle("Motion blur", 1, 3);
  Notify(ui.MotionBlurToogle->onValueChanged, hud, [](UI& u, bool v) { u.SetMotionBlur(v); });
  ui.MuteVoiceToggle = toggle("Mute voice", 1, 4);
  Notify(ui.MuteVoiceToggle->onValueChanged, hud, [](UI& u, bool v) { u.SetMuteVoiceChat(v); });
  ui.PushToTalkToggle = toggle("Push to talk", 1, 5);
  Notify(ui.PushToTalkToggle->onValueChanged, hud, [](UI& u, bool v) { u.SetPushToTalk(v); });
  struct Effect {
    const char* name;
    bool UI::*flag;
    void (UI::*handler)(bool);
  };
  int row = 6;
  for (const Effect& effect : {Effect{"Chromatic aberration", &UI::ChrAberration, &UI::OnCrhAb},
                               Effect{"Ambient occlusion", &UI::ssao, &UI::SSAO},
                               Effect{"Antialiasing", &UI::Antialiasing, &UI::OnAntialiasing},
                               Effect{"Bloom", &UI::Bloom, &UI::OnBloom}}) {
    // Rows 0 to 5 are taken in both columns. The first three effects get rows 6, 7 and 8 on the
    // left; the fourth has row 9 and moves to the right column at 9 - 3 = 6.
    Ref<ui::Toggle> widget = toggle(effect.name, row < 9 ? 0 : 1, row < 9 ? row : row - 3);
    // Shows the controller's current flag as the tick without running the handler, so building the
    // page applies no effect.
    widget->setIsOnWithoutNotify(ui.*effect.flag);
    ui.EffectToggles.push_back(widget);
    // The handler pointer is copied into the listener, because effect refers to an element of a
    // list that ends with the loop.
    Notify(widget->onValueChanged, hud,
           [handler = effect.handler](UI& u, bool v) { (u.*handler)(v); });
    ++row;
  }
}

// Of what is built here, only the in-play class choice and the leave question are switched off.
// The scoreboard, the settings, the join buttons and both bars are left active, so a new page that
// must not be up at first needs its own setActive(false).
void BuildMenu(ks_UIReferences& ui, GameObject& root, const Ref<ks_UIReferences>& hud) {
  using UI = ks_UIReferences;
  // Scoreboard page: room facts, the two-team and the free-for-all tables.
  ui.ScoreboardUI = Backdrop(root, "Scoreboard", {0.0f, 0.0f, 0.0f, 0.5f});
  GameObject& board = *ui.ScoreboardUI;
  ui.RoomNameText = Label(board, "RoomName", kTop, {-300.0f, -60.0f}, {300.0f, 24.0f}, 20);
  ui.GameModeText = Label(board, "GameMode", kTop, {0.0f, -60.0f}, {240.0f, 24.0f}, 20);
  ui.MaxPlayerText = Label(board, "MaxPlayers", kTop, {200.0f, -60.0f}, {120.0f, 24.0f}, 20);
  ui.MaxKillsText = Label(board, "MaxKills", kTop, {340.0f, -60.0f}, {140.0f, 24.0f}, 20);
  // Two tables of 480 in a width of 1000 leave 40 between them. Headers and row panels use the
  // same horizontal offset of 240 from their side, which keeps each header over its rows.
  ui.TDMScoreboardsRoot = Panel(board, "TeamTables", kCenter, {0.0f, -20.0f}, {1000.0f, 480.0f});
  Ref<ui::Image> team1 = Icon(*ui.TDMScoreboardsRoot, "Team1Header", kTopLeft, {240.0f, -20.0f},
                              {480.0f, 36.0f}, "Header");
  Ref<ui::Image> team2 = Icon(*ui.TDMScoreboardsRoot, "Team2Header", kTopRight, {-240.0f, -20.0f},
                              {480.0f, 36.0f}, "Header");
  ui.Team1UI = {team1};
  ui.Team2UI = {team2};
  ui.Team1NameText = Label(team1->gameObject(), "Name", kCenter, {}, {400.0f, 30.0f}, 20);
  ui.Team2NameText = Label(team2->gameObject(), "Name", kCenter, {}, {400.0f, 30.0f}, 20);
  ui.Team1Panel = ui::createRect(*ui.TDMScoreboardsRoot, "Team1Rows", kLeft, {240.0f, -20.0f},
                                 {480.0f, 420.0f});
  ui.Team2Panel = ui::createRect(*ui.TDMScoreboardsRoot, "Team2Rows", {1.0f, 0.5f},
                                 {-240.0f, -20.0f}, {480.0f, 420.0f});
  ui.FFAScoreboardRoot = Panel(board, "FFATable", kCenter, {0.0f, -20.0f}, {700.0f, 480.0f});
  ui.TeamFFAPanel = ui::createRect(*ui.FFAScoreboardRoot, "Rows", kCenter, {}, {700.0f, 440.0f});
  ui.ScoreBoardPopUp = ui::createRect(board, "PopUp", kBottomLeft, {}, {180.0f, 90.0f});
  ui.ScoreBoardPopUp->gameObject().addComponent<ui::Image>();

  // Team choice.
  ui.JoinBusttons = Panel(root, "JoinButtons", kBottom, {0.0f, 80.0f}, {800.0f, 80.0f});
  // The order matters to code that indexes the list: the Delta button is first, the Recon button
  // second. Both captions read JOIN.
  ui.TDMJoinButton = {
      Press(*ui.JoinBusttons, "JoinTeam1", kLeft, {120.0f, 0.0f}, {220.0f, 60.0f}, "JOIN", hud,
            [](UI& u) { u.JoinTeam(static_cast<int>(Team::Delta)); })
          ->gameObject()
          .ref(),
      Press(*ui.JoinBusttons, "JoinTeam2", {1.0f, 0.5f}, {-120.0f, 0.0f}, {220.0f, 60.0f}, "JOIN",
            hud, [](UI& u) { u.JoinTeam(static_cast<int>(Team::Recon)); })
          ->gameObject()
          .ref()};
  // The free-for-all button stands in the same bar, 280 units from either team button, and joins
  // as Team::All. Its width is 220, so the three could show together without touching.
  ui.FFAJoinButton = Press(*ui.JoinBusttons, "JoinFFA", kCenter, {}, {220.0f, 60.0f}, "JOIN", hud,
                           [](UI& u) { u.JoinTeam(static_cast<int>(Team::All)); })
                         ->gameObject()
                         .ref();
  // Its parent is the root and not JoinBusttons, so hiding the join bar leaves it in place.
  ui.SpectatorButton = Press(root, "Spectate", kBottomRight, {-100.0f, 40.0f}, {160.0f, 44.0f},
                             "SPECTATE", hud, [](UI& u) { u.SpectatorMode(true); })
                           ->gameObject()
                           .ref();

  // Class choice, indexed as ChangeClass reads the buttons.
  ui.ClassButtonUI = Panel(root, "Classes", kCenter, {0.0f, -200.0f}, {900.0f, 80.0f});
  const char* classes[] = {"ASSAULT", "ENGINEER", "RECON", "SUPPORT"};
  // The loop index is both the position in ClassButtons and the number given to ChangeClass, so
  // reordering the names alone would make a caption select another class. Cells are 225 wide:
  // offsets 112, 337, 562 and 787 in a bar of 900.
  for (int i = 0; i < 4; ++i)
    ui.ClassButtons.push_back(Press(*ui.ClassButtonUI, std::string("Class") + classes[i], kLeft,
                                    {112.0f + 225.0f * i, 0.0f}, {210.0f, 60.0f}, classes[i], hud,
                                    [i](UI& u) { u.ChangeClass(i); }));
  // The same choice during play, opened by the room menu's class key.
  ui.ButtonsClassPlay = Panel(root, "ClassesInPlay", kCenter, {0.0f, -200.0f}, {900.0f, 80.0f});
  // These buttons are not added to ClassButtons; they reach ChangeClass with the same numbers, but
  // code that walks that list does not touch them.
  for (int i = 0; i < 4; ++i)
    Press(*ui.ButtonsClassPlay, std::string("PlayClass") + classes[i], kLeft,
          {112.0f + 225.0f * i, 0.0f}, {210.0f, 60.0f}, classes[i], hud,
          [i](UI& u) { u.ChangeClass(i); });
  ui.ButtonsClassPlay->setActive(false);

  // Menu bars.
  ui.TopMenu = Panel(root, "TopMenu", kTop, {0.0f, -20.0f}, {1280.0f, 40.0f});
  Press(*ui.TopMenu, "Resume", kLeft, {90.0f, 0.0f}, {160.0f, 36.0f}, "RESUME", hud,
        [](UI& u) { u.Resume(); });
  Press(*ui.TopMenu, "Options", kLeft, {260.0f, 0.0f}, {160.0f, 36.0f}, "OPTIONS", hud,
        [](UI& u) { u.ActiveOptions(); });
  Press(*ui.TopMenu, "Players", kLeft, {430.0f, 0.0f}, {160.0f, 36.0f}, "SCOREBOARD", hud,
        [](UI& u) { u.ActiveScoreboard(); });
  ui.BottonMenu = Panel(root, "BottomMenu", kBottom, {0.0f, 20.0f}, {1280.0f, 40.0f});
  // The bar's button calls LeftRoom with false and the YES button with true, so one method serves
  // both the request and its confirmation.
  Press(*ui.BottonMenu, "Leave", kLeft, {90.0f, 0.0f}, {160.0f, 36.0f}, "LEAVE", hud,
        [](UI& u) { u.LeftRoom(false); });
  ui.SuicideButton = Press(*ui.BottonMenu, "Suicide", kLeft, {260.0f, 0.0f}, {160.0f, 36.0f},
                           "SUICIDE", hud, [](UI& u) { u.Suicide(); })
                         ->gameObject()
                         .ref();
  ui.ChangeTeamButton = Press(*ui.BottonMenu, "ChangeTeam", kLeft, {430.0f, 0.0f}, {160.0f, 36.0f},
                              "CHANGE TEAM", hud, [](UI& u) { u.ActiveChangeTeam(); })
                            ->gameObject()
                            .ref();

  // The settings page: two columns of controls, each stored on change.
  ui.OptionsUI = Backdrop(root, "Options", {0.0f, 0.0f, 0.0f, 0.7f});
  BuildSettings(ui, *ui.OptionsUI, hud);

  ui.LeaveComfirmUI = Backdrop(root, "LeaveConfirm", {0.0f, 0.0f, 0.0f, 0.7f});
  Label(*ui.LeaveComfirmUI, "Question", kCenter, {0.0f, 60.0f}, {400.0f, 30.0f}, 22,
        "LEAVE THE MATCH?");
  Press(*ui.LeaveComfirmUI, "Yes", kCenter, {-110.0f, -20.0f}, {180.0f, 50.0f}, "YES", hud,
        [](UI& u) { u.LeftRoom(true); });
  Press(*ui.LeaveComfirmUI, "No", kCenter, {110.0f, -20.0f}, {180.0f, 50.0f}, "NO", hud,
        [](UI& u) { u.CancelLeave(); });
  ui.LeaveComfirmUI->setActive(false);
}

}  // namespace

// The order is templates, sleeping root, controller, panels, selector, wake. Each call makes a new
// tree, and the returned layout hands over the controller, the player bank, the selector and the
// roots for the timer, crosshair and controls.
HudLayout BuildHud(ui::Canvas& canvas) {
  engine::World& world = canvas.world();
  EnsureLeftNotifierTemplate(world);
  RegisterKillCamTemplate(world);
  HudLayout layout;
  Ref<GameObject> root = Panel(canvas.gameObject(), "Interface");
  // Everything wakes together, with its references in place.
  root->setActive(false);
  // The controller sits on the inactive root itself, so it too waits for the end of this function.
  Ref<ks_UIReferences> hud = root->addComponent<ks_UIReferences>();
  ks_UIReferences& ui = *hud;
  layout.Controller = hud;
  layout.RoundTimerRoot = Panel(*root, "RoundTimer");
  layout.PlayerUI = BuildPlayerPanel(*root);
  layout.CrosshairRoot = Panel(*root, "Crosshair");
  BuildCrosshair(*layout.CrosshairRoot);
  layout.ControlsRoot = Panel(*root, "Controls");
  ui.JumpLadder =
      Panel(*layout.ControlsRoot, "JumpLadder", kBottomRight, {-220.0f, 220.0f}, {100.0f, 100.0f});
  ui.JumpLadder->setActive(false);

  ui.SpawnProtectionText =
      Label(*root, "SpawnProtection", kCenter, {0.0f, 160.0f}, {500.0f, 30.0f}, 22);
  ui.SpawnProtectionText->gameObject().setActive(false);
  // The object switched off is the text's parent, so WaitingPlayersText stays unseen until that
  // parent is activated; for SpawnProtectionText and AFKText it is the text's own object.
  Ref<GameObject> waiting = Panel(*root, "WaitingPlayers", kTop, {0.0f, -100.0f}, {600.0f, 30.0f});
  ui.WaitingPlayersText = Label(*waiting, "Text", kCenter, {}, {600.0f, 30.0f}, 20);
  waiting->setActive(false);
  ui.AFKText = Label(*root, "AFK", kCenter, {0.0f, 200.0f}, {600.0f, 30.0f}, 22);
  ui.AFKText->gameObject().setActive(false);
  ui.PingUI = Icon(*root, "HighPing", kTopRight, {-80.0f, -30.0f}, {32.0f, 32.0f}, "Ping")
                  ->gameObject()
                  .ref();
  ui.PingUI->setActive(false);
  ui.FrameRateUI =
      Label(*root, "FrameRate", kTopLeft, {60.0f, -14.0f}, {100.0f, 20.0f})->gameObject().ref();
  ui.FrameRateUI->setActive(false);
  ui.RecorderIcon =
      Icon(*root, "Recorder", kTopRight, {-120.0f, -30.0f}, {32.0f, 32.0f}, "Recorder")
          ->gameObject()
          .ref();
  ui.RecorderIcon->setActive(false);  // nothing records

  ui.LeftNotifierPanel =
      ui::createRect(*root, "LeftNotifier", kLeft, {170.0f, 60.0f}, {320.0f, 200.0f});
  // Must be the name EnsureLeftNotifierTemplate registers, hence the shared constant.
  ui.LeftNotifierPrefab = kLeftNotifierTemplate;
  ui.KillfeedPanel =
      ui::createRect(*root, "KillFeed", kTopRight, {-220.0f, -120.0f}, {420.0f, 200.0f});
  ui.LocalKillPanel = ui::createRect(*root, "LocalKills", kCenter, {0.0f, -60.0f}, {400.0f, 80.0f});

  ui.KillCamUI = Panel(*root, "KillCam", kBottom, {0.0f, 140.0f}, {500.0f, 120.0f});
  ui.RespawnCountText =
      Label(*ui.KillCamUI, "RespawnCount", kBottom, {0.0f, 14.0f}, {400.0f, 26.0f}, 20);
  // Adds to the same panel as the respawn count, so both appear and vanish with KillCamUI.
  BuildKillCamPanel(*ui.KillCamUI);
  ui.KillCamUI->setActive(false);

  ui.ChatText = Label(*root, "Chat", kBottomLeft, {200.0f, 200.0f}, {380.0f, 120.0f});
  Ref<ui::RectTransform> chatField =
      ui::createRect(*root, "ChatInput", kBottomLeft, {200.0f, 130.0f}, {380.0f, 30.0f});
  ui.ChatInputField = chatField->gameObject().addComponent<ui::InputField>();
  ui.ChatInputField->textComponent =
      Label(chatField->gameObject(), "Text", kCenter, {}, {370.0f, 26.0f});
  // The typed string is ignored because SetChat is given the field itself. Both the controller and
  // its field are tested, as either can be gone when editing ends.
  ui.ChatInputField->onEndEdit.addListener([hud](const std::string&) {
    if (hud && hud->ChatInputField) hud->SetChat(*hud->ChatInputField);
  });

  BuildMenu(ui, *root, hud);

  ui.AutoTeamUI = Label(*root, "AutoTeam", kCenter, {}, {400.0f, 30.0f}, 22, "ASSIGNING TEAM")
                      ->gameObject()
                      .ref();
  ui.AutoTeamUI->setActive(false);
  // Left active, unlike AutoTeamUI and FinalUI. BACK calls SpectatorMode with false, the
  // counterpart of the SPECTATE button's true.
  ui.SpectatorUI = Panel(*root, "Spectator");
  ui.SpectatorsCountText = Label(*ui.SpectatorUI, "Count", kTop, {0.0f, -60.0f}, {300.0f, 24.0f});
  Press(*ui.SpectatorUI, "StopSpectating", kBottom, {0.0f, 60.0f}, {200.0f, 44.0f}, "BACK", hud,
        [](ks_UIReferences& u) { u.SpectatorMode(false); });

  ui.FinalUI = Backdrop(*root, "RoundEnd", {0.0f, 0.0f, 0.0f, 0.6f});
  ui.FinalUIText = Label(*ui.FinalUI, "Title", kTop, {0.0f, -80.0f}, {600.0f, 40.0f}, 36);
  ui.FinalWinnerText = Label(*ui.FinalUI, "Winner", kTop, {0.0f, -130.0f}, {600.0f, 30.0f}, 26);
  ui.FinalCountText = Label(*ui.FinalUI, "Count", kBottom, {0.0f, 60.0f}, {100.0f, 40.0f}, 32);
  ui.FinalUI->setActive(false);

  // There are two black layers. BlackScreen is up as soon as the root wakes and has no group,
  // while Fade carries the CanvasGroup kept in FinalFadeAlpha and starts switched off, so changing
  // that alpha alone shows nothing until its object is activated.
  ui.BlackScreen = Backdrop(*root, "BlackScreen", ui::Color::black());
  Ref<GameObject> fade = Backdrop(*root, "Fade", ui::Color::black());
  ui.FinalFadeAlpha = fade->addComponent<ui::CanvasGroup>();
  fade->setActive(false);

  // Gets the canvas and not the root, and is built before the root wakes, so the selector exists
  // when the interface's components first run.
  layout.Selector = BuildPlayerSelector(canvas);
  // Objects switched off above stay asleep even now; their components wake when something first
  // shows them.
  root->setActive(true);
  return layout;
}

}  // namespace zorn::game
