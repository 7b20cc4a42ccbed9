#pragma once

// The name plate over a player or a bot, drawn through the world's draw
// recorder every frame while the component is enabled (the team roles switch
// it: team mates and, for spectators, everyone). In front of the rendering
// camera, near and in its line of sight it shows the name (its markup made
// inert: a name is anyone's text) and, with the game data's
// ShowTeamMateHealthBar, a health bar as wide in pixels as the maximum
// health; far away or behind a wall only the far icon marks where he is.
// After the round ends no plate is drawn.

#include <string>

#include "game/player/ks_PlayerSync.h"
#include "platform/engine/color.h"
#include "platform/engine/math.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::game {

class ks_PlayerDamageManager;

// A bot's health as its plate shows it (the bot's health component).
class IPlateHealth {
 public:
  virtual ~IPlateHealth() = default;
  virtual float PlateHealth() const = 0;
};

class ks_DrawName : public IDrawName {
 public:
  bool isBot = false;
  // [Units: pixels]
  float LargeIconSize = 15.0f;
  float HealthBarHeight = 10.0f;
  engine::Color HealthBackColor{0.0f, 0.0f, 0.0f, 0.5f};
  engine::Color HealthBarColor{0.0f, 1.0f, 0.0f, 0.9f};
  // [Units: m] from here on only the far icon shows.
  float m_HideDistance = 30.0f;
  std::string m_HideTexture = "PlateFar";
  std::string BarTexture = "PlateBar";
  // [Units: pixels] of the name's text.
  int FontSize = 14;
  std::string m_PlayerName;
  // [Units: m] above the object's origin when no m_Target is set.
  float TargetHeight = 2.1f;
  float m_dist = 0.0f;
  bool ShowHealthBar = true;
  bool isFinish = false;

  void SetName(const std::string& DrawName) override { m_PlayerName = DrawName; }

  // What the plate shows from the rendering camera this frame.
  enum class Shown { Nothing, FarIcon, NameAndBar };
  Shown Decide();

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  engine::Vector3 TargetPoint() const;
  bool InSight(engine::Vector3 eye, engine::Vector3 point);
  void Draw(Shown shown);

  engine::Transient<engine::Subscription> roundEnd_;
  engine::Vector3 screen_{0.0f};
};

}  // namespace zorn::game
