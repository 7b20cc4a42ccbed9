#pragma once

#include "platform/net/stream_layout.h"
#include "platform/net/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorn::net {

class NetworkClient;
struct Player;

// Who sent a remote call, stream update or instantiation, and when (service
// time of the server when it relayed it).
struct MessageInfo {
  std::int32_t senderActor = 0;
  const Player* sender =
      nullptr;                  // null when the sender already left; valid during the callback only
  std::int32_t serverTime = 0;  // milliseconds, wrapping
  double timestamp() const { return static_cast<std::uint32_t>(serverTime) / 1000.0; }
  std::int32_t viewId = 0;
};

// The serialization stream of one view: the owner writes values in order,
// every other copy reads them back in the same order.
class NetworkStream {
 public:
  explicit NetworkStream(bool writing) : writing_(writing) {}
  NetworkStream(std::vector<Value> values) : writing_(false), values_(std::move(values)) {}

  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }
  void sendNext(Value value) { values_.push_back(std::move(value)); }
  // Null once the stream runs out: a short update reads as defaults.
  const Value& receiveNext();
  std::size_t count() const { return values_.size(); }
  std::vector<Value>& values() { return values_; }

 private:
  bool writing_;
  std::vector<Value> values_;
  std::size_t read_ = 0;
};

// The client's record of one replicated object: id, owner, the remote calls
// it answers (by method name) and its stream callback. Owned by the client;
// refer to it by view id across frames (a destroyed id reads as none). On an
// engine object the NetworkViewComponent (network_view_component.h) drives it.
class NetworkView {
 public:
  using Method = std::function<void(std::span<const Value> args, const MessageInfo& info)>;
  using Serializer = std::function<void(NetworkStream& stream, const MessageInfo& info)>;

  NetworkView(NetworkClient& client, std::int32_t viewId, std::int32_t owner)
      : client_(&client), id_(viewId), owner_(owner) {}

  std::int32_t viewId() const { return id_; }
  // Actor number of the owner; 0 for room objects and scene views.
  std::int32_t ownerActor() const { return owner_; }
  bool isRoomView() const { return owner_ == 0; }
  bool isSceneView() const { return id_ < 1000; }
  // Owned by the local client; room objects belong to the master client.
  bool isMine() const;

  // Registers a handler by method name; a later registration replaces it.
  void addMethod(std::string name, Method method) { methods_[std::move(name)] = std::move(method); }
  template <typename Component>
  void addMethod(std::string name, Component* component,
                 void (Component::*member)(std::span<const Value>, const MessageInfo&)) {
    addMethod(std::move(name), [component, member](std::span<const Value> a, const MessageInfo& i) {
      (component->*member)(a, i);
    });
  }
  void removeMethod(const std::string& name) { methods_.erase(name); }
  bool hasMethod(const std::string& name) const { return methods_.contains(name); }
  // Answers calls no registered method takes; returns false when it has none either.
  using Dispatcher = std::function<bool(const std::string& method, std::span<const Value> args,
                                        const MessageInfo& info)>;
  void setDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
  void setSerializer(Serializer serializer) { serializer_ = std::move(serializer); }
  bool hasSerializer() const { return static_cast<bool>(serializer_); }
  // The declared fields of this view's stream: updates travel packed (null: boxed values).
  void setStreamLayout(std::shared_ptr<const StreamLayout> layout) { layout_ = std::move(layout); }
  const StreamLayout* streamLayout() const { return layout_.get(); }

  // What the object was created from, for instantiated views.
  const std::string& templateName() const { return template_; }
  const std::vector<Value>& instantiationData() const { return data_; }

 private:
  friend class NetworkClient;
  bool invoke(const std::string& method, std::span<const Value> args, const MessageInfo& info);

  NetworkClient* client_;
  std::int32_t id_;
  std::int32_t owner_;
  std::string template_;
  std::vector<Value> data_;
  Vector3 position_{0.0f};
  Quaternion rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint8_t group_ = 0;
  std::unordered_map<std::string, Method> methods_;
  Dispatcher dispatcher_;
  Serializer serializer_;
  std::shared_ptr<const StreamLayout> layout_;
  std::int32_t lastStreamTime_ = 0;
  bool hasStreamTime_ = false;
  bool unpackableWarned_ = false;
};

}  // namespace zorn::net
