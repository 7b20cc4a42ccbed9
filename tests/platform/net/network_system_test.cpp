/*
 * Runs several game worlds against one relay and checks that objects, remote calls, streamed state
 * and removals in one world show up in the others. The fixture's join registers the same template
 * and scene in each world, so a name sent by one peer resolves in the rest. View ids tie the
 * copies together: 1 is the match object of the map, 1001 the first object of actor 1 and 2001 the
 * first of actor 2. Tests call run between an action in one world and the check in another, to let
 * the messages cross.
 */
#include "platform/net/network_system.h"

#include "tests/platform/net/view_room.h"

#include <gtest/gtest.h>

namespace zorn::net {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::World;

// A player-like component: answers a remote call by name and streams its position.
struct Health : engine::Component {
  float health = 100.0f;
  std::int32_t lastSender = 0;
  // Counts updates taken from the stream; it stays 0 on the owner's copy, which only writes.
  int reads = 0;

  // Binds both handlers to the view on the same object, so that object must have a
  // NetworkViewComponent by the time this runs.
  void awake() override {
    Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
    view->addMethod("SyncDamage", this, &Health::SyncDamage);
    view->observe(this, &Health::OnSerialize);
  }
  void SyncDamage(std::span<const Value> args, const MessageInfo& info) {
    // Callers must pass the damage as the first argument; valueOr falls back to 0, which leaves
    // health alone.
    health -= args[0].valueOr(0.0f);
    lastSender = info.senderActor;
  }
  // Serves both directions: the owner's copy writes and the others read. Values carry no names, so
  // reads must follow the order of the writes.
  void OnSerialize(NetworkStream& stream, const MessageInfo&) {
    if (stream.isWriting()) {
      stream.sendNext(Value(transform().position()));
    } else {
      ++reads;
      transform().setPosition(stream.receiveNext().valueOr(Vector3{}));
    }
  }
};

// A scene object of the map, the same in every copy.
struct Match : engine::Component {
  int state = 0;
  void awake() override {
    getComponent<NetworkViewComponent>()->addMethod("RPCMatchState", this, &Match::RPCMatchState);
  }
  void RPCMatchState(std::span<const Value> args, const MessageInfo&) {
    state = args[0].valueOr(0);
  }
};

struct Peer : testing::ViewPeer {
  Ref<Match> match;
};

class NetworkSystemTest : public testing::ViewRoom<Peer> {
 protected:
  Peer& join(const std::string& nickname) {
    return enter(nickname, [](Peer& peer) {
      World& world = *peer.world;
      world.registerTemplate("Player", [](GameObject& root) {
        // Added ahead of Health, whose awake looks the view up.
        root.addComponent<NetworkViewComponent>();
        root.addComponent<Health>();
      });
      Peer* raw = &peer;
      // The scene builder stores its match in this peer through the pointer, so the peer must stay
      // at the same address while the world may load the scene.
      world.registerScene("Map", [raw](World& w) {
        Ref<GameObject> matchObject = w.createObject("Match");
        // A fixed id, the same in each world, lets calls find the match object without an
        // instantiate message.
        matchObject->addComponent<NetworkViewComponent>()->sceneViewId = 1;
        raw->match = matchObject->addComponent<Match>();
      });
      // Needs the scene registered above; it also sets the peer's match, which the tests use right
      // after join.
      world.loadScene("Map");
    });
  }
};

TEST_F(NetworkSystemTest, InstantiatedTemplatesAppearEverywhereWithTheirViews) {
  Peer& a = join("a");
  Peer& b = join("b");
  Ref<GameObject> mine =
      a.system->instantiate("Player", {1, 2, 3}, {1, 0, 0, 0}, 0, {Value("Assault")});
  ASSERT_TRUE(mine);
  Ref<NetworkViewComponent> view = mine->getComponent<NetworkViewComponent>();
  EXPECT_EQ(view->viewId(), 1001);
  EXPECT_TRUE(view->isMine());
  run(0.3);

  Ref<GameObject> copy = b.system->objectOf(1001);
  ASSERT_TRUE(copy);
  Ref<NetworkViewComponent> copyView = copy->getComponent<NetworkViewComponent>();
  EXPECT_FALSE(copyView->isMine());
  EXPECT_EQ(copyView->ownerActor(), 1);
  EXPECT_EQ(copyView->owner()->nickName, "a");
  EXPECT_EQ(copyView->instantiationData(), std::vector<Value>{Value("Assault")});
  EXPECT_EQ(copy->transform().position(), (Vector3{1, 2, 3}));
  // An unknown template name gives an empty reference.
  EXPECT_FALSE(a.system->instantiate("NoSuchTemplate", {}, {1, 0, 0, 0}));
}

TEST_F(NetworkSystemTest, RemoteCallsReachComponentMethodsByName) {
  Peer& a = join("a");
  Peer& b = join("b");
  Ref<GameObject> mine = a.system->instantiate("Player", {}, {1, 0, 0, 0});
  run(0.3);
  // b hits a's player: every copy applies it.
  Ref<NetworkViewComponent> bView = b.system->findView(1001);
  ASSERT_TRUE(bView);
  // Sent by b, who does not own the object. All includes the sender, so both copies go from 100 to
  // 70, and lastSender is 2 because b joined second.
  bView->rpc("SyncDamage", RpcTarget::All, {Value(30.0f)});
  run(0.3);
  EXPECT_EQ(mine->getComponent<Health>()->health, 70.0f);
  EXPECT_EQ(mine->getComponent<Health>()->lastSender, 2);
  EXPECT_EQ(b.system->objectOf(1001)->getComponent<Health>()->health, 70.0f);

  // Buffered, so the relay replays the call to c, who joins after it was made.
  a.match->getComponent<NetworkViewComponent>()->rpc("RPCMatchState", RpcTarget::AllBuffered,
                                                     {Value(1)});
  run(0.3);
  EXPECT_EQ(a.match->state, 1);
  EXPECT_EQ(b.match->state, 1);
  Peer& c = join("c");
  run(0.3);
  EXPECT_EQ(c.match->state, 1);  // buffered for the late joiner, and its player copy is there
  EXPECT_TRUE(c.system->objectOf(1001));
}

TEST_F(NetworkSystemTest, OwnerStreamsItsStateToEveryCopy) {
  Peer& a = join("a");
  Peer& b = join("b");
  Ref<GameObject> mine = a.system->instantiate("Player", {}, {1, 0, 0, 0});
  run(0.3);
  // Only a's object is moved; b's copy can get there through the stream alone.
  mine->transform().setPosition({5, 0, 7});
  run(0.5);
  Ref<GameObject> copy = b.system->objectOf(1001);
  EXPECT_GE(copy->getComponent<Health>()->reads, 3);
  EXPECT_EQ(copy->transform().position(), (Vector3{5, 0, 7}));
  EXPECT_EQ(mine->getComponent<Health>()->reads, 0);
}

TEST_F(NetworkSystemTest, DestroyAndLeavingRemoveTheCopies) {
  Peer& a = join("a");
  Peer& b = join("b");
  Ref<GameObject> first = a.system->instantiate("Player", {}, {1, 0, 0, 0});
  Ref<GameObject> second = b.system->instantiate("Player", {}, {1, 0, 0, 0});
  run(0.3);
  Ref<GameObject> firstCopy = b.system->objectOf(1001);
  Ref<GameObject> secondCopy = a.system->objectOf(2001);
  ASSERT_TRUE(firstCopy && secondCopy);

  EXPECT_FALSE(b.system->destroy(firstCopy));  // not b's to destroy
  EXPECT_TRUE(a.system->destroy(first));
  run(0.3);
  // The references are still held, but they turn false once their object is destroyed.
  EXPECT_FALSE(first);
  EXPECT_FALSE(firstCopy);

  (*b.net)->leaveRoom();
  run(0.3);
  EXPECT_FALSE(secondCopy);
  EXPECT_FALSE(second);  // the leaver's own objects go with the room
  // A component that is gone no longer answers, and nothing breaks.
  b.world->destroy(Ref<GameObject>(&b.match->gameObject()));
  run(0.1);
  // b has left the room, so this call has only a's own copy to reach.
  a.match->getComponent<NetworkViewComponent>()->rpc("RPCMatchState", RpcTarget::All, {Value(3)});
  run(0.3);
  EXPECT_EQ(a.match->state, 3);
}

}  // namespace
}  // namespace zorn::net
