/*
 * Ties a component on an engine object to the client's view with the same id. Waking binds it,
 * either to a scene view added under its authored id or to the view left pending by the
 * instantiation in progress. Binding copies the id and owner, installs the call and stream
 * callbacks and registers with the system. Incoming calls then go through the method table and
 * streams through the observers, while outgoing calls reach the client by view id.
 */
#include "platform/net/network_view_component.h"

#include "platform/engine/log.h"
#include "platform/net/network_system.h"

namespace zorn::net {

using engine::Log;

namespace {
// Lets instantiationData() return a valid reference when there is no view.
const std::vector<Value> noData;
}  // namespace

NetworkSystem* NetworkViewComponent::system() const {
  return NetworkSystem::of(world());
}

// Looks the view up by id on each use instead of keeping a pointer, because the client owns it and
// may have dropped it.
NetworkView* NetworkViewComponent::clientView() const {
  NetworkSystem* s = system();
  return s && viewId_ != 0 ? s->client().view(viewId_) : nullptr;
}

const Player* NetworkViewComponent::owner() const {
  NetworkSystem* s = system();
  return s && owner_ != 0 ? s->client().player(owner_) : nullptr;
}

bool NetworkViewComponent::isMine() const {
  const NetworkView* view = clientView();
  return view && view->isMine();
}

const std::vector<Value>& NetworkViewComponent::instantiationData() const {
  const NetworkView* view = clientView();
  return view ? view->instantiationData() : noData;
}

std::string_view NetworkViewComponent::senderProblem(CallFrom from, const MessageInfo& info) const {
  switch (from) {
    case CallFrom::Anyone:
      return {};
    case CallFrom::Master: {
      NetworkSystem* s = system();
      const Player* master = s ? s->client().masterClient() : nullptr;
      // Sender 0 stands for the service, so it is refused here even if the master's number were 0.
      if (master != nullptr && info.senderActor != 0 && info.senderActor == master->actorNumber)
        return {};
      return "not the master client";
    }
    case CallFrom::Owner:
      // Room objects and scene views have owner 0, so an owner-only call on them is refused
      // whoever sends it.
      if (owner_ != 0 && info.senderActor == owner_) return {};
      return "not the owner of the object";
    case CallFrom::Service:
      if (info.senderActor == 0) return {};
      return "not from the service";
  }
  return "unknown sender rule";
}

void NetworkViewComponent::awake() {
  NetworkSystem* s = system();
  if (!s) {
    Log::warning("NetworkViewComponent on {} without a network system", name());
    return;
  }
  if (sceneViewId != 0) {
    NetworkView* view = s->client().addSceneView(sceneViewId);
    if (view) bind(*view);
    return;
  }
  // Woken inside a network instantiation: take the view made for it.
  if (NetworkView* pending = std::exchange(s->pending_, nullptr)) bind(*pending);
}

void NetworkViewComponent::onDestroy() {
  NetworkSystem* s = system();
  if (!s || viewId_ == 0) return;
  // The callbacks come off while the view still exists, before a scene view is removed from the
  // client.
  if (NetworkView* view = s->client().view(viewId_)) {
    view->setDispatcher(nullptr);
    view->setSerializer(nullptr);
  }
  if (isSceneView()) s->client().removeSceneView(viewId_);
  s->detach(*this);
}

void NetworkViewComponent::setStreamLayout(std::shared_ptr<const StreamLayout> layout) {
  // Kept here as well, so a layout set before the view is bound is applied later by bind().
  layout_ = std::move(layout);
  if (NetworkView* view = clientView()) view->setStreamLayout(layout_);
}

void NetworkViewComponent::bind(NetworkView& view) {
  viewId_ = view.viewId();
  owner_ = view.ownerActor();
  view.setStreamLayout(layout_);
  // The callbacks hold a reference instead of this: once the component is gone get() yields null,
  // a call is reported as unanswered and a stream update does nothing.
  engine::Ref<NetworkViewComponent> self(this);
  view.setDispatcher(
      [self](const std::string& method, std::span<const Value> args, const MessageInfo& info) {
        NetworkViewComponent* target = self.get();
        return target && target->dispatch(method, args, info);
      });
  view.setSerializer([self](NetworkStream& stream, const MessageInfo& info) {
    if (NetworkViewComponent* target = self.get()) target->serialize(stream, info);
  });
  if (NetworkSystem* s = system()) s->attach(*this);
}

bool NetworkViewComponent::dispatch(const std::string& method, std::span<const Value> args,
                                    const MessageInfo& info) {
  auto it = methods_.find(method);
  if (it == methods_.end()) return false;
  // Runs a copy, because a handler may remove or replace its own entry and would otherwise destroy
  // the function being executed.
  Method handler = it->second;
  handler(args, info);
  return true;
}

void NetworkViewComponent::serialize(NetworkStream& stream, const MessageInfo& info) {
  // By index and by copy: an observer may add observers or destroy the object.
  for (std::size_t i = 0; i < observers_.size(); ++i) {
    Observer observer = observers_[i];
    observer(stream, info);
  }
}

bool NetworkViewComponent::rpc(const std::string& method, RpcTarget target,
                               std::vector<Value> args) {
  NetworkSystem* s = system();
  // The id stays 0 until bind() has run, so a call made earlier is dropped with a warning, not
  // queued.
  if (!s || viewId_ == 0) {
    Log::warning("Remote call {} on {} before its view has an id", method, name());
    return false;
  }
  return s->client().rpc(viewId_, method, target, std::move(args));
}

bool NetworkViewComponent::rpc(const std::string& method, std::int32_t targetActor,
                               std::vector<Value> args) {
  NetworkSystem* s = system();
  if (!s || viewId_ == 0) {
    Log::warning("Remote call {} on {} before its view has an id", method, name());
    return false;
  }
  return s->client().rpc(viewId_, method, targetActor, std::move(args));
}

}  // namespace zorn::net
