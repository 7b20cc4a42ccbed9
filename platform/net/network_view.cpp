#include "platform/net/network_view.h"

#include "platform/engine/log.h"
#include "platform/net/network_system.h"

namespace zorn::net {

using engine::Log;

namespace {
const std::vector<Value> noData;
}  // namespace

NetworkSystem* NetworkView::system() const {
  return NetworkSystem::of(world());
}

ClientView* NetworkView::clientView() const {
  NetworkSystem* s = system();
  return s && viewId_ != 0 ? s->client().view(viewId_) : nullptr;
}

const Player* NetworkView::owner() const {
  NetworkSystem* s = system();
  return s && owner_ != 0 ? s->client().player(owner_) : nullptr;
}

bool NetworkView::isMine() const {
  const ClientView* view = clientView();
  return view && view->isMine();
}

const std::vector<Value>& NetworkView::instantiationData() const {
  const ClientView* view = clientView();
  return view ? view->instantiationData() : noData;
}

void NetworkView::awake() {
  NetworkSystem* s = system();
  if (!s) {
    Log::warning("NetworkView on {} without a network system", name());
    return;
  }
  if (sceneViewId != 0) {
    ClientView* view = s->client().addSceneView(sceneViewId);
    if (view) bind(*view);
    return;
  }
  // Woken inside a network instantiation: take the view made for it.
  if (ClientView* pending = std::exchange(s->pending_, nullptr)) bind(*pending);
}

void NetworkView::onDestroy() {
  NetworkSystem* s = system();
  if (!s || viewId_ == 0) return;
  if (ClientView* view = s->client().view(viewId_)) {
    view->setDispatcher(nullptr);
    view->setSerializer(nullptr);
  }
  if (isSceneView()) s->client().removeSceneView(viewId_);
  s->detach(*this);
}

void NetworkView::bind(ClientView& view) {
  viewId_ = view.viewId();
  owner_ = view.ownerActor();
  engine::Ref<NetworkView> self(this);
  view.setDispatcher(
      [self](const std::string& method, std::span<const Value> args, const MessageInfo& info) {
        NetworkView* target = self.get();
        return target && target->dispatch(method, args, info);
      });
  view.setSerializer([self](NetworkStream& stream, const MessageInfo& info) {
    if (NetworkView* target = self.get()) target->serialize(stream, info);
  });
  if (NetworkSystem* s = system()) s->attach(*this);
}

bool NetworkView::dispatch(const std::string& method, std::span<const Value> args,
                           const MessageInfo& info) {
  auto it = methods_.find(method);
  if (it == methods_.end()) return false;
  Method handler = it->second;
  handler(args, info);
  return true;
}

void NetworkView::serialize(NetworkStream& stream, const MessageInfo& info) {
  for (const auto& observer : observers_) observer(stream, info);
}

bool NetworkView::rpc(const std::string& method, RpcTarget target, std::vector<Value> args) {
  NetworkSystem* s = system();
  if (!s || viewId_ == 0) {
    Log::warning("Remote call {} on {} before its view has an id", method, name());
    return false;
  }
  return s->client().rpc(viewId_, method, target, std::move(args));
}

bool NetworkView::rpc(const std::string& method, std::int32_t targetActor,
                      std::vector<Value> args) {
  NetworkSystem* s = system();
  if (!s || viewId_ == 0) {
    Log::warning("Remote call {} on {} before its view has an id", method, name());
    return false;
  }
  return s->client().rpc(viewId_, method, targetActor, std::move(args));
}

}  // namespace zorn::net
