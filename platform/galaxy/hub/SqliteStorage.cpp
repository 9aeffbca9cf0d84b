/*
 * Stores users, friendships, achievements and scores in one SQLite connection behind the
 * HubStorage interface. openSqliteStorage opens the file, applies the schema and hands the
 * connection to SqliteStorage, which closes it on destruction. The public methods take the mutex
 * for their whole run, build a short-lived Statement for each query and copy the results out.
 * Writes of more than one step run between BEGIN IMMEDIATE and finish(), so they land together or
 * not at all. Ranks are not stored but computed from score and seq when asked for.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/galaxy/hub/HubStorage.h"

namespace hubwire {

namespace {

// One prepared statement, reset after each use. Values are always bound,
// never pasted into the SQL text.
class Statement {
 public:
  // When the SQL does not compile, stmt_ stays null. Binding to a null statement only returns an
  // error code, and row() and run() check valid() first, so a failed prepare surfaces as a false
  // result there.
  Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  bool valid() const { return stmt_ != nullptr; }
  Statement &bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // Ids from 2^63 up become negative in SQLite's signed column and turn back into the same id when
  // cast on reading.
  Statement &bind(int i, uint64_t v) { return bind(i, static_cast<int64_t>(v)); }
  Statement &bind(int i, const std::string &s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound string need not outlive this
    // call. Parameters count from 1, while result columns count from 0.
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement &bind(int i, const Digest &d) {
    sqlite3_bind_blob(stmt_, i, d.data(), static_cast<int>(d.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // False means either no further row or an error; the two look alike to the caller.
  bool row() { return valid() && sqlite3_step(stmt_) == SQLITE_ROW; }
  bool run() {
    if (!valid()) return false;
    const int rc = sqlite3_step(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string text(int col) {
    const auto *t = sqlite3_column_text(stmt_, col);
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. Using the count keeps embedded NULs, and an SQL NULL becomes an empty string.
    return t ? std::string(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }
  Digest digest(int col) {
    Digest d{};
    // A blob of another length is not copied, which keeps memcpy within both buffers; the digest
    // then stays all zeros.
    if (sqlite3_column_bytes(stmt_, col) == static_cast<int>(d.size()))
      std::memcpy(d.data(), sqlite3_column_blob(stmt_, col), d.size());
    return d;
  }

 private:
  sqlite3_stmt *stmt_ = nullptr;
};

// Write-ahead log with synchronous=NORMAL: a commit is in the log before the
// call returns, so a hub killed at any moment keeps every acknowledged write;
// the log is synced at checkpoints, not at each commit, which keeps the relay
// (the same thread) free of a disk flush per score.
constexpr const char *kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, name TEXT NOT NULL, token_hash BLOB NOT NULL,"
    " accepts_invites INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS friends(a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY(a, b));"
    "CREATE TABLE IF NOT EXISTS achievements(user INTEGER NOT NULL, name TEXT NOT NULL, PRIMARY KEY(user, name));"
    "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, user INTEGER NOT NULL, score INTEGER NOT NULL,"
    " seq INTEGER NOT NULL, PRIMARY KEY(board, user));"
    "CREATE INDEX IF NOT EXISTS scores_rank ON scores(board, score DESC, seq);";

class SqliteStorage final : public HubStorage {
 public:
  explicit SqliteStorage(sqlite3 *db) : db_(db) {}
  // sqlite3_close refuses while statements are open. The methods keep theirs local, so they are
  // finalized by the time this runs.
  ~SqliteStorage() override { sqlite3_close(db_); }

  // Replaces the name, digest and invite flag of an existing id together. A caller that means to
  // change one of them must read the user first and pass the other values back.
  bool putUser(const StoredUser &u) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Statement(db_,
                     "INSERT INTO users(id, name, token_hash, accepts_invites) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(id) DO UPDATE SET name = ?2, token_hash = ?3, accepts_invites = ?4")
        .bind(1, u.id)
        .bind(2, u.name)
        .bind(3, u.tokenHash)
        .bind(4, int64_t{u.acceptsInvites})
        .run();
  }

  std::optional<StoredUser> user(uint64_t id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT name, token_hash, accepts_invites FROM users WHERE id = ?1");
    s.bind(1, id);
    if (!s.row()) return std::nullopt;
    StoredUser u;
    u.id = id;
    u.name = s.text(0);
    u.tokenHash = s.digest(1);
    u.acceptsInvites = s.integer(2) != 0;
    return u;
  }

  bool addFriends(uint64_t a, uint64_t b) override {
    if (a == b) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok = true;
    // A friendship is two rows, one in each direction, so friends() can look at column a alone.
    // Adding 3 and 7 writes (3, 7) and (7, 3). OR IGNORE lets a repeated call succeed without
    // duplicates.
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
      ok = ok && Statement(db_, "INSERT OR IGNORE INTO friends(a, b) VALUES(?1, ?2)").bind(1, x).bind(2, y).run();
    return finish(ok);
  }

  std::vector<uint64_t> friends(uint64_t id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The limit equals kMaxFriends in Wire.h; the two should change together.
    Statement s(db_, "SELECT b FROM friends WHERE a = ?1 ORDER BY b LIMIT 200");
    s.bind(1, id);
    std::vector<uint64_t> out;
    while (s.row()) out.push_back(static_cast<uint64_t>(s.integer(0)));
    return out;
  }

  bool setAcceptsInvites(uint64_t id, bool accepts) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // An UPDATE that matches no row still succeeds, so the change count is what reveals an unknown
    // user. SQLite counts matched rows, so setting the value a user already has also returns true.
    return Statement(db_, "UPDATE users SET accepts_invites = ?2 WHERE id = ?1")
               .bind(1, id)
               .bind(2, int64_t{accepts})
               .run() &&
           sqlite3_changes(db_) == 1;
  }

  std::vector<std::string> achievements(uint64_t user) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT name FROM achievements WHERE user = ?1 ORDER BY name");
    s.bind(1, user);
    std::vector<std::string> out;
    while (s.row()) out.push_back(s.text(0));
    return out;
  }

  bool unlock(uint64_t user, const std::vector<std::string> &names, std::vector<std::string> *newly) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newly) newly->clear();
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok = true;
    // Names gather here first, so the caller's list is filled only after the commit and stays
    // empty on failure.
    std::vector<std::string> added;
    for (const std::string &n : names) {
      ok = ok && Statement(db_, "INSERT OR IGNORE INTO achievements(user, name) VALUES(?1, ?2)")
                     .bind(1, user)
                     .bind(2, n)
                     .run();
      // An ignored insert changes 0 rows, so names unlocked earlier are left out. A name given
      // twice in one call is reported once, since its second insert is ignored.
      if (ok && sqlite3_changes(db_) == 1) added.push_back(n);
    }
    if (!finish(ok)) return false;
    if (newly) *newly = std::move(added);
    return true;
  }

  // Keeps one score per user and board. Without force only a strictly higher score replaces the
  // old one: after 500, a 500 or 400 changes nothing and both ranks come out equal, while 600 is
  // stored. On failure *out is left untouched.
  bool submitScore(const std::string &board, uint64_t user, int32_t score, bool force, ScoreChange *out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ScoreChange change;
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool had = false;
    int64_t oldScore = 0;
    {
      Statement s(db_, "SELECT score FROM scores WHERE board = ?1 AND user = ?2");
      s.bind(1, board).bind(2, user);
      if (s.row()) {
        had = true;
        oldScore = s.integer(0);
      }
    }
    // The old rank has to be read before the upsert, which overwrites the row it is computed from.
    if (had) change.oldRank = rankLocked(board, user);
    bool ok = true;
    if (!had || force || score > oldScore) {
      int64_t seq = 1;
      {
        // seq orders writes across all boards and breaks ties: the lower one ranks higher. An
        // empty table gives 0 + 1 = 1. Computing it inside the write transaction keeps two writers
        // from drawing the same number. A forced rewrite takes a new seq too, so it falls behind
        // equal scores already there.
        Statement s(db_, "SELECT COALESCE(MAX(seq), 0) + 1 FROM scores");
        if (s.row()) seq = s.integer(0);
      }
      ok = Statement(db_,
                     "INSERT INTO scores(board, user, score, seq) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(board, user) DO UPDATE SET score = ?3, seq = ?4")
               .bind(1, board)
               .bind(2, user)
               .bind(3, int64_t{score})
               .bind(4, seq)
               .run();
      change.stored = ok;
    }
    change.newRank = ok ? rankLocked(board, user) : 0;
    if (!finish(ok)) return false;
    if (out) *out = change;
    return true;
  }

  uint32_t boardSize(const std::string &board) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM scores WHERE board = ?1");
    s.bind(1, board);
    return s.row() ? static_cast<uint32_t>(s.integer(0)) : 0;
  }

  // first is a zero-based offset, while ranks start at 1: first 10 and count 5 give ranks 11 to 15
  // if the board is that long. The ordering must match the comparison in rankLocked, or the two
  // would report different ranks for one user. The left join keeps scores whose user has no row,
  // with an empty name.
  std::vector<BoardEntry> range(const std::string &board, uint32_t first, uint32_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_,
                "SELECT s.score, s.user, COALESCE(u.name, '') FROM scores s LEFT JOIN users u ON u.id = s.user"
                " WHERE s.board = ?1 ORDER BY s.score DESC, s.seq ASC LIMIT ?2 OFFSET ?3");
    s.bind(1, board).bind(2, int64_t{count}).bind(3, int64_t{first});
    std::vector<BoardEntry> out;
    uint32_t rank = first + 1;
    while (s.row()) out.push_back({rank++, static_cast<int32_t>(s.integer(0)), static_cast<uint64_t>(s.integer(1)), s.text(2)});
    return out;
  }

  uint32_t rankOf(const std::string &board, uint64_t user) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return rankLocked(board, user);
  }

  // Users without a score on the board are dropped, and a repeated id yields one entry. The result
  // is in rank order, not in the order asked for.
  std::vector<BoardEntry> forUsers(const std::string &board, const std::vector<uint64_t> &users) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<BoardEntry> out;
    for (uint64_t u : users) {
      const uint32_t rank = rankLocked(board, u);
      if (rank == 0) continue;
      if (std::any_of(out.begin(), out.end(), [u](const BoardEntry &e) { return e.user == u; })) continue;
      Statement s(db_,
                  "SELECT s.score, COALESCE(n.name, '') FROM scores s LEFT JOIN users n ON n.id = s.user"
                  " WHERE s.board = ?1 AND s.user = ?2");
      s.bind(1, board).bind(2, u);
      if (s.row()) out.push_back({rank, static_cast<int32_t>(s.integer(0)), u, s.text(1)});
    }
    std::sort(out.begin(), out.end(), [](const BoardEntry &a, const BoardEntry &b) { return a.rank < b.rank; });
    return out;
  }

 private:
  // Counts the rows that beat this one and adds 1; with no row for the user the result is 0.
  // Scores of 900 (seq 4), 700 (seq 2) and 700 (seq 5) rank 1, 2 and 3. The caller must hold
  // mutex_; it is not recursive, so methods already holding it call this and not rankOf().
  uint32_t rankLocked(const std::string &board, uint64_t user) {
    Statement s(db_,
                "SELECT 1 + (SELECT COUNT(*) FROM scores o WHERE o.board = m.board AND"
                " (o.score > m.score OR (o.score = m.score AND o.seq < m.seq)))"
                " FROM scores m WHERE m.board = ?1 AND m.user = ?2");
    s.bind(1, board).bind(2, user);
    return s.row() ? static_cast<uint32_t>(s.integer(0)) : 0;
  }

  bool exec(const char *sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail; the
  // rollback ends it.
  bool finish(bool ok) {
    if (ok && exec("COMMIT")) return true;
    exec("ROLLBACK");
    return false;
  }

  // Transactions and sqlite3_changes() belong to the connection, not to a thread. The lock
  // therefore has to span a whole method, which SQLite's own per-call locking does not do.
  std::mutex mutex_;
  sqlite3 *db_;
};

}  // namespace

std::unique_ptr<HubStorage> openSqliteStorage(const std::string &path, std::string *error) {
  sqlite3 *db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  // The schema uses IF NOT EXISTS throughout, so it runs on new and existing databases alike.
  if (rc != SQLITE_OK || sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed. The
    // message is copied first because closing frees it.
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  // Lets a statement wait up to 2000 ms for a lock held by another connection, such as an admin
  // command run beside a serving hub.
  sqlite3_busy_timeout(db, 2000);
  return std::make_unique<SqliteStorage>(db);
}

}  // namespace hubwire
