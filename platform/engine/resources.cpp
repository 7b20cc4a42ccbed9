/*
 * Finds named text and JSON files under a content root, loads them at once or in steps, and caches
 * the results by the requested name. Both ways share resolve() for the lookup, parseJson() for
 * parsing and the same two caches, so a name loaded one way is found by the other. A stepped
 * request checks the cache and opens its file on construction, then advances on each
 * Resources::update() until finish() stores the result. Failures are logged and leave a null
 * result, which isn't cached, so a later load tries again.
 */
#include "platform/engine/resources.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/engine/log.h"

namespace zorn::engine {
namespace {

namespace fs = std::filesystem;

// Only relative names that stay inside the content root.
bool isSafeName(std::string_view name) {
  if (name.empty()) return false;
  fs::path path{std::string(name)};
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  // Compares whole path components, so "a/../b" is refused while "a..b" is allowed.
  for (const fs::path& part : path) {
    if (part == "..") return false;
  }
  return true;
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// The error_code overload makes a missing or unreachable path read as false instead of throwing.
bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string parseProblem(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  if (!text.empty() && text.front() == '[') {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  // Tests the file and not the string stream: inserting an empty file sets failbit on the stream,
  // yet an empty file is a valid, empty text.
  if (file.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

fs::path Resources::defaultRoot() {
  const char* environment = std::getenv("ZORN_CONTENT");
  std::error_code error;
  // If the link can't be read, the path is empty and findRoot() skips the installed location.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  fs::path root = findRoot(environment != nullptr ? environment : "", program,
                           fs::path(ZORN_SOURCE_DIR) / "content");
  Log::debug("Content folder: {}", root.string());
  return root;
}

// The environment value wins without a check that the folder exists. Next comes the installed
// layout, accepted only if it holds GameData.json: /usr/bin/zorn leads to /usr/share/zorn. The
// source tree is the last resort.
fs::path Resources::findRoot(std::string_view environment, const fs::path& program,
                             const fs::path& sourceContent) {
  if (!environment.empty()) return fs::path(environment);
  if (!program.empty()) {
    const fs::path installed = program.parent_path().parent_path() / "share" / "zorn";
    std::error_code error;
    if (fs::is_regular_file(installed / "GameData.json", error)) return installed;
  }
  return sourceContent;
}

Resources::Resources() : Resources(defaultRoot()) {}

Resources::Resources(fs::path root) : root_(std::move(root)) {}

Resources::~Resources() {
  // Requests are shared with callers and may outlive this object; finish() sees the null owner and
  // ends without touching the caches.
  for (auto& request : pending_) request->owner_ = nullptr;
}

// Returns the first existing candidate, or an empty path for a refused or missing name. For
// "Items" the order is Items.json, Items.txt, Items, then items/Items.json, so a JSON file hides a
// text file of the same name.
fs::path Resources::resolve(std::string_view name) const {
  if (!isSafeName(name)) return {};
  const std::string base(name);
  const fs::path candidates[] = {
      root_ / (base + ".json"),
      root_ / (base + ".txt"),
      root_ / base,
      root_ / lowerCase(base) / (base + ".json"),
  };
  for (const fs::path& candidate : candidates) {
    if (isFile(candidate)) return candidate;
  }
  return {};
}

bool Resources::isCached(std::string_view name) const {
  return texts_.find(name) != texts_.end() || jsons_.find(name) != jsons_.end();
}

// Resources already handed out stay valid, since their holders share ownership; the next load
// reads the file again.
void Resources::clearCache() {
  texts_.clear();
  jsons_.clear();
}

std::optional<std::string> Resources::readNamed(std::string_view name, fs::path& path) const {
  path = resolve(name);
  if (path.empty()) {
    Log::error("Resource {} not found in {}", name, root_.string());
    return std::nullopt;
  }
  auto text = readWhole(path);
  if (!text) Log::error("Resource {} ({}): cannot read the file", name, path.string());
  return text;
}

std::shared_ptr<const TextResource> Resources::loadText(std::string_view name) {
  if (auto found = texts_.find(name); found != texts_.end()) return found->second;
  fs::path path;
  auto text = readNamed(name, path);
  if (!text) return nullptr;
  auto resource =
      std::make_shared<const TextResource>(TextResource{std::string(name), path, *text});
  texts_.emplace(std::string(name), resource);
  return resource;
}

// Caches only a successful parse. A syntax error is logged and becomes null, so the exception
// doesn't reach the callers.
std::shared_ptr<const JsonResource> Resources::parseJson(const std::string& name,
                                                         const fs::path& path,
                                                         const std::string& text) {
  try {
    auto resource =
        std::make_shared<const JsonResource>(JsonResource{name, path, nlohmann::json::parse(text)});
    jsons_.emplace(name, resource);
    return resource;
  } catch (const nlohmann::json::exception& error) {
    Log::error("Resource {} ({}): {}", name, path.string(), parseProblem(error));
    return nullptr;
  }
}

std::shared_ptr<const JsonResource> Resources::loadJson(std::string_view name) {
  if (auto found = jsons_.find(name); found != jsons_.end()) return found->second;
  fs::path path;
  auto text = readNamed(name, path);
  if (!text) return nullptr;
  return parseJson(std::string(name), path, *text);
}

std::shared_ptr<ResourceRequest> Resources::loadTextAsync(std::string_view name) {
  return startRequest(name, ResourceRequest::Kind::Text);
}

std::shared_ptr<ResourceRequest> Resources::loadJsonAsync(std::string_view name) {
  return startRequest(name, ResourceRequest::Kind::Json);
}

std::shared_ptr<ResourceRequest> Resources::startRequest(std::string_view name,
                                                         ResourceRequest::Kind kind) {
  std::shared_ptr<ResourceRequest> request(new ResourceRequest(*this, std::string(name), kind));
  // A cached name or a failed open is already done on construction and needs no stepping.
  if (!request->isDone()) pending_.push_back(request);
  return request;
}

void Resources::update() {
  // Stepping may finish a request; iterate over a copy so the list can shrink.
  auto pending = pending_;
  for (auto& request : pending) request->step();
  std::erase_if(pending_, [](const auto& request) { return request->isDone(); });
}

ResourceRequest::ResourceRequest(Resources& owner, std::string name, Kind kind)
    : owner_(&owner), name_(std::move(name)), kind_(kind) {
  if (kind_ == Kind::Text) {
    if (auto found = owner.texts_.find(name_); found != owner.texts_.end()) {
      text_ = found->second;
      done_ = true;
      return;
    }
  } else if (auto found = owner.jsons_.find(name_); found != owner.jsons_.end()) {
    json_ = found->second;
    done_ = true;
    return;
  }
  path_ = owner.resolve(name_);
  if (path_.empty()) {
    Log::error("Resource {} not found in {}", name_, owner.root_.string());
    done_ = true;
    return;
  }
  file_.open(path_, std::ios::binary);
  std::error_code error;
  size_ = static_cast<std::size_t>(std::filesystem::file_size(path_, error));
  // Must come before the reserve: on failure file_size() returns the largest value of its type,
  // which is no usable buffer size.
  if (!file_ || error) {
    Log::error("Resource {} ({}): cannot read the file", name_, path_.string());
    done_ = true;
    return;
  }
  buffer_.reserve(size_);
}

float ResourceRequest::progress() const {
  if (done_) return 1.0f;
  // An empty file has no fraction to compute, so it reads 0 until the step that finishes it.
  if (size_ == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(buffer_.size()) / static_cast<float>(size_));
}

// Reads at most kStepBytes per call, in chunks of up to 4096 bytes, which bounds the reading one
// update does for each request. A file that ends exactly on the budget needs one more step, whose
// empty read reveals the end.
bool ResourceRequest::step() {
  if (done_) return true;
  char chunk[4096];
  std::size_t budget = Resources::kStepBytes;
  while (budget > 0 && file_) {
    file_.read(chunk, static_cast<std::streamsize>(std::min(budget, sizeof chunk)));
    std::streamsize got = file_.gcount();
    buffer_.append(chunk, static_cast<std::size_t>(got));
    budget -= std::min(budget, static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  // End of file is tested first because a short final read sets failbit along with eofbit; the
  // other order would report a normal end as a read error.
  if (file_.eof()) {
    finish();
  } else if (!file_) {
    Log::error("Resource {} ({}): cannot read the file", name_, path_.string());
    done_ = true;
  }
  return done_;
}

void ResourceRequest::finish() {
  file_.close();
  done_ = true;
  if (owner_ == nullptr) return;
  if (kind_ == Kind::Text) {
    auto found = owner_->texts_.find(name_);
    // Another load of the same name may have filled the cache while this one was reading; taking
    // that entry keeps one shared object per cached name.
    if (found != owner_->texts_.end()) {
      text_ = found->second;
    } else {
      text_ = std::make_shared<const TextResource>(TextResource{name_, path_, std::move(buffer_)});
      owner_->texts_.emplace(name_, text_);
    }
  } else {
    auto found = owner_->jsons_.find(name_);
    // parseJson() adds the result to the cache itself, and returns null on bad JSON, so a request
    // can be done without a result.
    json_ =
        found != owner_->jsons_.end() ? found->second : owner_->parseJson(name_, path_, buffer_);
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
}

}  // namespace zorn::engine
