#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::engine {

// A text resource as loaded from the content folder.
struct TextResource {
  std::string name;
  std::filesystem::path path;
  std::string text;
};

// A JSON resource: the parsed document and where it came from, so that a
// loader can name the file in its own error messages.
struct JsonResource {
  std::string name;
  std::filesystem::path path;
  nlohmann::json json;
};

// An asynchronous load that advances by steps, one chunk of the file per
// step, so a routine can wait on it frame by frame and show its progress:
//   auto request = resources.loadJsonAsync("GameData");
//   co_await wait::until([&] { return request->step(); });  // one step a frame
class ResourceRequest {
 public:
  enum class Kind { Text, Json };

  // Reads one more chunk (and parses on the last one). Returns isDone().
  bool step();
  bool isDone() const { return done_; }
  // 0..1: the part of the file read so far; 1 when done (also on failure).
  float progress() const;
  const std::string& name() const { return name_; }
  // Set when done; none when the resource is missing or malformed.
  std::shared_ptr<const TextResource> text() const { return text_; }
  std::shared_ptr<const JsonResource> json() const { return json_; }

 private:
  friend class Resources;
  ResourceRequest(class Resources& owner, std::string name, Kind kind);
  void finish();

  Resources* owner_;
  std::string name_;
  Kind kind_;
  std::filesystem::path path_;
  std::ifstream file_;
  std::string buffer_;
  std::size_t size_ = 0;
  bool done_ = false;
  std::shared_ptr<const TextResource> text_;
  std::shared_ptr<const JsonResource> json_;
};

// Text and JSON resources loaded by name from the content folder, cached by
// name for the life of this object. A name resolves, in this order, to
// <root>/<name>.json, <root>/<name>.txt, <root>/<name>, and
// <root>/<lower-case name>/<name>.json (so "Localization" finds
// localization/Localization.json). Names are relative paths inside the root;
// absolute names and ".." are refused. A missing or malformed resource yields
// none and one log line naming the file and the problem.
class Resources {
 public:
  // The content folder every program and test uses: findRoot with
  // ZORN_CONTENT, the running program and the source tree's content folder.
  static std::filesystem::path defaultRoot();
  // `environment` when it is not empty; else <prefix>/share/zorn when the
  // program runs from <prefix>/bin and that folder holds GameData.json (an
  // installed copy); else the source tree's folder.
  static std::filesystem::path findRoot(std::string_view environment,
                                        const std::filesystem::path& program,
                                        const std::filesystem::path& sourceContent);

  Resources();
  explicit Resources(std::filesystem::path root);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  const std::filesystem::path& root() const { return root_; }

  std::shared_ptr<const TextResource> loadText(std::string_view name);
  std::shared_ptr<const JsonResource> loadJson(std::string_view name);

  // Starts an asynchronous load; a cached resource gives a request that is
  // already done. The request is also advanced by update().
  std::shared_ptr<ResourceRequest> loadTextAsync(std::string_view name);
  std::shared_ptr<ResourceRequest> loadJsonAsync(std::string_view name);
  // Advances every pending request by one step; the engine calls it each frame.
  void update();
  std::size_t pendingCount() const { return pending_.size(); }

  // The file a name resolves to, or an empty path when there is none.
  std::filesystem::path resolve(std::string_view name) const;
  bool isCached(std::string_view name) const;
  // Forgets cached resources so the next load reads the files again.
  void clearCache();

  // Bytes read per asynchronous step.
  static constexpr std::size_t kStepBytes = 64 * 1024;

 private:
  friend class ResourceRequest;
  std::shared_ptr<ResourceRequest> startRequest(std::string_view name, ResourceRequest::Kind kind);
  // The whole file a name resolves to, with its path; logs why when there is none.
  std::optional<std::string> readNamed(std::string_view name, std::filesystem::path& path) const;
  std::shared_ptr<const JsonResource> parseJson(const std::string& name,
                                                const std::filesystem::path& path,
                                                const std::string& text);

  std::filesystem::path root_;
  std::map<std::string, std::shared_ptr<const TextResource>, std::less<>> texts_;
  std::map<std::string, std::shared_ptr<const JsonResource>, std::less<>> jsons_;
  std::vector<std::shared_ptr<ResourceRequest>> pending_;
};

}  // namespace zorn::engine
