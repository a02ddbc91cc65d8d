// Test helpers for the sandbox and the analytics code: reading the sandbox record back, and an asset
// overlay that serves chosen files from memory over the real assets folder.
#pragma once
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"
#include "sandbox/record/Record.h"

namespace sandbox_testing {

// Memory files first, then the assets on disk.
class OverlayFileSystem : public engine::FileSystem {
 public:
  OverlayFileSystem() : _disk(engine::Resources::Root()) {}
  void Add(const std::string& path, std::string bytes) { _memory.Add(path, std::move(bytes)); }
  void Hide(const std::string& path) { _hidden.push_back(path); }
  std::optional<std::string> Read(const std::string& p) override {
    if (IsHidden(p)) return std::nullopt;
    if (auto m = _memory.Read(p)) return m;
    return _disk.Read(p);
  }
  bool Exists(const std::string& p) override {
    return !IsHidden(p) && (_memory.Exists(p) || _disk.Exists(p));
  }

 private:
  bool IsHidden(const std::string& p) const {
    for (auto& h : _hidden)
      if (h == p) return true;
    return false;
  }
  engine::MemoryFileSystem _memory;
  engine::DiskFileSystem _disk;
  std::vector<std::string> _hidden;
};

// Installs an overlay for the lifetime of the object.
struct AssetOverlay {
  std::shared_ptr<OverlayFileSystem> fs = std::make_shared<OverlayFileSystem>();
  AssetOverlay() { engine::Resources::SetFileSystem(fs); }
  ~AssetOverlay() { engine::Resources::SetFileSystem(nullptr); }
  AssetOverlay(const AssetOverlay&) = delete;
  AssetOverlay& operator=(const AssetOverlay&) = delete;
};

// Rows of one query of the record (every column as text), after a flush.
inline std::vector<std::vector<std::string>> Query(const std::string& sql) {
  sandbox::Record::Flush();
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(sandbox::Record::FilePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        row.push_back(t ? t : "");
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// The recorded events as "name params [note]" lines, in order.
inline std::vector<std::string> EventLines(const std::string& where = "1=1") {
  std::vector<std::string> out;
  for (auto& r : Query("SELECT name, params, note FROM events WHERE " + where + " ORDER BY seq"))
    out.push_back(r[0] + " " + r[1] + (r[2].empty() ? "" : " [" + r[2] + "]"));
  return out;
}

}  // namespace sandbox_testing
