#include <gtest/gtest.h>

#include "common/services/ReactProperty.h"
#include "common/services/ServicesDispatch.h"
#include "common/services/SingletonScriptableObject.h"
#include "engine/testing/TestWorld.h"

namespace {
struct OtherService : BaseService<OtherService> {
  int payload = 0;
};
}  // namespace

TEST(ServicesDispatch, NamesTypesOverrideAndRemoval) {
  engine::testing::TestWorld w;
  ServicesDispatch::Execute<CallbackService>("never");
  EXPECT_FALSE(ServicesDispatch::HasService<CallbackService>("never"));  // Execute never creates

  std::vector<std::string> calls;
  CallbackService* seen = nullptr;
  auto a = ServicesDispatch::Add<CallbackService>("s", [&](CallbackService& s) {
    calls.push_back("a");
    seen = &s;
  });
  ServicesDispatch::Add<CallbackService>("s", [&](CallbackService&) { calls.push_back("b"); });
  ServicesDispatch::Execute<CallbackService>("s");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(seen, nullptr);

  // The same name under another type is an independent service.
  ServicesDispatch::Add<OtherService>("s", [&](OtherService& o) { calls.push_back("other " + std::to_string(o.payload)); });
  OtherService arg;
  arg.payload = 5;
  ServicesDispatch::Execute<OtherService>("s", arg);
  EXPECT_EQ(calls.back(), "other 5");

  calls.clear();
  ServicesDispatch::Override<CallbackService>("s", [&](CallbackService&) { calls.push_back("only"); });
  a.Dispose();  // an earlier handle no longer changes anything
  ServicesDispatch::ExecuteAndRemove<CallbackService>("s");
  EXPECT_EQ(calls, (std::vector<std::string>{"only"}));
  EXPECT_FALSE(ServicesDispatch::HasService<CallbackService>("s"));
  EXPECT_TRUE(ServicesDispatch::HasService<OtherService>("s"));
}

TEST(ReactProperty, NotifiesOnChangeOnlyAndKeepsItsJsonForm) {
  ReactProperty<int> p(3);
  std::vector<int> got;
  CallbackDisposable first;
  first = p.Subscription([&](const int& v) {
    got.push_back(v);
    first.Dispose();  // unsubscribing during a notification is safe
  });
  p.Subscription([&](const int& v) { got.push_back(v * 10); });
  p.SetValue(3);
  EXPECT_TRUE(got.empty());
  p.SetValue(4);
  EXPECT_EQ(got, (std::vector<int>{4, 40}));
  p.SetValue(7);
  EXPECT_EQ(got, (std::vector<int>{4, 40, 70}));

  nlohmann::json j = p;
  EXPECT_EQ(j.dump(), "7");
  auto back = nlohmann::json::parse("7").get<ReactProperty<int>>();
  EXPECT_EQ(back.Value(), 7);
}

namespace {
struct GameSettings : SingletonScriptableObject<GameSettings> {
  static std::string TypeName() { return "Facedrop.GameSettings"; }
  int speed = 0;
  int initialized = 0;
  void OnInitialize() override { ++initialized; }
};
void from_json(const nlohmann::ordered_json& j, GameSettings& s) { s.speed = j.at("speed").get<int>(); }
}  // namespace

TEST(SingletonScriptableObject, LoadsOnceByTypeNameAndThrowsWhenMissing) {
  engine::testing::TestWorld w;
  auto fs = std::make_shared<engine::MemoryFileSystem>();
  engine::Resources::SetFileSystem(fs);
  engine::Resources::RegisterJsonAsset<GameSettings>();
  EXPECT_THROW(GameSettings::Instance(), std::logic_error);
  EXPECT_FALSE(GameSettings::HasInstance());
  fs->Add("Facedrop.GameSettings.json", R"({"speed": 3})");
  GameSettings& s = GameSettings::Instance();
  EXPECT_EQ(s.speed, 3);
  EXPECT_EQ(&GameSettings::Instance(), &s);
  EXPECT_EQ(s.initialized, 1);
  engine::Resources::SetFileSystem(nullptr);
}
