/*
 * Tests loading of assets by logical path, without extension, through Resources and the Templates
 * built on such assets. Most tests fill an in-memory file system, load through the cache and then
 * check the returned object and the captured log, since failures show as null plus a log line and
 * not as exceptions. The file system, cache and root are static state shared by all tests, so the
 * fixture resets them before and after each one. Registered loaders and templates outlive such a
 * reset.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"

using engine::LogEntry;
using engine::LogLevel;
using engine::MemoryFileSystem;
using engine::Resources;
using engine::TextAsset;
using Json = nlohmann::ordered_json;

namespace {

// Collects log entries for the tests to inspect. The lock is needed because loads, and so log
// calls, may come from several threads.
struct LogCapture {
  std::mutex mutex;
  std::vector<LogEntry> entries;
  // Declared last on purpose: the mutex and the list exist before the first entry can arrive, and
  // the subscription is the first member destroyed. The observer holds this, so the object must
  // stay where it was built.
  engine::ScopedSubscription sub = engine::Log::AddObserver([this](const LogEntry& e) {
    std::lock_guard lock(mutex);
    entries.push_back(e);
  });
  // Matches the level exactly, so errors are not among the warnings. Returns copies, which stay
  // valid while more entries arrive.
  std::vector<std::string> At(LogLevel level) {
    std::lock_guard lock(mutex);
    std::vector<std::string> lines;
    for (auto& e : entries)
      if (e.level == level) lines.push_back(e.message);
    return lines;
  }
};

// Records every path the resources ask for, to prove refused paths never reach the file system.
class SpyFileSystem : public MemoryFileSystem {
 public:
  // The path is noted before the lookup, so a miss is recorded too.
  std::optional<std::string> Read(const std::string& p) override {
    Note(p);
    return MemoryFileSystem::Read(p);
  }
  bool Exists(const std::string& p) override {
    Note(p);
    return MemoryFileSystem::Exists(p);
  }
  std::vector<std::string> Asked() {
    std::lock_guard lock(_m);
    return _asked;
  }

 private:
  void Note(const std::string& p) {
    std::lock_guard lock(_m);
    _asked.push_back(p);
  }
  std::mutex _m;
  std::vector<std::string> _asked;
};

// Overrides just Read and Exists and leaves listing to the base class, to show what LoadAll does
// with a file system that cannot list.
class NoListFileSystem : public engine::FileSystem {
 public:
  std::optional<std::string> Read(const std::string&) override { return std::nullopt; }
  bool Exists(const std::string&) override { return false; }
};

// A folder on the real disk that lives as long as the object and is removed with all its contents.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "facedrop-res-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer,
    // and creates the folder.
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  void Write(const std::string& rel, const std::string& bytes) const {
    // An ofstream does not create missing folders. The temporary stream below closes at the end of
    // its statement, so the file is complete when Write returns.
    std::filesystem::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << bytes;
  }
};

struct NetworkSettings {
  std::string name;
  int retries = 0;
};

// Members are built before SetUp, so log already listens when the statics are reset and has to
// survive that reset.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsoleEnabled(false);
    engine::Statics::ResetAll();
    // Must follow ResetAll, which also forgets the file system.
    Resources::SetFileSystem(fs);
  }
  void TearDown() override {
    // With no file system set, Resources reads from the disk root again; clearing both keeps one
    // test's assets out of the next.
    Resources::SetFileSystem(nullptr);
    Resources::SetRoot({});
    engine::Statics::ResetAll();
  }
  std::shared_ptr<SpyFileSystem> fs = std::make_shared<SpyFileSystem>();
  LogCapture log;
};

TEST_F(ResourcesTest, ResolvesExtensionsInLoaderOrderAndNamesTextByStem) {
  fs->Add("Config/DefaultConfig.json", "[1]");
  fs->Add("Config/DefaultConfig.txt", "s_1,s_2");
  fs->Add("Config/Only.json", "{\"b\":1,\"a\":2}");

  auto text = Resources::Load<TextAsset>("Config/DefaultConfig");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->name, "DefaultConfig");
  EXPECT_EQ(text->text, "s_1,s_2");  // ".txt" is tried before ".json"

  auto jsonText = Resources::Load<TextAsset>("Config/Only");
  ASSERT_TRUE(jsonText);
  EXPECT_EQ(jsonText->text, "{\"b\":1,\"a\":2}");

  // Json is ordered_json here; the plain nlohmann::json sorts its keys and would give "a" first.
  auto json = Resources::Load<Json>("Config/Only");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->begin().key(), "b");  // member order kept
  EXPECT_TRUE(log.At(LogLevel::Warning).empty());
}

// The cache key is type and path: a text and a Json of the same file are separate objects, each
// returned again on the next load. Unload takes just the path.
TEST_F(ResourcesTest, CachesPerTypeAndPathUntilUnloadOrReset) {
  fs->Add("Data/Thing.json", "{\"v\":1}");
  auto first = Resources::Load<TextAsset>("Data/Thing");
  EXPECT_EQ(Resources::Load<TextAsset>("Data/Thing"), first);
  auto asJson = Resources::Load<Json>("Data/Thing");
  ASSERT_TRUE(asJson);
  EXPECT_EQ(Resources::Load<Json>("Data/Thing"), asJson);

  fs->Add("Data/Thing.json", "{\"v\":2}");
  EXPECT_EQ(Resources::Load<TextAsset>("Data/Thing"), first);  // still the cached object
  Resources::Unload("Data/Thing");
  auto reloaded = Resources::Load<TextAsset>("Data/Thing");
  EXPECT_NE(reloaded, first);
  EXPECT_EQ(reloaded->text, "{\"v\":2}");
  EXPECT_EQ(first->text, "{\"v\":1}");  // holders keep their object

  engine::Statics::ResetAll();
  Resources::SetFileSystem(fs);
  // Pointers are compared, which is reliable because first and reloaded are still held and their
  // addresses cannot be reused.
  EXPECT_NE(Resources::Load<TextAsset>("Data/Thing"), reloaded);
}

// A failed load is cached like a good one: the second call returns null without a second warning,
// and a file added later stays unseen until Unload.
TEST_F(ResourcesTest, MissingResourceYieldsNullWithOneWarningUntilUnload) {
  EXPECT_EQ(Resources::Load<TextAsset>("Sounds/Sfx/Win"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("Sounds/Sfx/Win"), nullptr);
  const auto warnings = log.At(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Sounds/Sfx/Win"), std::string::npos);

  fs->Add("Sounds/Sfx/Win.txt", "x");
  EXPECT_EQ(Resources::Load<TextAsset>("Sounds/Sfx/Win"), nullptr);  // the failure is remembered
  Resources::Unload("Sounds/Sfx/Win");
  EXPECT_NE(Resources::Load<TextAsset>("Sounds/Sfx/Win"), nullptr);

  // A type with no registered loader gives null even though the file now exists, and adds the
  // second warning.
  struct Unregistered {};
  EXPECT_EQ(Resources::Load<Unregistered>("Sounds/Sfx/Win"), nullptr);
  EXPECT_EQ(log.At(LogLevel::Warning).size(), 2u);
}

TEST_F(ResourcesTest, RefusesPathsThatCouldEscapeTheRoot) {
  fs->Add("x.txt", "reachable only by a clean path");
  // Covers parent steps, absolute paths, backslashes, empty parts, "." and control characters. The
  // explicit length 6 keeps the zero byte (x, zero, then the four of ".txt"), at which a plain C
  // string would end.
  const std::vector<std::string> hostile = {"../x",
                                            "/etc/passwd",
                                            "a\\b",
                                            "Sprites/../../x",
                                            "..",
                                            "",
                                            std::string("x\0.txt", 6),
                                            "x\n[E] forged line",
                                            "a//x",
                                            "./x",
                                            "Sprites/"};
  for (const auto& path : hostile) {
    SCOPED_TRACE(path);
    const size_t errorsBefore = log.At(LogLevel::Error).size();
    EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr);
    EXPECT_FALSE(Resources::Exists<TextAsset>(path));
    // Load and Exists together add exactly one error, so the same refused path is not reported
    // twice.
    EXPECT_EQ(log.At(LogLevel::Error).size(), errorsBefore + 1);
  }
  // Has to come before the good load below, which does ask the file system.
  EXPECT_TRUE(fs->Asked().empty());
  // A line break inside a path must not start a new line in the log.
  for (const auto& line : log.At(LogLevel::Error)) EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_TRUE(Resources::Load<TextAsset>("x"));
  EXPECT_TRUE(Resources::LoadAll<TextAsset>("../").empty());
}

TEST_F(ResourcesTest, DiskRootServesFilesAndNothingAboveIt) {
  TempDir dir;
  dir.Write("assets/SetDetail/Standard/Set_7.json", "{\"faceId\":\"s_7\"}");
  dir.Write("secret.txt", "outside");
  // Dropping the memory file system brings the disk root into use. The root is the assets folder,
  // so secret.txt exists one level above it and must still give null.
  Resources::SetFileSystem(nullptr);
  Resources::SetRoot(dir.path / "assets");

  auto stage = Resources::Load<Json>("SetDetail/Standard/Set_7");
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)["faceId"], "s_7");
  EXPECT_EQ(Resources::Load<TextAsset>("../secret"), nullptr);
  EXPECT_EQ(Resources::LoadAll<Json>("SetDetail/Standard").size(), 1u);

  // With no explicit root, $FACEDROP_ASSETS decides.
  setenv("FACEDROP_ASSETS", dir.path.c_str(), 1);
  // An empty root means the environment variable is used. It names the parent folder, so the file
  // refused before is now inside the root.
  Resources::SetRoot({});
  EXPECT_EQ(Resources::Root(), dir.path);
  EXPECT_EQ(Resources::Load<TextAsset>("secret")->text, "outside");
  unsetenv("FACEDROP_ASSETS");
}

TEST_F(ResourcesTest, TypedJsonAssetDecodesAndLogsWhyItFailed) {
  // at() throws on a missing key and get<int>() on a string. The decoder need not catch anything:
  // the loader turns the exception into null and a warning.
  Resources::RegisterJsonAsset<NetworkSettings>([](const Json& j, NetworkSettings& s) {
    s.name = j.at("name").get<std::string>();
    s.retries = j.at("retries").get<int>();
  });
  fs->Add("NetworkConfig.json", R"({"name":"max","retries":6})");
  fs->Add("Broken.json", R"({"name": "max", )");
  fs->Add("WrongType.json", R"({"name":"max","retries":"six"})");

  auto settings = Resources::Load<NetworkSettings>("NetworkConfig");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->name, "max");
  EXPECT_EQ(settings->retries, 6);

  EXPECT_EQ(Resources::Load<NetworkSettings>("Broken"), nullptr);
  EXPECT_EQ(Resources::Load<Json>("Broken"), nullptr);
  EXPECT_EQ(Resources::Load<NetworkSettings>("WrongType"), nullptr);
  const auto warnings = log.At(LogLevel::Warning);
  // Failures are remembered per type, so Broken warns twice, as NetworkSettings and as Json;
  // WrongType is the third.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("Broken.json"), std::string::npos);
  EXPECT_NE(warnings[0].find("parse error"), std::string::npos);  // the parser's own message
  EXPECT_NE(warnings[2].find("WrongType.json"), std::string::npos);

  // Registered loaders are code, not state: a reset keeps them.
  engine::Statics::ResetAll();
  Resources::SetFileSystem(fs);
  EXPECT_TRUE(Resources::Load<NetworkSettings>("NetworkConfig"));
}

// Four results are possible but two come back: a.txt and a.json share one logical path, c.png is
// no text, and Deep is a subfolder, which is not searched. b is added before a to show that the
// order comes from sorting.
TEST_F(ResourcesTest, LoadAllListsOneFolderSortedByLogicalPath) {
  fs->Add("Sounds/Sfx/b.txt", "b");
  fs->Add("Sounds/Sfx/a.json", "a");
  fs->Add("Sounds/Sfx/a.txt", "a");
  fs->Add("Sounds/Sfx/c.png", "c");
  fs->Add("Sounds/Sfx/Deep/d.txt", "d");
  std::vector<std::string> names;
  for (auto& t : Resources::LoadAll<TextAsset>("Sounds/Sfx")) names.push_back(t->name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));

  // The earlier listing is not reused after the switch; a file system without listing gives an
  // empty result and one warning.
  Resources::SetFileSystem(std::make_shared<NoListFileSystem>());
  EXPECT_TRUE(Resources::LoadAll<TextAsset>("Sounds/Sfx").empty());
  EXPECT_EQ(log.At(LogLevel::Warning).size(), 1u);
}

TEST_F(ResourcesTest, ConcurrentLoadsShareOneObject) {
  fs->Add("Shared.txt", "s");
  // Sized before the threads start, so the elements do not move and each thread writes its own
  // slot. They are read only after all threads have joined.
  std::vector<std::shared_ptr<const TextAsset>> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] { got[i] = Resources::Load<TextAsset>("Shared"); });
  for (auto& t : threads) t.join();
  for (auto& p : got) EXPECT_EQ(p, got[0]);
  // Eight null pointers would also be equal to each other, so this check is what proves that the
  // load worked.
  ASSERT_TRUE(got[0]);
}

TEST_F(ResourcesTest, TemplatesGetTheirConfigAndUnknownNamesFail) {
  std::optional<double> seenVolume;
  int calls = 0;
  bool configWasNull = false;
  // The creator gets null when no asset carries the template's name. It returns null itself, so
  // calls shows that it ran.
  engine::Templates::Register("TestAudioManager", [&](const Json* config) -> engine::GameObject* {
    ++calls;
    configWasNull = config == nullptr;
    if (config) seenVolume = config->at("volume").get<double>();
    return nullptr;
  });
  engine::Templates::Register(
      "TestThrowing", [](const Json*) -> engine::GameObject* { throw std::runtime_error("no parts"); });

  engine::Templates::Instantiate("TestAudioManager");  // no asset of that name: built without config
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(configWasNull);
  EXPECT_TRUE(log.At(LogLevel::Warning).empty());

  // The missing config was not remembered as a failure, unlike a failed Load: the asset is found
  // without an Unload.
  fs->Add("TestAudioManager.json", R"({"volume":0.5})");
  engine::Templates::Instantiate("TestAudioManager");
  EXPECT_EQ(seenVolume, 0.5);

  EXPECT_EQ(engine::Templates::Instantiate("NoSuchTemplate"), nullptr);
  // An exception from a creator does not reach the caller; it becomes null and an error holding
  // its text.
  EXPECT_EQ(engine::Templates::Instantiate("TestThrowing"), nullptr);
  const auto errors = log.At(LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("NoSuchTemplate"), std::string::npos);
  EXPECT_NE(errors[1].find("no parts"), std::string::npos);

  engine::Statics::ResetAll();
  EXPECT_TRUE(engine::Templates::Has("TestAudioManager"));
  EXPECT_FALSE(engine::Templates::Has("NoSuchTemplate"));
}

}  // namespace
