// Helpers of the reliability tests: run the real game binary as a child under a fault (a file-size limit,
// an unprivileged user, a stop at the Nth store write), and read its stores back afterwards.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace reliability {

namespace fs = std::filesystem;

inline const fs::path kScenarios = fs::path(FACEDROP_TESTS_DIR) / "scenarios";
inline const fs::path kHere = fs::path(FACEDROP_TESTS_DIR) / "reliability";

constexpr uid_t kNobody = 65534;

struct Launch {
  std::vector<std::string> args;                         // after the binary's name
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) the environment
  std::optional<rlim_t> fileSizeLimit;                   // RLIMIT_FSIZE, with SIGXFSZ ignored unless told
  bool ignoreFileSizeSignal = true;                      // false: the signal's default, as a shell leaves it
  std::optional<rlim_t> openFilesLimit;                  // RLIMIT_NOFILE
  std::optional<mode_t> umask;                           // the child's file mode mask
  bool asNobody = false;                                 // drop to uid/gid 65534 first (needs root)
  fs::path output;                                       // stdout and stderr go here
};

// Starts the game binary; everything the child needs is prepared before fork (the parent has threads).
// Its output goes to `outFd` when given (a pipe is not bound by a file-size limit), else to l.output.
inline pid_t Start(const Launch& l, int outFd = -1) {
  std::vector<std::string> argStore{FACEDROP_BINARY};
  argStore.insert(argStore.end(), l.args.begin(), l.args.end());
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [k, v] : l.env) replaced |= entry.rfind(k + "=", 0) == 0;
    if (!replaced) envStore.push_back(entry);
  }
  for (const auto& [k, v] : l.env) envStore.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int out =
      outFd >= 0 ? outFd : ::open(l.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return -1;

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(out, 2);
    if (l.fileSizeLimit) {
      // A write past the limit then fails with EFBIG, as on a full disk, instead of killing the process.
      signal(SIGXFSZ, l.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
      // The hard limit stays, so that a test can give the space back (prlimit) while the game runs.
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = *l.fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(120);
    }
    if (l.openFilesLimit) {
      const rlimit limit{*l.openFilesLimit, *l.openFilesLimit};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(123);
    }
    if (l.umask) ::umask(*l.umask);
    if (l.asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(121);
    execve(argv[0], argv.data(), envp.data());
    _exit(122);
  }
  if (outFd < 0) ::close(out);
  return pid;
}

// Waits for the child to end; its exit status, or 128 + the signal that ended it.
inline int Finish(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the binary to its end; its output, read through a pipe, is then written to l.output.
inline int RunToEnd(const Launch& l) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = Start(l, fds[1]);
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n > 0)
      text.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR)
      break;
  }
  ::close(fds[0]);
  std::ofstream(l.output, std::ios::binary) << text;
  return pid < 0 ? -1 : Finish(pid);
}

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of `text` that contain `needle`.
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find(needle) != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "facedrop-reliability-XXXXXX").string();
    if (mkdtemp(pattern.data())) _path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return _path; }

 private:
  fs::path _path;
};

// Every row of the prefs table as key -> "kind:value", read without writing; nullopt when it cannot be read
// now (no file yet, or a lock held by a writer that is stopped).
inline std::optional<std::map<std::string, std::string>> PeekPrefs(const fs::path& file) {
  if (!fs::exists(file)) return std::map<std::string, std::string>{};
  sqlite3* db = nullptr;
  std::optional<std::map<std::string, std::string>> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
    if (rc == SQLITE_ERROR && std::string(sqlite3_errmsg(db)).find("no such table") != std::string::npos) {
      rows.emplace();  // created, schema not yet committed
    } else if (rc == SQLITE_OK) {
      std::map<std::string, std::string> read;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        read[k ? k : ""] = std::string(kind ? kind : "") + ":" + (v ? v : "");
      }
      if (rc == SQLITE_DONE) rows = std::move(read);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(db);
  return rows;
}

// "ok" when the SQLite file passes its integrity check, else what the check (or the open) said.
inline std::string IntegrityOf(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    result = sqlite3_errmsg(db);
  } else {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      result = t ? t : "";
    } else {
      result = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(db);
  return result;
}

}  // namespace reliability
