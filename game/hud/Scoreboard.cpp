/*
 * Keeps a scoreboard row for players on a team and for bots, spread over two team panels or one
 * free-for-all panel. A repeating timer and the property callbacks all lead to the same refresh,
 * which updates or creates player rows, then bot rows, then the spectator count, and sorts last.
 * The shared list cachePlayerScoreboard holds the rows in creation order, and lookups, removals
 * and tie-breaking depend on it. Sorting only sets sibling indices; lateUpdate turns them into
 * positions. The attach step must supply the row original before a refresh can create rows.
 */
#include "game/hud/Scoreboard.h"

#include <algorithm>
#include <tuple>

#include "game/config/LocalizedTextIds.h"
#include "game/config/TextFormat.h"
#include "game/config/ks_Localization.h"
#include "game/hud/RowStack.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_NexoCallbacks.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/ui/ui.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using Row = Ref<ks_PlayerScoreboardUI>;

namespace {

// Starting, stopping and querying the timer all go by this key, so the three must keep using the
// same one.
constexpr const char* kRefresh = "UpdateScoreboard";

}  // namespace

// ---------------------------------------------------------------- lifecycle

void Scoreboard::onEnable() {
  ks_NexoCallbacks::Slots& callbacks = ks_NexoCallbacks::Of(world());
  // Starting from an empty list keeps a repeated enable from running the refresh twice for one
  // event.
  subscriptions_->clear();
  // The changed properties are ignored, because the refresh reads the state of the players anew
  // anyway.
  subscriptions_->push_back(callbacks.PlayerPropertiesUpdate.Connect(
      [this](const net::Player&, const net::Hashtable&) { UpdateScoreboard(); }));
  subscriptions_->push_back(callbacks.RoomPropertiesUpdate.Connect(
      [this](const net::Hashtable&) { UpdateScoreboard(); }));
  // Leaving needs its own handler: the refresh walks the players still in the room, so it would
  // not come across the row of one who left.
  subscriptions_->push_back(callbacks.PlayerLeftRoom.Connect(this, &Scoreboard::OnPlayerLeftRoom));
}

// The handlers capture this component, so they are held only while it is enabled.
void Scoreboard::onDisable() {
  subscriptions_->clear();
}

// The first refresh comes after the delay, and later ones follow at intervals of kRefreshRate.
void Scoreboard::StartRefresh(float delay) {
  invokeRepeating(kRefresh, delay, kRefreshRate, [this] { UpdateScoreboard(); });
}

void Scoreboard::StopRefresh() {
  cancelInvoke(kRefresh);
}

bool Scoreboard::isRefreshing() const {
  return isInvoking(kRefresh);
}

void Scoreboard::lateUpdate() {
  for (const Ref<ui::RectTransform>& panel : {Team1Panel, Team2Panel, TeamFFAPanel})
    if (panel) StackRows(*panel, RowHeight);
}

// ---------------------------------------------------------------- refresh

ui::RectTransform* Scoreboard::PanelFor(Team team) {
  // One-team mode ignores the team. Otherwise Delta gets the first panel and any other value the
  // second. The result is null when that panel was not set, which MakeRow accepts.
  if (isOneTeamMode()) return TeamFFAPanel.get();
  return team == Team::Delta ? Team1Panel.get() : Team2Panel.get();
}

Row Scoreboard::MakeRow(ui::RectTransform* panel) {
  if (!PlayerScoreboardPrefab || panel == nullptr) return {};
  Ref<GameObject> copy = world().instantiate(PlayerScoreboardPrefab, engine::vec3::zero,
                                             engine::quat::identity, panel->gameObject().ref());
  if (!copy) return {};
  copy->setActive(true);
  Row row = copy->getComponent<ks_PlayerScoreboardUI>();
  // Appending keeps the list in creation order, which OrderRows uses to settle equal scores.
  if (row) cachePlayerScoreboard.push_back(row);
  return row;
}

