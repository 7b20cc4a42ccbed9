#pragma once

// The debug traffic overlay: the ping and the relay client's traffic each
// way (bytes, packages, calls, with per-second estimates between samples),
// drawn in a corner over everything. It exists only when the game data's
// ShowNetworkStats is on, outlives scene changes and keeps one instance.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/color.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"

namespace zorn::game {

class ks_NexoNetworkStats : public ks_NexoHelper, public net::ClientListener {
 public:
  enum class LogType { Full = 0, Resume = 1 };
  struct StatInfo {
    std::string Variable;
    std::string Value;
    // 0 when the value is no integer.
    std::int64_t GetIntValue() const;
    std::string GetByteSize() const;
  };
  // Where the overlay draws, from the screen's top-left, y down. [Units: pixels]
  struct Area {
    float x = 25.0f;
    float y = 10.0f;
    float width = 300.0f;
    float height = 500.0f;
  };
  struct TextStyle {
    int fontSize = 12;  // [Units: pixels]
    engine::Color color = engine::Color::white();
  };

  int UpdateRate = 5;  // [Units: s] [Limit: >= 1] between samples
  LogType m_LogType = LogType::Resume;
  bool LogTrafficStats = false;
  Area m_GUIArea;
  std::string ArrowIcon = "arrow_down";  // textures of the incoming and outgoing markers
  std::string ArrowIconUp = "arrow_up";
  TextStyle m_Style;
  int DownCommandsStimated = 0;  // [Units: 1/s]
  int UpCommandsStimated = 0;
  int DownPackagesStimated = 0;
  int UpPackagesStimated = 0;
  std::vector<StatInfo> ValuesList;
  std::vector<StatInfo> LastValuesList;
  bool isInitialized = false;
  static constexpr std::string_view SizeSuffixes[] = {"bytes", "KB", "MB", "GB", "TB",
                                                      "PB",    "EB", "ZB", "YB"};

  // 1536 with one decimal is "1.5 KB"; a negative decimalPlaces is refused
  // with a log line and gives "".
  static std::string SizeSuffix(std::int64_t value, int decimalPlaces = 1);
  // The overlay in its own object, as a scene places it.
  static engine::Ref<ks_NexoNetworkStats> Build(engine::World& world);

  // Reads the client's counters into ValuesList and estimates the rates
  // from the previous sample.
  void Sample();
  // The value of that name in a sample; empty when absent.
  static const StatInfo* Find(const std::vector<StatInfo>& list, std::string_view name);

  void start() override;
  void onDisable() override;
  void onDestroy() override;
  void lateUpdate() override;
  void onConnected() override;

 private:
  engine::Routine StartUp();
  void StartSampling();
  void Draw();
  void DrawResume(float left, float top);
  void DrawFull(float left, float top);
  float LineHeight() const { return static_cast<float>(m_Style.fontSize) + 4.0f; }
  engine::Transient<net::ListenerSubscription> listening_;
};

}  // namespace zorn::game
