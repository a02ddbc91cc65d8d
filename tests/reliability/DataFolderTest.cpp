// The data folder: created owner-only (0700) whoever creates it first, and a folder the game cannot write
// still lets it start and play, with the progress it holds shown and one warning from the settings store.
// Tests run as root in CI, which file modes alone do not stop: the game then runs as the unprivileged
// user "nobody" (65534).
#include <gtest/gtest.h>

#include "engine/core/Statics.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "tests/reliability/ReliabilityTesting.h"

using namespace reliability;

namespace {
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

Launch Session(const fs::path& dir, const fs::path& script, const fs::path& output) {
  Launch l;
  l.args = {"--headless", "--data-dir", dir.string(), "--script", script.string()};
  l.output = output;
  return l;
}
}  // namespace

TEST(DataFolder, IsCreatedOwnerOnlyWithItsMissingParentsByTheStoreAndByTheGame) {
  TempDir root;
  const mode_t oldMask = ::umask(022);  // the usual mask, which would leave 0755 folders
  engine::Statics::ResetAll();
  engine::DataFolder::Set(root.path() / "xdg" / "facedrop");
  engine::Prefs::SetInt("ACCEPT_POLICY", 1);
  EXPECT_EQ(ModeOf(root.path() / "xdg" / "facedrop"), 0700u);
  EXPECT_EQ(ModeOf(root.path() / "xdg"), 0700u) << "a missing parent is created owner-only too";
  engine::Statics::ResetAll();

  // The real game: whichever of its stores opens first creates the folder.
  const fs::path dir = root.path() / "game" / "facedrop";
  ASSERT_EQ(RunToEnd(Session(dir, kHere / "start.script", root.path() / "out")), 0)
      << ReadText(root.path() / "out");
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ModeOf(dir.parent_path()), 0700u);
  ::umask(oldMask);

  // An existing folder keeps the mode its owner gave it.
  fs::create_directories(root.path() / "mine");
  fs::permissions(root.path() / "mine", fs::perms(0750));
  engine::DataFolder::Set(root.path() / "mine");
  EXPECT_TRUE(engine::DataFolder::Ensure());
  EXPECT_EQ(ModeOf(root.path() / "mine"), 0750u);
  engine::Statics::ResetAll();
}

TEST(DataFolder, ReadOnlyFolderTheGameStartsShowsItsProgressPlaysAndWarnsOnce) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  ASSERT_EQ(RunToEnd(Session(dir, kScenarios / "first_session.script", root.path() / "first.out")), 0)
      << ReadText(root.path() / "first.out");
  const auto saved = PeekPrefs(dir / "prefs.sqlite3");
  ASSERT_TRUE(saved && saved->count("UserData"));

  // Readable by everyone, writable by no one; root ignores the modes, so the game runs as nobody then.
  const bool asRoot = ::geteuid() == 0;
  fs::permissions(root.path(), fs::perms(0755));
  for (const auto& e : fs::directory_iterator(dir)) fs::permissions(e.path(), fs::perms(0644));
  fs::permissions(dir, fs::perms(0555));
  Launch l = Session(dir, kHere / "third_face.script", root.path() / "readonly.out");
  l.asNobody = asRoot;
  const int status = RunToEnd(l);
  const std::string out = ReadText(l.output);
  fs::permissions(dir, fs::perms(0700));
  ASSERT_EQ(status, 0) << "starts, shows the won faces, plays and wins the third\n" << out;

  const auto warnings = LinesWith(out, "Prefs: data folder");
  ASSERT_EQ(warnings.size(), 1u) << out;
  EXPECT_NE(warnings[0].find("not writable"), std::string::npos) << warnings[0];
  EXPECT_TRUE(LinesWith(out, "Prefs: could not write").empty()) << "no write is even tried\n" << out;
  EXPECT_EQ(PeekPrefs(dir / "prefs.sqlite3"), saved) << "the store is as the last writable session left it";
}
