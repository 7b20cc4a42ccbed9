// A record watched as one player: a seek, forward or back, lands on the state
// that playing through reaches; the view names what the player's centre of
// view is on; views that cannot be shown say why.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "app/headless_tape.h"
#include "app/match_options.h"
#include "app/match_run.h"
#include "app/replay_session.h"
#include "app/replay_view.h"
#include "platform/engine/log.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

// The length matters to the tests: the seek goes to 34 s and back to 24 s, so both must lie inside
// the 40 s played here.
MatchOptions Recorded() {
  MatchOptions options;
  options.mode = "TDM";
  options.bots = 6;
  options.players = 2;
  options.playersGiven = true;
  options.time = 40;
  options.kills = 0;
  options.seed = 3;
  return options;
}

// The whole match, to its end as the command plays it.
MatchRecord Record(const MatchOptions& options) {
  HeadlessMatchOptions settings = MatchSettingsOf(options);
  settings.print = nullptr;
  // The recorder is built from the same settings as the match and attached before any client is
  // added, so the joins fall within the record too.
  MatchRecorder recorder(settings);
  std::unique_ptr<HeadlessMatch> match = MakeMatch(settings);
  recorder.attach(*match);
  AddClients(*match, options);
  MatchRun run(*match, options.rounds, options.time);
  while (!run.done()) run.step();
  recorder.finish();
  MatchRecord record = recorder.record();
  // The options are written into the copy after recording, since the recorder itself was given
  // only the settings derived from them.
  record.options = MatchOptionsJson(options);
  return record;
}

std::unique_ptr<ReplaySession> Open(const MatchRecord& record) {
  ReplaySession::Opened opened = ReplaySession::open(record, nullptr);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
  // error text tells why a record did not open.
  EXPECT_TRUE(opened.session) << opened.error;
  return std::move(opened.session);
}

// Stops at the frame nearest to the wanted time. Frame times are sums of fractions, so 24 s may
// come out as 23.9999999; without the half-frame margin that would cost one step too many.
void PlayTo(ReplaySession& session, double seconds) {
  while (session.time() < seconds - HeadlessMatch::kFrame * 0.5 && !session.done()) session.step();
}

// The match is played and recorded once for the whole suite, as the tests only read the record.
// Each test opens sessions of its own on it.
class ReplayViewFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { record_ = std::make_unique<MatchRecord>(Record(Recorded())); }
  static void TearDownTestSuite() { record_.reset(); }
  static std::unique_ptr<MatchRecord> record_;
  engine::LogCapture log_;
};
std::unique_ptr<MatchRecord> ReplayViewFixture::record_;

TEST_F(ReplayViewFixture, ASeekForwardOrBackLandsOnTheStatePlayingThroughReaches) {
  constexpr double kAt = 24.0;
  std::unique_ptr<ReplaySession> through = Open(*record_);
  PlayTo(*through, kAt);
  // Both checkpoints are taken with the same arguments, so a difference can come only from the
  // state of the two matches.
  const MatchCheckpoint played = TakeCheckpoint(through->match(), 0, {});
  // More than two actors means the bots are in the checkpoint as well; two nearly empty
  // checkpoints would agree without proving anything.
  ASSERT_GT(played.actors.size(), 2u) << "the players and the bots";

  std::unique_ptr<ReplaySession> seeking = Open(*record_);
  seeking->seek(kAt + 10.0);  // past it, then back: the match starts again
  seeking->seek(kAt);
  // The tolerance is far below one frame, so both sessions must have stopped on the very same
  // step.
  EXPECT_NEAR(seeking->time(), through->time(), 1e-9);
  EXPECT_EQ(DescribeCheckpointDifference(played, TakeCheckpoint(seeking->match(), 0, {})), "");
  for (int client = 0; client < 2; ++client) {
    const PlayerSight a = SightOf(through->match(), client);
    const PlayerSight b = SightOf(seeking->match(), client);
    EXPECT_EQ(SightLine(kAt, "Player", a), SightLine(kAt, "Player", b));
  }
  EXPECT_EQ(seeking->divergence(), std::nullopt);
}

TEST_F(ReplayViewFixture, PlayedToTheEndTheViewedReplayMatchesTheRecord) {
  std::unique_ptr<ReplaySession> session = Open(*record_);
  int inField = 0;
  int onABody = 0;
  // One sample per simulated second. The mark moves by whole seconds and not from the time of the
  // sample, so the samples do not drift.
  double next = 1.0;
  while (!session->done()) {
    session->step();
    if (session->time() < next) continue;
    next += 1.0;
    for (int client = 0; client < 2; ++client) {
      // Who is in that client's world now: the players and its bots.
      std::set<std::string> names;
      // The names are gathered anew for each sample and client, from the scoreboard for players
      // and from that client's own world for bots.
      for (const HeadlessMatch::ScoreRow& row : session->match().scoreboard())
        names.insert(row.name);
      for (const HeadlessMatch::BotSeen& bot : session->match().bots(client))
        names.insert(bot.name);
      const PlayerSight sight = SightOf(session->match(), client);
      inField += sight.inField ? 1 : 0;
      // Nothing under the centre of the view is a valid answer and is not checked further.
      if (sight.aimTarget.empty()) continue;
      ++onABody;
      EXPECT_TRUE(names.contains(sight.aimTarget)) << sight.aimTarget;
    }
  }
  session->finish();
  EXPECT_EQ(session->divergence(), std::nullopt);
  EXPECT_NEAR(session->time(), session->length(), 2 * HeadlessMatch::kFrame);
  // About 40 samples for each of two clients make some 80 sights, so the players must be in the
  // field for more than half of them.
  EXPECT_GT(inField, 40);
  EXPECT_GT(onABody, 0) << "the pilot turns to the enemies it fights";
}

TEST(ReplayViewRequest, AViewThatCannotBeShownSaysWhy) {
  struct Case {
    int view;
    std::optional<double> speed;
    double from;
    int players;
    const char* error;  // empty: shown
  };
  // Each refused case differs from the first, accepted one in a single field, so the message can
  // be tied to that field. The third case asks for 41.0, exactly the record's length, and is
  // accepted, while 41.5 is refused.
  for (const Case& c : {
           Case{1, std::nullopt, 0.0, 2, ""},
           Case{2, 0.5, 30.0, 2, ""},
           Case{1, 4.0, 41.0, 2, ""},
           Case{3, std::nullopt, 0.0, 2, "--view 3: the record's players are 1 to 2"},
           Case{0, std::nullopt, 0.0, 2, "--view 0: the record's players are 1 to 2"},
           Case{1, std::nullopt, 0.0, 0, "--view 1: no player played in this record"},
           Case{1, -1.0, 0.0, 2, "--speed -1: the speed is a factor of real time above 0"},
           Case{1, 0.0, 0.0, 2, "--speed 0: the speed"},
           Case{1, std::nullopt, 41.5, 2, "--from 41.5: the record holds 0 to 41.00 s"},
           Case{1, std::nullopt, -2.0, 2, "--from -2: the record holds"},
       }) {
    SCOPED_TRACE(testing::Message() << c.view << " " << c.from << " " << c.players);
    const std::string why = ViewRequestError(c.view, c.speed, c.from, c.players, 41.0);
    if (*c.error == '\0') {
      EXPECT_EQ(why, "");
    } else {
      // Only the start is compared, so a case may give just the part of the message that matters
      // to it.
      EXPECT_TRUE(why.starts_with(c.error)) << why;
    }
  }
}

}  // namespace
}  // namespace zorn::app::bots
