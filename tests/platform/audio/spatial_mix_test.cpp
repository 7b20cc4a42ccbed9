// Where a sound is heard from and how the voices add up.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/clip_synth.h"
#include "platform/audio/mixer.h"
#include "platform/audio/spatial_mix.h"

namespace zorn::audio {
namespace {

using engine::Vector3;

// A listener at the origin facing +z, +x on his right.
const ListenerPose kAhead{};

// Each case gives the gain expected in each ear for one sound, source position and listener pose.
// Distance fades linearly to zero at the reach, and direction then splits what is left between the
// ears.
TEST(SpatialMix, ASourceIsHeardFromItsSideAndFadesOutAtItsReach) {
  // As the cases below vary them, the second number is how far the sound is placed in space, the
  // third its reach and the fourth its spread in degrees.
  const SoundPlacement placed{1.0f, 1.0f, 100.0f, 0.0f};
  struct Case {
    const char* what;
    SoundPlacement sound;
    Vector3 at;
    ListenerPose listener;
    float left, right;
  };
  // About 0.707, the gain per ear of a centred sound: the two squares add up to 1, so the power
  // equals that of a sound in one ear alone.
  const float half = std::sqrt(0.5f);
  const ListenerPose facingRight{
      Vector3{0.0f}, glm::angleAxis(glm::radians(90.0f), Vector3{0.0f, 1.0f, 0.0f}), 1.0f};
  // At 50 of a reach of 100 half the loudness is left, so a source ahead gives 0.5 * 0.707 = 0.354
  // per ear. The sources 1e-3 away have a clear direction but lose only 1e-5 to distance, well
  // inside the tolerance.
  const Case cases[] = {
      {"right, at the ear", placed, {1e-3f, 0, 0}, kAhead, 0.0f, 1.0f},
      {"left, at the ear", placed, {-1e-3f, 0, 0}, kAhead, 1.0f, 0.0f},
      {"ahead", placed, {0, 0, 50}, kAhead, 0.5f * half, 0.5f * half},
      {"behind", placed, {0, 0, -50}, kAhead, 0.5f * half, 0.5f * half},
      {"at its reach", placed, {0, 0, 100}, kAhead, 0.0f, 0.0f},
      {"past its reach", placed, {300, 0, 0}, kAhead, 0.0f, 0.0f},
      {"at the listener", placed, {0, 0, 0}, kAhead, half, half},
      {"unplaced, far right", {1.0f, 0.0f, 100.0f, 0.0f}, {300, 0, 0}, kAhead, half, half},
      {"half placed, at its reach",
       {1.0f, 0.5f, 100.0f, 0.0f},
       {0, 0, 100},
       kAhead,
       0.5f * half,
       0.5f * half},
      {"spread all round",
       {1.0f, 1.0f, 100.0f, 360.0f},
       {50, 0, 0},
       kAhead,
       0.5f * half,
       0.5f * half},
      {"the listener's volume",
       placed,
       {0, 0, 0},
       {Vector3{0.0f}, {1, 0, 0, 0}, 0.5f},
       0.5f * half,
       0.5f * half},
      // Turned to face +x, a source there is ahead, one at +z on his left.
      {"turned: ahead", placed, {1e-3f, 0, 0}, facingRight, half, half},
      {"turned: on the left", placed, {0, 0, 1e-3f}, facingRight, 1.0f, 0.0f},
      {"not finite", {NAN, NAN, NAN, NAN}, {1, 0, 0}, kAhead, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StereoGains gains = placeSound(c.sound, c.at, c.listener);
    // A NaN gain fails a nearness check, so the case that is not finite passes only if real zeros
    // come back.
    EXPECT_NEAR(gains.left, c.left, 1e-3f);
    EXPECT_NEAR(gains.right, c.right, 1e-3f);
  }
}

// At distance 20 of 100 the loudness is 0.8, so the squared gains must add up to 0.64 in each of
// the 24 directions. A linear pan would dip between the sides.
TEST(SpatialMix, PanningKeepsThePowerWhereverTheSourceIs) {
  const SoundPlacement placed{1.0f, 1.0f, 100.0f, 0.0f};
  for (float degrees = 0.0f; degrees < 360.0f; degrees += 15.0f) {
    const float a = glm::radians(degrees);
    const StereoGains gains =
        placeSound(placed, Vector3{std::sin(a), 0.0f, std::cos(a)} * 20.0f, kAhead);
    EXPECT_NEAR(gains.left * gains.left + gains.right * gains.right, 0.8f * 0.8f, 1e-4f) << degrees;
  }
}

// With every sample equal, a mixed sample is just value times gain, whatever position in the clip
// it was read from.
std::shared_ptr<const SoundClip> Constant(float value, std::size_t samples, int rate = 48000) {
  auto clip = std::make_shared<SoundClip>();
  clip->samples.assign(samples, value);
  clip->sampleRate = rate;
  return clip;
}

TEST(Mixer, VoicesAreScaledPerEarSummedAndKeptInRange) {
  Mixer mixer(48000);
  mixer.start(Constant(0.5f, 100), StereoGains{1.0f, 0.5f});
  // Left and right alternate, so eight floats are four frames.
  std::vector<float> out(8);
  mixer.mix(out);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  // Three loud voices together stay at full scale.
  for (int i = 0; i < 2; ++i) mixer.start(Constant(0.8f, 100), StereoGains{1.0f, 1.0f});
  // The first voice is still going, so the left sum is 0.5 + 0.8 + 0.8 = 2.1 and the right 0.25 +
  // 1.6 = 1.85; both are held at 1.
  mixer.mix(out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_EQ(mixer.voiceCount(), 3u);
}

TEST(Mixer, PitchAndRateSetHowLongAVoicePlaysAndLoopsGoOn) {
  struct Case {
    const char* what;
    float pitch;
    int clipRate;
    bool loop;
    std::size_t framesPlaying;  // frames of output before the voice ends (0: never)
  };
  // A voice lasts samples / pitch * 48000 / clip rate frames: 100 / 2 = 50 an octave up, and 100 *
  // 2 = 200 for a clip recorded at 24000.
  const Case cases[] = {
      {"as recorded", 1.0f, 48000, false, 100},
      {"an octave up", 2.0f, 48000, false, 50},
      {"recorded at half the rate", 1.0f, 24000, false, 200},
      {"looping", 1.0f, 48000, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer mixer(48000);
    const Mixer::VoiceId voice =
        mixer.start(Constant(1.0f, 100, c.clipRate), StereoGains{1.0f, 1.0f}, c.pitch, c.loop);
    ASSERT_NE(voice, 0u);
    // 400 frames outlast the longest finite case, 200, so its end shows in the buffer, while the
    // looping clip has to go round four times to fill it.
    std::vector<float> out(2 * 400);
    mixer.mix(out);
    // The clip is 1.0 throughout, so the first silent frame marks the end of the voice and not a
    // quiet spot in it.
    std::size_t sounding = 0;
    while (sounding < 400 && out[sounding * 2] > 0.0f) ++sounding;
    EXPECT_EQ(sounding, c.framesPlaying == 0 ? 400u : c.framesPlaying);
    EXPECT_EQ(mixer.isPlaying(voice), c.loop);
  }
}

TEST(Mixer, StoppedOrSilentVoicesGoAndNothingStartsWithoutAClip) {
  Mixer mixer(48000);
  const Mixer::VoiceId voice =
      mixer.start(Constant(1.0f, 100), StereoGains{1.0f, 1.0f}, 1.0f, true);
  mixer.setGains(voice, StereoGains{0.0f, 0.25f});
  std::vector<float> out(4);
  mixer.mix(out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  mixer.stop(voice);
  EXPECT_FALSE(mixer.isPlaying(voice));
  // The same buffer is used again: the 0.25 left from the last mix must be overwritten with
  // silence, not added to.
  mixer.mix(out);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  // No clip, an empty clip and a pitch of zero are each refused with id 0, which is never the id
  // of a started voice, and they leave no voice behind.
  EXPECT_EQ(mixer.start(nullptr, StereoGains{1, 1}), 0u);
  EXPECT_EQ(mixer.start(Constant(1.0f, 0), StereoGains{1, 1}), 0u);
  EXPECT_EQ(mixer.start(Constant(1.0f, 10), StereoGains{1, 1}, 0.0f), 0u);
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST(ClipSynth, AClipNameAlwaysMakesTheSameShortSoundInRange) {
  for (const char* name : {"Fire", "FootStep", "Reload", "Hit"}) {
    SCOPED_TRACE(name);
    const SoundClip a = synthesizeClip(name, 48000);
    const SoundClip b = synthesizeClip(name, 48000);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_GT(a.length(), 0.02);
    EXPECT_LT(a.length(), 0.3);
    float loudest = 0.0f;
    // The peak over the whole clip: above 0.05 it is not silence, and up to 1 it fits full scale.
    for (float s : a.samples) loudest = std::max(loudest, std::abs(s));
    EXPECT_GT(loudest, 0.05f);
    EXPECT_LE(loudest, 1.0f);
  }
  EXPECT_NE(synthesizeClip("Fire", 48000).samples.size(),
            synthesizeClip("FootStep", 48000).samples.size());
}

}  // namespace
}  // namespace zorn::audio
