#pragma once

#include "platform/engine/component.h"
#include "platform/net/network_view.h"
#include "platform/net/protocol.h"
#include "platform/net/remote_call.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorn::net {

class NetworkSystem;
struct Player;

// The replicated identity of an engine object. Scene objects author a
// sceneViewId (1..999, the same in every copy of the map); objects made by
// NetworkSystem::instantiate get their id from the network. Components on the
// object register their remote calls by name and their stream callbacks here.
class NetworkViewComponent : public engine::Component {
 public:
  // [Limit: 0 or 1..999] authored on scene objects; 0 for instantiated ones.
  std::int32_t sceneViewId = 0;

  using Method = std::function<void(std::span<const Value> args, const MessageInfo& info)>;
  using Observer = std::function<void(NetworkStream& stream, const MessageInfo& info)>;

  std::int32_t viewId() const { return viewId_; }
  bool isBound() const { return viewId_ != 0; }
  // Actor number of the owner; 0 for scene views and room objects.
  std::int32_t ownerActor() const { return owner_; }
  const Player* owner() const;
  // Owned by the local client (room objects: the local client is the master).
  bool isMine() const;
  bool isSceneView() const { return viewId_ > 0 && viewId_ < viewsPerActor; }
  const std::vector<Value>& instantiationData() const;

  // A remote call by name answered by a member function of a component on
  // this object. Calls for a component that is gone are skipped.
  template <class C>
  void addMethod(std::string name, C* component,
                 void (C::*member)(std::span<const Value>, const MessageInfo&)) {
    engine::Ref<C> ref(component);
    methods_[std::move(name)] = [ref, member](std::span<const Value> args,
                                              const MessageInfo& info) {
      if (C* target = ref.get()) (target->*member)(args, info);
    };
  }
  void addMethod(std::string name, Method method) { methods_[std::move(name)] = std::move(method); }

  // A declared remote call (remote_call.h): the handler gets the decoded,
  // checked arguments; a call from the wrong sender or with arguments that do
  // not decode logs the one drop line and reaches `dropped` instead, if given.
  template <RemoteCall Call, class C>
  void addCall(C* component, void (C::*handler)(const Call&, const MessageInfo&),
               void (C::*dropped)(const MessageInfo&) = nullptr) {
    engine::Ref<C> ref(component);
    methods_[std::string(Call::name)] = [this, ref, handler, dropped](std::span<const Value> args,
                                                                      const MessageInfo& info) {
      C* target = ref.get();
      if (target == nullptr) return;
      std::string why(senderProblem(Call::from, info));
      if (why.empty()) {
        DecodedCall<Call> decoded = decodeCall<Call>(args);
        if (decoded) return (target->*handler)(*decoded, info);
        why = std::move(decoded.problem);
      }
      logDroppedCall(Call::name, info.senderActor, why);
      if (dropped != nullptr) (target->*dropped)(info);
    };
  }
  void removeMethod(const std::string& name) { methods_.erase(name); }

  // A component that writes (owner) and reads (other copies) the stream;
  // observers run in the order they were added, on every copy.
  template <class C>
  void observe(C* component, void (C::*member)(NetworkStream&, const MessageInfo&)) {
    engine::Ref<C> ref(component);
    observers_.push_back([ref, member](NetworkStream& stream, const MessageInfo& info) {
      if (C* target = ref.get()) (target->*member)(stream, info);
    });
  }
  void observe(Observer observer) { observers_.push_back(std::move(observer)); }
  // Declares the fields the observers write, in order, so updates travel packed.
  void setStreamLayout(std::shared_ptr<const StreamLayout> layout);

  bool rpc(const std::string& method, RpcTarget target, std::vector<Value> args = {});
  bool rpc(const std::string& method, std::int32_t targetActor, std::vector<Value> args = {});
  // A declared remote call, its arguments encoded from the declaration.
  template <RemoteCall Call>
  bool rpc(const Call& call, RpcTarget target) {
    return rpc(std::string(Call::name), target, encodeCall(call));
  }
  template <RemoteCall Call>
  bool rpc(const Call& call, std::int32_t targetActor) {
    return rpc(std::string(Call::name), targetActor, encodeCall(call));
  }
  // Why `info`'s sender may not send a call declared from `from`; empty when it may.
  std::string_view senderProblem(CallFrom from, const MessageInfo& info) const;

  void awake() override;
  void onDestroy() override;

 private:
  friend class NetworkSystem;
  void bind(NetworkView& view);
  NetworkView* clientView() const;
  bool dispatch(const std::string& method, std::span<const Value> args, const MessageInfo& info);
  void serialize(NetworkStream& stream, const MessageInfo& info);
  NetworkSystem* system() const;

  std::int32_t viewId_ = 0;
  std::int32_t owner_ = 0;
  std::unordered_map<std::string, Method> methods_;
  std::vector<Observer> observers_;
  std::shared_ptr<const StreamLayout> layout_;
};

}  // namespace zorn::net
