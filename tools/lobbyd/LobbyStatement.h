// The lobby service's statements on its store's database, for the pages
// that keep tables of their own (clans, game reports).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

// One prepared statement, finalised at the end of its scope.
class CLobbyStatement {
 public:
  CLobbyStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr) != SQLITE_OK) m_pStmt = nullptr;
  }
  ~CLobbyStatement() { sqlite3_finalize(m_pStmt); }
  CLobbyStatement(const CLobbyStatement&) = delete;
  CLobbyStatement& operator=(const CLobbyStatement&) = delete;
  bool Ok() const { return m_pStmt != nullptr; }
  CLobbyStatement& Int(int i, std::int64_t value) {
    sqlite3_bind_int64(m_pStmt, i, value);
    return *this;
  }
  CLobbyStatement& Text(int i, const std::string& text) {
    sqlite3_bind_text(m_pStmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return m_pStmt != nullptr ? sqlite3_step(m_pStmt) : SQLITE_ERROR; }
  // Runs a statement that gives no rows.
  bool Done() { return Step() == SQLITE_DONE; }
  std::int64_t ColumnInt(int i) { return sqlite3_column_int64(m_pStmt, i); }
  std::string ColumnText(int i) {
    const unsigned char* text = sqlite3_column_text(m_pStmt, i);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_pStmt, i)) : "";
  }

 private:
  sqlite3_stmt* m_pStmt = nullptr;
};

// Runs statements that give no rows (no values bound).
inline bool LobbyExec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
