// The relay client's traffic counters: totals that match what the link
// carried, per-second rates, the round trip and the loss its transport saw.

#include <gtest/gtest.h>

#include "net_harness.h"

namespace zorn::net::testing {
namespace {

TEST(ClientTraffic, TotalsMatchWhatTheLinkCarriedAndCallsAreCountedEachWay) {
  Harness h;
  TestClient& ada = h.inRoom("Ada", "r");
  TestClient& bob = h.inRoom("Bob", "r");
  ada->addSceneView(1);
  bob->addSceneView(1);
  for (int i = 0; i < 10; ++i) ada->rpc(1, "Shot", RpcTarget::Others);
  h.run(0.5);

  const TrafficStats a = ada->trafficStats();
  const TrafficStats b = bob->trafficStats();
  const LoopbackStats link = h.network.stats();
  // A clean link delivers everything within the frame it was sent in.
  EXPECT_EQ(a.total.bytesOut + b.total.bytesOut, link.bytesToServer);
  EXPECT_EQ(a.total.messagesOut + b.total.messagesOut, link.packetsToServer);
  EXPECT_EQ(a.total.bytesIn + b.total.bytesIn, link.bytesToClients);
  EXPECT_EQ(a.total.messagesIn + b.total.messagesIn, link.packetsToClients);
  EXPECT_EQ(a.total.callsOut, 10u);
  EXPECT_EQ(b.total.callsIn, 10u);
  EXPECT_EQ(a.total.callsIn, 0u);
  EXPECT_EQ(a.loss, 0.0);
}

TEST(ClientTraffic, RatesFollowTheLastSecondAndPingAndLossTheLink) {
  Harness h(LinkConditions{0.01, 0.0, 0.2}, 7);
  TestClient& ada = h.inRoom("Ada", "r");
  TestClient& bob = h.inRoom("Bob", "r");
  ada->addSceneView(1);
  // A call a frame for three seconds, then nothing for two.
  for (int frame = 0; frame < 180; ++frame) {
    ada->rpc(1, "Shot", RpcTarget::Others);
    h.run(1.0 / 60.0);
  }
  const TrafficStats busy = ada->trafficStats();
  EXPECT_NEAR(busy.perSecond.callsOut, 60.0, 2.0);
  EXPECT_GT(busy.perSecond.bytesOut, 60.0 * 4);
  EXPECT_NEAR(bob->trafficStats().perSecond.callsIn, 60.0, 20.0);  // resends arrive in clumps
  h.run(2.0);
  const TrafficStats quiet = ada->trafficStats();
  EXPECT_EQ(quiet.perSecond.callsOut, 0.0);
  EXPECT_LE(quiet.perSecond.messagesOut, 2.0);  // pings only
  EXPECT_EQ(quiet.total.callsOut, 180u);
  // 10 ms each way: a 20 ms round trip, a little more with the resends.
  EXPECT_GE(quiet.pingMs, 19);
  EXPECT_LE(quiet.pingMs, 60);
  EXPECT_GT(quiet.loss, 0.12);
  EXPECT_LT(quiet.loss, 0.28);
}

}  // namespace
}  // namespace zorn::net::testing
