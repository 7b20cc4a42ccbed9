#pragma once

// What the game may ask of the device it runs on: who the application is,
// the device's language and platform, and opening a web address (the store
// page). A world keeps one as a world local; headless runs and tests only
// record the addresses, the windowed client hands them to the desktop.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::services {

struct DeviceInfo {
  std::string bundleIdentifier = "com.zorngames.zorn";
  std::string applicationVersion = "0.1.0";
  std::string engineVersion = "zorn engine 0.1";
  std::string systemLanguage = "English";
  std::string platform = "Linux";
};

class Device {
 public:
  DeviceInfo info;
  // Every address asked to open, in order.
  std::vector<std::string> openedUrls;
  // Set by a client that can open addresses; headless runs leave it empty.
  std::function<void(std::string_view)> opener;

  void openUrl(std::string_view url) {
    openedUrls.emplace_back(url);
    if (opener) opener(url);
  }
};

}  // namespace zorn::services
