// Gun timing from the clips of the weapon model: how long a draw, a shot, a
// reload, a stab and a throw take is the clip's length over its speed, per
// gun type; and the clip events that sound and show the weapon.

#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/WeaponClips.h"
#include "game/weapons/ks_WeaponAnimation.h"
#include "tests/game/weapons/gun_fixture.h"

namespace zorn::game::testing {
namespace {

// A model whose clips last: draw, fire, reload (2 s, stretched to the reload time).
WeaponClipSet ClipsLasting(float draw, float fire, float fireSpeed = 1.0f) {
  // The fire clip and the stab share one length, and the quick stab takes half of it. The order of
  // the clips counts: the event test reaches the fire clip as Clips[1].
  WeaponClipSet set;
  set.Clips = {{"Draw", draw, anim::WrapMode::Default, {}},
               {"Fire", fire, anim::WrapMode::Default, {}},
               {"Stab", fire, anim::WrapMode::Default, {}},
               {"Quick", fire * 0.5f, anim::WrapMode::Default, {}},
               {"Reload", 2.0f, anim::WrapMode::Default, {}}};
  set.DrawName = "Draw";
  set.FireAnimations = {"Fire"};
  // This clip serves both the aimed shot and the normal knife stab, which is why the stab's
  // expected length follows from it.
  set.FireAimAnimation = "Stab";
  set.QuickFireAnim = "Quick";
  set.ReloadName = "Reload";
  set.FireSpeed = fireSpeed;
  return set;
}

// A gun with its clip lengths, and how long each action should take: the clip's length divided by
// fireSpeed.
struct TimingCase {
  const char* name;
  int gun;
  float draw, fire, fireSpeed;
  float fireLasts, stabLasts, quickLasts;
};

class GunTiming : public GunWorld, public ::testing::WithParamInterface<TimingCase> {
 protected:
  Ref<ks_WeaponAnimation> animation;
  void arm(const TimingCase& c) {
    spawn({c.gun}, [&](int, ks_Gun& g) {
      // Keeps the gun from starting a reload of its own, which would disturb the clips being
      // timed.
      g.AutoReload = false;
      animation = AddWeaponAnimation(g, ClipsLasting(c.draw, c.fire, c.fireSpeed));
    });
  }
};

TEST_P(GunTiming, TheDrawAndTheActionsLastTheirClips) {
  const TimingCase& c = GetParam();
  arm(c);
  step();
  EXPECT_FALSE(gun().CanFire) << "still drawing";
  // Together with the step above this ends one frame before the draw is over. The three frames
  // that follow pass its end by two, so the check does not hinge on the exact frame.
  run(c.draw - 2 * kFrame);
  EXPECT_FALSE(gun().CanFire);
  run(3 * kFrame);
  EXPECT_TRUE(gun().CanFire);
  EXPECT_NEAR(animation->GetDrawLenght(), c.draw, 1e-5f);
  EXPECT_NEAR(animation->Fire(), c.fireLasts, 1e-5f);
  EXPECT_NEAR(animation->KnifeFire(false), c.stabLasts, 1e-5f);
  EXPECT_NEAR(animation->KnifeFire(true), c.quickLasts, 1e-5f);
  // The sum uses the stab's length: for the knife row 0.3 + 0.5 = 0.8 s.
  EXPECT_NEAR(animation->GetFirePlusDrawLenght(), c.draw + c.stabLasts, 1e-5f);
}

TEST_P(GunTiming, AWholeMagazineReloadStretchesItsClipToTheReloadTime) {
  const TimingCase& c = GetParam();
  arm(c);
  // The longest draw in the table is 0.6 s, so after a second every gun is ready.
  run(1.0);
  animation->Reload(4.0f);
  const anim::ClipState& reload = *animation->Anim->state("Reload");
  // The clip lasts 2 s and the reload 4 s, so it has to play at 2 / 4 = 0.5 of its speed.
  EXPECT_NEAR(reload.speed, 0.5f, 1e-6f);
  // Checked on both sides of the 4 s: still playing at 3.9 s and finished at 4.1 s.
  run(3.9);
  EXPECT_TRUE(animation->Anim->isPlaying("Reload"));
  run(0.2);
  EXPECT_FALSE(animation->Anim->isPlaying("Reload"));
}

// Two rows change the speed. The rifle's 0.1 s clip at speed 2 lasts 0.05 s and its quick clip
// 0.05 / 2 = 0.025 s; the grenade's 1 s clip at speed 0.5 lasts 2 s.
INSTANTIATE_TEST_SUITE_P(
    Table, GunTiming,
    ::testing::Values(TimingCase{"Rifle", kRifle, 0.4f, 0.1f, 2.0f, 0.05f, 0.05f, 0.025f},
                      TimingCase{"Pistol", kPistol, 0.3f, 0.25f, 1.0f, 0.25f, 0.25f, 0.125f},
                      TimingCase{"Burst", kBurst, 0.5f, 0.08f, 1.0f, 0.08f, 0.08f, 0.04f},
                      TimingCase{"Sniper", kSniper, 0.6f, 1.3f, 1.0f, 1.3f, 1.3f, 0.65f},
                      TimingCase{"Knife", kKnife, 0.3f, 0.5f, 1.0f, 0.5f, 0.5f, 0.25f},
                      TimingCase{"Grenade", kGrenade, 0.4f, 1.0f, 0.5f, 2.0f, 2.0f, 1.0f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GunWorld, AKnifeStabLastsItsClipAndAQuickStabPutsTheKnifeAwayAfterIts) {
  Ref<ks_WeaponAnimation> animation;
  spawn({kKnife},
        [&](int, ks_Gun& g) { animation = AddWeaponAnimation(g, ClipsLasting(0.2f, 0.6f)); });
  // Gets past the 0.2 s draw before the stab begins.
  run(0.5);
  bool returned = false;
  gun().FastKnifeFire([&] { returned = true; });
  step();
  EXPECT_TRUE(animation->Anim->isPlaying("Quick"));
  // The quick clip is half of 0.6 s. With the step above, this stops one frame before those 0.3 s
  // are up, when the callback must not have run yet.
  run(0.3 - 2 * kFrame);
  EXPECT_FALSE(returned);
  run(2 * kFrame);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(gun().gameObject().activeSelf());
}

TEST_F(GunWorld, MissingClipsTakeNoTimeAndBrokenOnesAreWarnedOnce) {
  Ref<ks_WeaponAnimation> animation;
  spawn({kRifle}, [&](int, ks_Gun& g) {
    WeaponClipSet set = ClipsLasting(0.3f, 0.1f);
    // An empty name means that the weapon has no draw clip, which is allowed, while the name on
    // the next line refers to a clip that does not exist.
    set.DrawName.clear();
    set.FireAimAnimation = "NoSuchClip";
    animation = AddWeaponAnimation(g, set);
  });
  step();
  EXPECT_TRUE(gun().CanFire) << "no draw clip: drawn at once";
  // Started after the spawn and the first step, so only messages from the calls below are counted.
  engine::LogCapture log;
  EXPECT_FLOAT_EQ(animation->AimFire(), 0.0f);
  EXPECT_FLOAT_EQ(animation->AimFire(), 0.0f);
  EXPECT_FLOAT_EQ(animation->GetFireLenght(), 0.0f);
  animation->Reload(0.0f);  // would stretch the clip without end
  animation->Reload(0.0f);
  EXPECT_FALSE(animation->Anim->isPlaying("Reload"));
  animation->PlayParticle(3);
  animation->PlayParticle(3);
  animation->PlayParticle(-1);
  // Four different problems, each logged once however often it recurs: the missing aim clip, the
  // reload time of zero, particle 3 and particle -1.
  EXPECT_EQ(log.entries().size(), 4u);
  // A new missing name is a new problem, so it adds a fifth message even though Reload has already
  // warned.
  animation->ReloadName = "Missing";
  animation->Reload(2.0f);
  EXPECT_EQ(log.entries().size(), 5u);
}

TEST_F(GunWorld, ClipEventsSoundTheWeaponAndSwitchItsParticles) {
  Ref<ks_WeaponAnimation> animation;
  spawn({kRifle}, [&](int, ks_Gun& g) {
    WeaponClipSet set = ClipsLasting(0.1f, 0.2f);
    // Clips[1] is the fire clip, 0.2 s long. The particles start at once and stop at 0.1 s, and
    // the reload sound comes at 0.15 s. Its argument 2 counts from zero and so selects Reload_3.
    set.Clips[1].events = {{"FireAudio", 0.0f, 0},
                           {"PlayParticle", 0.0f, 0},
                           {"StopParticle", 0.1f, 0},
                           {"ReloadSound", 0.15f, 2}};
    animation = AddWeaponAnimation(g, set);
    Ref<WeaponEffect> flash = g.gameObject().addComponent<WeaponEffect>();
    animation->Particles = {flash};
    animation->m_Fire = "fire_rifle";
    animation->Reload_3 = "bolt";
  });
  run(0.5);
  animation->Fire();
  // A single step is enough for the two events at time 0.
  step();
  const audio::AudioSource& source = *animation->m_source;
  EXPECT_EQ(source.clip, "fire_rifle");
  // The pitch is checked as a range from 1 to 1.5, not as one exact value.
  EXPECT_GE(source.pitch, 1.0f);
  EXPECT_LE(source.pitch, 1.5f);
  EXPECT_FLOAT_EQ(animation->Particles[0]->EmissionRate, 5.0f);
  // Runs past 0.15 s, so both the stop event and the reload sound have happened.
  run(0.2);
  EXPECT_FLOAT_EQ(animation->Particles[0]->EmissionRate, 0.0f);
  EXPECT_EQ(source.lastOneShot(), "bolt");
}

// Each case has one mistake, and the expected field is its path in the JSON, with list positions
// counted from zero.
TEST(WeaponClipsFile, ABrokenClipFileNamesTheFileAndTheField) {
  ks_GameData data;
  data.AllWeapons = TestWeapons();
  struct BrokenCase {
    const char* json;
    const char* field;
  };
  // Besides wrong values, the cases cover rules between fields: a named clip must be in the list,
  // an event at 0.8 s cannot lie beyond a 0.5 s clip, and a weapon may appear only once.
  const BrokenCase cases[] = {
      {R"({"Weapons": [{"Weapon": "Cannon"}]})", "/Weapons/0/Weapon"},
      {R"({"Weapons": [{"Weapon": "Rifle", "Clips": [{"Name": "Draw", "Length": 0}]}]})",
       "/Weapons/0/Clips/0/Length"},
      {R"({"Weapons": [{"Weapon": "Rifle", "DrawName": "Draw"}]})", "/Weapons/0/DrawName"},
      {R"({"Weapons": [{"Weapon": "Rifle", "Clips": [{"Name": "Draw", "Length": 0.5,
          "Events": [{"Name": "FireAudio", "Time": 0.8}]}]}]})",
       "/Weapons/0/Clips/0/Events/0/Time"},
      {R"({"Weapons": [{"Weapon": "Rifle", "InsertSpeed": 0}]})", "/Weapons/0/InsertSpeed"},
      {R"({"Weapons": [{"Weapon": "Rifle"}, {"Weapon": "Rifle"}]})", "/Weapons/1/Weapon"},
  };
  for (const BrokenCase& c : cases) {
    // A fresh capture per case, so that the first entry belongs to this file and not to an earlier
    // one.
    engine::LogCapture log;
    EXPECT_EQ(WeaponClips::FromJson(nlohmann::json::parse(c.json), "clips.json", data), nullptr)
        << c.json;
    ASSERT_FALSE(log.entries().empty()) << c.json;
    EXPECT_NE(log.entries()[0].message.find(std::string("clips.json: ") + c.field),
              std::string::npos)
        << log.entries()[0].message;
  }
}

// Runs on the game's real data, so adding a weapon to the table without giving it a draw clip
// fails here.
TEST(WeaponClipsFile, TheShippedClipsGiveEveryWeaponItsTimings) {
  engine::Resources resources(engine::Resources::defaultRoot());
  std::shared_ptr<const ks_GameData> data = ks_GameData::Load(resources);
  ASSERT_NE(data, nullptr);
  std::shared_ptr<const WeaponClips> clips = WeaponClips::Load(resources, *data);
  ASSERT_NE(clips, nullptr);
  for (std::size_t id = 0; id < data->AllWeapons.size(); ++id) {
    // The clip sets are looked up by the weapon's position in the table, which is its id.
    const WeaponClipSet& set = *clips->For(static_cast<int>(id));
    EXPECT_FALSE(set.DrawName.empty()) << data->AllWeapons[id].Name;
    // A shotgun must also name an insert clip, which is not asked of the other types.
    if (data->AllWeapons[id].Type == GunType::Shotgun) {
      EXPECT_FALSE(set.InsertAnim.empty());
    }
  }
}

}  // namespace
}  // namespace zorn::game::testing