// Outside a room no players are visited and the spectator count is zero, but bot rows and sorting
// are still handled.
void Scoreboard::UpdateScoreboard() {
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  int spectators = 0;
  if (client != nullptr && client->inRoom()) {
    for (const net::Player* player : client->players()) {
      // Players without a team are only counted. With one Delta, one Recon and one teamless
      // player, two rows are handled and the count is 1.
      if (PlayerProperties::GetPlayerTeam(*player) == Team::None) {
        ++spectators;
        continue;
      }
      if (Row row = GetPlayerScoreboardUI(*player)) {
        row->Refresh();
        continue;
      }
      // "Team" exactly "Delta" goes left; any other team right.
      const Team team =
          GetTeam(player).value_or("") == TeamName(Team::Delta) ? Team::Delta : Team::Recon;
      // A player's row gets a null bot record; bot rows get a null player and their record
      // instead.
      if (Row row = MakeRow(PanelFor(team))) row->Init(player, Ref<Scoreboard>(this), nullptr);
    }
  }
  // Runs before the sort, so bot rows made here are ranked in the same pass.
  UpdateBotScoreboard();
  spectators_ = spectators;
  if (SpectatorsCountText) {
    // Without localization the pattern is just the placeholder, so three spectators show as "3".
    const ks_Localization* texts = ks_Localization::Instance();
    SpectatorsCountText->text =
        FormatText(texts ? texts->GetTextPlural(TextId::Spectators) : "{0}", spectators);
  }
  SortScoreboard();
}

void Scoreboard::UpdateBotScoreboard() {
  const auto* bots = world().findInterface<IBotStatistics>();
  // Returning here leaves botsScoreInstance as it was, so rows are still created on the first pass
  // that finds records.
  if (bots == nullptr || !bots->isBotsActive() || bots->BotsStatistics().empty()) return;
  for (const BotsStats& record : bots->BotsStatistics()) {
    // Rows are created only while the flag is unset. After that a record merely updates the row
    // bearing its name, so a row taken off by RemoveUIBot is not made again by the next refresh.
    if (!botsScoreInstance) {
      if (Row row = MakeRow(PanelFor(record.Team)))
        row->Init(nullptr, Ref<Scoreboard>(this), &record);
    } else if (Row row = GetBotScoreboardUI(record)) {
      // The record has to be replaced before InitBot, so that the row is set up from the new
      // figures.
      row->Bot = record;
      row->InitBot();
    }
  }
  // Set after the loop: inside it, the second record of the first pass would already be sent to
  // the lookup and get no row.
  botsScoreInstance = true;
}

bool Scoreboard::ExistPlayerOnList(const net::Player& player) const {
  return static_cast<bool>(GetPlayerScoreboardUI(player));
}

// Matches on the object name that RowName yields for the player. Bot rows are skipped, so a bot
// with an equal name is not taken for the player.
Row Scoreboard::GetPlayerScoreboardUI(const net::Player& player) const {
  const std::string key = ks_PlayerScoreboardUI::RowName(player);
  for (const Row& row : cachePlayerScoreboard)
    if (row && !row->isBot() && row->name() == key) return row;
  return {};
}

Row Scoreboard::GetBotScoreboardUI(const BotsStats& bot) const {
  for (const Row& row : cachePlayerScoreboard)
    if (row && row->name() == bot.Name) return row;
  return {};
}

// Only takes the row off the list, comparing by identity; destroying the object is left to the
// caller. A row not on the list is ignored.
void Scoreboard::RemoveUIPlayer(const ks_PlayerScoreboardUI& row) {
  auto it = std::find_if(cachePlayerScoreboard.begin(), cachePlayerScoreboard.end(),
                         [&](const Row& entry) { return entry.get() == &row; });
  if (it != cachePlayerScoreboard.end()) cachePlayerScoreboard.erase(it);
}

void Scoreboard::RemoveUIBot(const std::string& name) {
  auto it = std::find_if(cachePlayerScoreboard.begin(), cachePlayerScoreboard.end(),
                         [&](const Row& row) { return row && row->name() == name; });
  if (it == cachePlayerScoreboard.end()) return;
  // The reference is taken out first, because erasing invalidates the iterator and the row is
  // still needed for Destroy.
  Row row = *it;
  cachePlayerScoreboard.erase(it);
  row->Destroy();
}

void Scoreboard::OnPlayerLeftRoom(const net::Player& player) {
  if (Row row = GetPlayerScoreboardUI(player)) {
    // Off the list first, so no later lookup or sort meets a row that is being destroyed.
    RemoveUIPlayer(*row);
    row->Destroy();
  }
}

