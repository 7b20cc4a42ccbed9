/*
 * Samples the network client's traffic counters on a timer and draws them as an overlay. StartUp
 * keeps a single initialised instance and listens for the connection, which starts the repeating
 * Sample. Sample turns the counters into named text values in ValuesList and derives per-second
 * estimates from the previous list. Each lateUpdate draws the latest sample, either as a full list
 * or as a short summary that looks values up by name.
 */
#include "game/extras/ks_NexoNetworkStats.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "game/config/ks_GameData.h"
#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/render/draw_recorder.h"

namespace zorn::game {

namespace {

// Gap, arrow and text make one summary column 20 + 15 + 110 = 145 pixels wide.
constexpr float kGap = 20.0f;    // [Units: pixels] before each arrow
constexpr float kArrow = 15.0f;  // [Units: pixels] an arrow's side
constexpr float kColumn = 110.0f;

// "1234567.5" as "1,234,567.5".
std::string Grouped(double value, int decimals) {
  std::string text = fmt::format("{:.{}f}", value, decimals);
  const std::size_t point = text.find('.');
  std::size_t digits = point == std::string::npos ? text.size() : point;
  // Works from the right so that positions still to be visited do not shift: 1234567 gets a comma
  // at 4, then at 1. Three digits or fewer get none.
  for (std::size_t at = digits; at > 3; at -= 3) text.insert(at - 3, ",");
  return text;
}

std::string SizeOfMagnitude(std::uint64_t value, int decimals) {
  if (value == 0) return fmt::format("{:.{}f} bytes", 0.0, decimals);
  std::size_t mag = 0;
  double unit = 1.0;
  // Finds the largest unit not above the value: 1536 stops at unit 1024 and gives 1.5. The size
  // check keeps mag inside the suffix table.
  while (mag + 1 < std::size(ks_NexoNetworkStats::SizeSuffixes) &&
         static_cast<double>(value) >= unit * 1024.0) {
    unit *= 1024.0;
    ++mag;
  }
  double adjusted = static_cast<double>(value) / unit;
  const double scale = std::pow(10.0, decimals);
  // Moves up a unit when the rounded number would need four digits: 1000 bytes become 1000 / 1024,
  // shown as 1.0 of the next unit. In the last unit the number simply grows, with commas.
  if (std::round(adjusted * scale) / scale >= 1000.0 &&
      mag + 1 < std::size(ks_NexoNetworkStats::SizeSuffixes)) {
    ++mag;
    adjusted /= 1024.0;
  }
  return fmt::format("{} {}", Grouped(adjusted, decimals), ks_NexoNetworkStats::SizeSuffixes[mag]);
}

// A missing name gives 0, just like a value that is not a whole number.
std::int64_t IntOf(const std::vector<ks_NexoNetworkStats::StatInfo>& list, std::string_view name) {
  const ks_NexoNetworkStats::StatInfo* info = ks_NexoNetworkStats::Find(list, name);
  return info != nullptr ? info->GetIntValue() : 0;
}

}  // namespace

std::int64_t ks_NexoNetworkStats::StatInfo::GetIntValue() const {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(Value.data(), Value.data() + Value.size(), value);
  // The whole text must be an integer: "42" gives 42, while "0.3 %", an empty text or an
  // overflowing number gives 0.
  return error == std::errc() && end == Value.data() + Value.size() ? value : 0;
}

std::string ks_NexoNetworkStats::StatInfo::GetByteSize() const {
  return SizeSuffix(GetIntValue());
}

std::string ks_NexoNetworkStats::SizeSuffix(std::int64_t value, int decimalPlaces) {
  if (decimalPlaces < 0) {
    engine::Log::error("SizeSuffix: decimalPlaces must not be negative");
    return {};
  }
  // Adding 1 before negating avoids overflow for the smallest 64-bit value, whose magnitude does
  // not fit the signed type; the 1 is added back as unsigned.
  if (value < 0)
    return "-" + SizeOfMagnitude(static_cast<std::uint64_t>(-(value + 1)) + 1u, decimalPlaces);
  return SizeOfMagnitude(static_cast<std::uint64_t>(value), decimalPlaces);
}

// Turns LogTrafficStats on, without which StartSampling would never set the timer.
engine::Ref<ks_NexoNetworkStats> ks_NexoNetworkStats::Build(engine::World& world) {
  engine::Ref<ks_NexoNetworkStats> stats =
      world.createObject("NexoNetworkStats")->addComponent<ks_NexoNetworkStats>();
  stats->LogTrafficStats = true;
  return stats;
}

// The pointer refers into the given list, so it must not be kept once Sample replaces that list.
const ks_NexoNetworkStats::StatInfo* ks_NexoNetworkStats::Find(const std::vector<StatInfo>& list,
                                                               std::string_view name) {
  for (const StatInfo& info : list)
    if (info.Variable == name) return &info;
  return nullptr;
}

// ---- lifecycle

void ks_NexoNetworkStats::start() {
  startRoutine(StartUp());
}

engine::Routine ks_NexoNetworkStats::StartUp() {
  // The game data may appear after this component starts, and the next line dereferences it.
  co_await engine::wait::until([] { return ks_GameData::Instance() != nullptr; });
  if (!ks_GameData::Instance()->ShowNetworkStats) {
    world().destroy(gameObject().ref());
    co_return;
  }
  for (const engine::Ref<ks_NexoNetworkStats>& other :
       world().findObjectsOfType<ks_NexoNetworkStats>(true)) {
    // Only an initialised instance counts as a rival. There is no wait between this scan and
    // setting isInitialized, so of two starting together the first to get here stays and the
    // second removes itself.
    if (other.get() != this && other->isInitialized) {
      world().destroy(gameObject().ref());
      co_return;
    }
  }
  world().dontDestroyOnLoad(gameObject().ref());
  isInitialized = true;
  if (net::NetworkClient* client = Client()) {
    *listening_ = client->addListener(*this);
    // Covers a connection made before the listener was added; StartSampling ignores a second
    // request if onConnected arrives too.
    if (client->isConnected()) StartSampling();
  }
}

void ks_NexoNetworkStats::onDisable() {
  listening_->reset();
}

void ks_NexoNetworkStats::onDestroy() {
  cancelInvoke("Sample");
}

void ks_NexoNetworkStats::onConnected() {
  StartSampling();
}

void ks_NexoNetworkStats::StartSampling() {
  // The client always counts; the flag only says whether this overlay reads it.
  if (!LogTrafficStats || isInvoking("Sample")) return;
  // A rate of zero or less becomes one second. The first sample comes after one full period, not
  // at once.
  const auto period = static_cast<float>(std::max(UpdateRate, 1));
  invokeRepeating("Sample", period, period, [this] { Sample(); });
}

// ---- sampling

void ks_NexoNetworkStats::Sample() {
  const net::NetworkClient* client = Client();
  // Without a client the previous sample stays in place and goes on being drawn.
  if (client == nullptr) return;
  const net::TrafficStats stats = client->trafficStats();
  auto count = [](std::uint64_t value) { return std::to_string(value); };
  // The names double as lookup keys for the estimates and DrawResume, so a renamed entry must be
  // renamed there too or it reads as 0. The order is the drawing order of the full list.
  ValuesList = {
      {"Bytes In", count(stats.total.bytesIn)},
      {"Packages In", count(stats.total.messagesIn)},
      {"Commands In", count(stats.total.callsIn)},
      {"Bytes Out", count(stats.total.bytesOut)},
      {"Packages Out", count(stats.total.messagesOut)},
      {"Commands Out", count(stats.total.callsOut)},
      {"Bytes In Per Second", fmt::format("{:.0f}", stats.perSecond.bytesIn)},
      {"Bytes Out Per Second", fmt::format("{:.0f}", stats.perSecond.bytesOut)},
      {"Ping", std::to_string(stats.pingMs)},
      {"Loss", fmt::format("{:.1f} %", stats.loss * 100.0)},
      {"Out Calls", count(stats.total.messagesOut)},
      {"In Calls", count(stats.total.messagesIn)},
  };
  // The first sample has nothing to compare with, so the estimates are left alone. With a period
  // of 5, a count going from 100 to 150 gives 10 per second; the division drops fractions.
  if (!LastValuesList.empty()) {
    const std::int64_t period = std::max(UpdateRate, 1);
    auto estimate = [&](std::string_view name) {
      return static_cast<int>((IntOf(ValuesList, name) - IntOf(LastValuesList, name)) / period);
    };
    DownCommandsStimated = estimate("Commands In");
    UpCommandsStimated = estimate("Commands Out");
    DownPackagesStimated = estimate("Packages In");
    UpPackagesStimated = estimate("Packages Out");
  }
  // Must follow the estimates, or each sample would be compared with itself and give 0.
  LastValuesList = ValuesList;
}

// ---- drawing

void ks_NexoNetworkStats::lateUpdate() {
  if (isInitialized && !ValuesList.empty()) Draw();
}

void ks_NexoNetworkStats::Draw() {
  // The area is given from the top-left; the recorder counts from the bottom-left.
  const auto screenHeight = static_cast<float>(world().local<engine::Screen>().height);
  // On a screen 720 high, an area with y = 10 has its top at 710; rows are then placed by
  // subtracting from it.
  const float top = screenHeight - m_GUIArea.y;
  if (m_LogType == LogType::Full)
    DrawFull(m_GUIArea.x, top);
  else
    DrawResume(m_GUIArea.x, top);
}

void ks_NexoNetworkStats::DrawFull(float left, float top) {
  render::DrawRecorder& draw = render::DrawRecorder::of(world());
  draw.setColor(m_Style.color);
  float y = top;
  for (const StatInfo& info : ValuesList) {
    // Lowered before drawing because a rectangle is placed by its bottom edge.
    y -= LineHeight();
    // A row ending exactly on the area's lower edge is still drawn: with lines of 20 and a height
    // of 100, five fit and the sixth stops the loop.
    if (y < top - m_GUIArea.height) break;
    draw.text({left, y, m_GUIArea.width, LineHeight()},
              fmt::format("{}: {}", info.Variable, info.Value), m_Style.fontSize);
  }
}

void ks_NexoNetworkStats::DrawResume(float left, float top) {
  render::DrawRecorder& draw = render::DrawRecorder::of(world());
  const float line = LineHeight();
  // Ping is read live on every draw and is 0 without a client, while the rows below it show the
  // last sample.
  const net::NetworkClient* client = Client();
  draw.setColor(m_Style.color);
  draw.text({left, top - line, m_GUIArea.width, line},
            fmt::format("Ping: {}", client != nullptr ? client->roundTripTime() : 0),
            m_Style.fontSize);
  const float rowTop = top - line;
  // Draws one direction's arrow with three lines of text beside it and returns the column's right
  // edge, where the next column starts.
  auto column = [&](float x, const std::string& arrow, std::string_view bytes,
                    std::string_view packages, int packagesPerSecond, std::string_view commands,
                    int commandsPerSecond) {
    x += kGap;
    // White is set for the arrow picture only; the style's colour is restored before the text.
    draw.setColor(engine::Color::white());
    draw.texture({x, rowTop - kArrow, kArrow, kArrow}, arrow);
    x += kArrow;
    draw.setColor(m_Style.color);
    const std::string lines[] = {
        SizeSuffix(IntOf(ValuesList, bytes)),
        fmt::format("{}({}) Packages", IntOf(ValuesList, packages), packagesPerSecond),
        fmt::format("{}({}) Calls", IntOf(ValuesList, commands), commandsPerSecond)};
    float y = rowTop;
    for (const std::string& text : lines) {
      y -= line;
      draw.text({x, y, kColumn, line}, text, m_Style.fontSize);
    }
    return x + kColumn;
  };
  // With left at 10, the incoming column ends at 155 and the outgoing one begins there.
  const float next = column(left, ArrowIcon, "Bytes In", "Packages In", DownPackagesStimated,
                            "Commands In", DownCommandsStimated);
  column(next, ArrowIconUp, "Bytes Out", "Packages Out", UpPackagesStimated, "Commands Out",
         UpCommandsStimated);
}

}  // namespace zorn::game