// ---------------------------------------------------------------- sort

void Scoreboard::OrderRows(std::vector<Row>& rows) {
  // Scores are read once, before sorting: a comparison that read live
  // properties could see two answers for one row and break the ordering.
  // Ties fall to creation order, so the later row stands higher.
  struct Key {
    int score;
    // Index in cachePlayerScoreboard, lower for older rows.
    std::size_t created;
    Row row;
  };
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (const Row& row : rows) {
    auto created = std::find(cachePlayerScoreboard.begin(), cachePlayerScoreboard.end(), row);
    keys.push_back(
        {row->GetScore(), static_cast<std::size_t>(created - cachePlayerScoreboard.begin()), row});
  }
  // Ascending by score, then by age. Each listed row has its own index, so no two keys are equal
  // and the result does not hinge on std::sort being unstable.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return std::tie(a.score, a.created) < std::tie(b.score, b.created);
  });
  const std::size_t count = keys.size();
  for (std::size_t i = 0; i < count; ++i) {
    rows[i] = keys[i].row;
    // The order is reversed for display. Scores 5, 9, 5 created as 0, 1, 2 sort to rows 0, 2, 1
    // and get sibling indices 2, 1, 0: the 9 on top, then row 2, then row 0. The list itself stays
    // lowest first.
    keys[i].row->transform().setSiblingIndex(count - 1 - i);
  }
}

void Scoreboard::SortScoreboard() {
  // A row destroyed outside the scoreboard leaves the list here.
  std::erase_if(cachePlayerScoreboard,
                [](const Row& row) { return !row || row->gameObject().isDestroying(); });
  cachePlayerScoreboardSorted.clear();
  cachePlayerScoreboardSorted2.clear();
  if (isOneTeamMode()) {
    // Sorted as a copy, since OrderRows looks up creation order in the original list while it
    // rewrites its argument.
    cachePlayerScoreboardSorted = cachePlayerScoreboard;
  } else {
    // The erase above has removed empty references, so rows can be used without a check from here
    // on.
    for (const Row& row : cachePlayerScoreboard) {
      if (row->GetTeam() == Team::Delta) cachePlayerScoreboardSorted.push_back(row);
      if (row->GetTeam() == Team::Recon) cachePlayerScoreboardSorted2.push_back(row);
    }
  }
  OrderRows(cachePlayerScoreboardSorted);
  OrderRows(cachePlayerScoreboardSorted2);
}

// Reads the panel's children instead of the list, so the result is in display order from the top.
std::vector<Row> Scoreboard::RowsOf(const ui::RectTransform& panel) const {
  std::vector<Row> rows;
  const engine::Transform& parent = panel.transform();
  for (std::size_t i = 0; i < parent.childCount(); ++i) {
    GameObject& child = parent.child(i).gameObject();
    if (!child.activeSelf() || child.isDestroying()) continue;
    if (Row row = child.getComponent<ks_PlayerScoreboardUI>()) rows.push_back(row);
  }
  return rows;
}

// ---------------------------------------------------------------- building

namespace {

// Takes the column's left edge and converts it to a centre: x 50 with width 280 gives 190, so the
// column spans 50 to 330.
Ref<ui::Text> AddColumn(GameObject& row, const char* name, float x, float width) {
  Ref<ui::Text> text =
      ui::createRect(row, name, {0.0f, 0.5f}, {x + width * 0.5f, 0.0f}, {width, 24.0f})
          ->gameObject()
          .addComponent<ui::Text>();
  // Clicks pass through the text to the row's own button.
  text->raycastTarget = false;
  return text;
}

Ref<ui::RectTransform> AddPanel(GameObject& parent, const char* name, engine::Vector2 anchor,
                                engine::Vector2 offset, engine::Vector2 size) {
  return ui::createRect(parent, name, anchor, offset, size);
}

}  // namespace

Ref<Scoreboard> BuildScoreboard(GameObject& parent) {
  Ref<ui::RectTransform> root = ui::createRect(parent, "Scoreboard");
  root->stretch();
  GameObject& rootObject = root->gameObject();
  Ref<ui::RectTransform> two = ui::createRect(rootObject, "TwoTeams");
  two->stretch();
  Ref<ui::RectTransform> team1 =
      AddPanel(two->gameObject(), "Team1Panel", {0.5f, 0.5f}, {-310.0f, 0.0f}, {600.0f, 480.0f});
  // Centres at -310 and 310 with a width of 600 leave a gap of 20 units between the two panels.
  Ref<ui::RectTransform> team2 =
      AddPanel(two->gameObject(), "Team2Panel", {0.5f, 0.5f}, {310.0f, 0.0f}, {600.0f, 480.0f});
  Ref<ui::RectTransform> ffa = ui::createRect(rootObject, "FreeForAll");
  ffa->stretch();
  Ref<ui::RectTransform> ffaPanel =
      AddPanel(ffa->gameObject(), "TeamFFAPanel", {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 480.0f});
  Ref<ui::Text> spectators =
      ui::createRect(rootObject, "Spectators", {0.5f, 0.0f}, {0.0f, 60.0f}, {400.0f, 24.0f})
          ->gameObject()
          .addComponent<ui::Text>();
  spectators->raycastTarget = false;
  Ref<Scoreboard> board = AttachScoreboard(rootObject, team1, team2, ffaPanel, spectators);
  // Each root holds one complete layout, so a whole layout can be shown or hidden through a single
  // object.
  board->TDMScoreboardsRoot = two->gameObject().ref();
  board->FFAScoreboardRoot = ffa->gameObject().ref();
  return board;
}

Ref<Scoreboard> AttachScoreboard(GameObject& host, Ref<ui::RectTransform> team1,
                                 Ref<ui::RectTransform> team2, Ref<ui::RectTransform> ffa,
                                 Ref<ui::Text> spectators) {
  Ref<Scoreboard> board = host.addComponent<Scoreboard>();
  board->Team1Panel = std::move(team1);
  board->Team2Panel = std::move(team2);
  board->TeamFFAPanel = std::move(ffa);
  board->SpectatorsCountText = std::move(spectators);

  // The row original lives under an inactive holder, so it never wakes or shows.
  Ref<GameObject> originals = ui::createRect(host, "ScoreboardTemplates")->gameObject().ref();
  originals->setActive(false);
  Ref<ui::RectTransform> rowRect = ui::createRect(*originals, "PlayerScoreboardRow", {0.5f, 0.5f},
                                                  {0.0f, 0.0f}, {600.0f, board->RowHeight});
  GameObject& rowObject = rowRect->gameObject();
  // Gives the row's button a surface to be clicked on, since the column texts and the level icon
  // let raycasts through.
  Ref<ui::Image> background = rowObject.addComponent<ui::Image>();
  background->setColor({0.1f, 0.1f, 0.1f, 1.0f});
  rowObject.addComponent<ui::Button>();
  Ref<ks_PlayerScoreboardUI> row = rowObject.addComponent<ks_PlayerScoreboardUI>();
  row->BackgroundImage = background;
  row->NameText = AddColumn(rowObject, "Name", 50.0f, 280.0f);
  row->KillsText = AddColumn(rowObject, "Kills", 340.0f, 70.0f);
  row->DeathsText = AddColumn(rowObject, "Deaths", 410.0f, 70.0f);
  row->ScoreText = AddColumn(rowObject, "Score", 480.0f, 70.0f);
  // Anchored to the right edge, so it follows the width that StackRows gives the row, 700 units in
  // the free-for-all panel built above, while the columns stay fixed from the left.
  Ref<ui::RectTransform> kick =
      ui::createRect(rowObject, "Kick", {1.0f, 0.5f}, {-20.0f, 0.0f}, {30.0f, 24.0f});
  kick->gameObject().addComponent<ui::Image>()->sprite = "KickIcon";
  kick->gameObject().addComponent<ui::Button>();
  row->KickButton = kick->gameObject().ref();
  Ref<ui::RectTransform> level =
      ui::createRect(rowObject, "Level", {0.0f, 0.5f}, {20.0f, 0.0f}, {24.0f, 24.0f});
  level->gameObject().addComponent<ui::Image>()->raycastTarget = false;
  row->LevelIcon = level->gameObject().ref();
  // The original is inactive in its own right, so MakeRow must activate each copy.
  rowObject.setActive(false);
  board->PlayerScoreboardPrefab = rowObject.ref();
  return board;
}

}  // namespace zorn::game
