/*
 * Checks the service registry, the observable property and the asset-backed singleton.
 * ServicesDispatch keeps callbacks under a type and a name and runs them when that pair is
 * executed. ReactProperty stores a value, calls its subscribers in order within SetValue when the
 * value differs, and appears in JSON as the bare value. SingletonScriptableObject loads its one
 * instance through engine::Resources on first use, so file system and asset type must be set up
 * before that.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/services/IgnorePropertiesResolver.h"
#include "common/services/ReactProperty.h"
#include "common/services/ServicesDispatch.h"
#include "common/services/SingletonScriptableObject.h"
#include "engine/testing/TestWorld.h"

using Zeltor::Common::BaseService;
using Zeltor::Common::CallbackDisposable;
using Zeltor::Common::CallbackService;
using Zeltor::Common::IgnoreSpecifiedPropertiesResolver;
using Zeltor::Common::JsonContract;
using Zeltor::Common::JsonContractWriter;
using Zeltor::Common::JsonSerializerSettings;
using Zeltor::Common::ReactProperty;
using Zeltor::Common::ServicesDispatch;
using Zeltor::Common::SingletonScriptableObject;

namespace {
// A second service type, to show that names are kept apart by type. The payload shows that the
// caller's object reaches the callback.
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
  // The handle is kept so that it can be disposed after the override below.
  auto a = ServicesDispatch::Add<CallbackService>("s", [&](CallbackService& s) {
    calls.push_back("a");
    seen = &s;
  });
  // The returned handle is dropped at once, yet the callback still runs: letting go of a handle
  // does not unsubscribe.
  ServicesDispatch::Add<CallbackService>("s", [&](CallbackService&) { calls.push_back("b"); });
  ServicesDispatch::Execute<CallbackService>("s");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(seen, nullptr);

  // The same name under another type is an independent service.
  ServicesDispatch::Add<OtherService>(
      "s", [&](OtherService& o) { calls.push_back("other " + std::to_string(o.payload)); });
  OtherService arg;
  arg.payload = 5;
  ServicesDispatch::Execute<OtherService>("s", arg);
  EXPECT_EQ(calls.back(), "other 5");

  calls.clear();
  // Override replaces both callbacks added so far, so only this one is left to run.
  ServicesDispatch::Override<CallbackService>("s", [&](CallbackService&) { calls.push_back("only"); });
  a.Dispose();  // an earlier handle no longer changes anything
  // Runs the callbacks and then removes this service. The one of the same name under OtherService
  // stays.
  ServicesDispatch::ExecuteAndRemove<CallbackService>("s");
  EXPECT_EQ(calls, (std::vector<std::string>{"only"}));
  EXPECT_FALSE(ServicesDispatch::HasService<CallbackService>("s"));
  EXPECT_TRUE(ServicesDispatch::HasService<OtherService>("s"));
}

TEST(ReactProperty, NotifiesOnChangeOnlyAndKeepsItsJsonForm) {
  ReactProperty<int> p(3);
  std::vector<int> got;
  // Declared before the subscription so that the callback can refer to its own handle.
  CallbackDisposable first;
  first = p.Subscription([&](const int& v) {
    got.push_back(v);
    first.Dispose();  // unsubscribing during a notification is safe
  });
  p.Subscription([&](const int& v) { got.push_back(v * 10); });
  p.SetValue(3);
  EXPECT_TRUE(got.empty());
  // The first subscriber records 4 and removes itself, and the second is still called in the same
  // round with 40. The next change, to 7, reaches only the second and adds 70.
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
// TypeName also names the asset: the singleton is read from Facedrop.GameSettings.json. The
// counter shows how often OnInitialize ran.
struct GameSettings : SingletonScriptableObject<GameSettings> {
  static std::string TypeName() { return "Facedrop.GameSettings"; }
  int speed = 0;
  int initialized = 0;

 protected:
  void OnInitialize() override { ++initialized; }
};
// Uses at(), so an asset without speed throws instead of leaving the default 0.
void from_json(const nlohmann::ordered_json& j, GameSettings& s) { s.speed = j.at("speed").get<int>(); }
}  // namespace

TEST(SingletonScriptableObject, LoadsOnceByTypeNameAndThrowsWhenMissing) {
  engine::testing::TestWorld w;
  auto fs = std::make_shared<engine::MemoryFileSystem>();
  engine::Resources::SetFileSystem(fs);
  engine::Resources::RegisterJsonAsset<GameSettings>();
  // A failed load leaves no instance behind and is not remembered: once the file is added, the
  // same call succeeds.
  EXPECT_THROW(GameSettings::Instance(), std::logic_error);
  EXPECT_FALSE(GameSettings::HasInstance());
  fs->Add("Facedrop.GameSettings.json", R"({"speed": 3})");
  GameSettings& s = GameSettings::Instance();
  EXPECT_EQ(s.speed, 3);
  EXPECT_EQ(&GameSettings::Instance(), &s);
  EXPECT_EQ(s.initialized, 1);
  // The file system is a static setting, so the test's own one is taken out again for the tests
  // that follow.
  engine::Resources::SetFileSystem(nullptr);
}

TEST(ReactProperty, ReferencesCompareByValueAndTwoAbsentOnesAreEqual) {
  // Starts out as a null pointer, which is what absent means here.
  ReactProperty<std::shared_ptr<std::string>> name;
  int calls = 0;
  name.Subscription([&](const std::shared_ptr<std::string>&) { ++calls; });
  name.SetValue(nullptr);  // absent → absent
  EXPECT_EQ(calls, 0);
  name.SetValue(std::make_shared<std::string>("Ada"));
  EXPECT_EQ(calls, 1);
  // Comparing the pointers would report a change here. The strings they point to are compared
  // instead.
  name.SetValue(std::make_shared<std::string>("Ada"));  // another object, an equal value
  EXPECT_EQ(calls, 1);
  name.SetValue(nullptr);
  EXPECT_EQ(calls, 2);

  ReactProperty<std::optional<int>> maybe;
  maybe.Subscription([&](const std::optional<int>&) { ++calls; });
  maybe.SetValue(std::nullopt);
  EXPECT_EQ(calls, 2);
  // An optional holding 0 differs from an empty one, so this is a change. The counter runs on from
  // 2 because both properties share it.
  maybe.SetValue(0);
  EXPECT_EQ(calls, 3);
}

TEST(ReactProperty, CopiesAndReadsCarryTheValueNotTheSubscriptions) {
  ReactProperty<int> original(1);
  int calls = 0;
  original.Subscription([&](const int&) { ++calls; });
  // The copy starts without subscribers, so changing it neither calls the original's subscriber
  // nor touches the original's value.
  ReactProperty<int> copy = original;
  copy.SetValue(2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(original.Value(), 1);

  nlohmann::ordered_json::parse("9").get_to(original);  // the reader replaces the property whole
  EXPECT_EQ(original.Value(), 9);
  EXPECT_EQ(original.SubscriberCount(), 0u);
  original.SetValue(10);
  EXPECT_EQ(calls, 0);
}

TEST(ReactProperty, AThrowingSubscriberEndsTheNotificationAtTheCaller) {
  ReactProperty<int> p;
  std::vector<int> got;
  p.Subscription([&](const int& v) { got.push_back(v); });
  p.Subscription([&](const int&) { throw std::runtime_error("boom"); });
  // Never reached: the exception from the subscriber before it leaves SetValue at once, so no -5
  // is recorded.
  p.Subscription([&](const int& v) { got.push_back(-v); });
  EXPECT_THROW(p.SetValue(5), std::runtime_error);
  EXPECT_EQ(got, (std::vector<int>{5}));
  EXPECT_EQ(p.Value(), 5);  // the value was taken before the notification
}

namespace {
// A type with properties as members, to be written through the contract below.
struct Settings {
  ReactProperty<engine::Vector2> offset;
  ReactProperty<int> level;
};
}  // namespace

// Tells the writer which members the type has. They come out in the order in which they are
// described here.
template <>
struct Zeltor::Common::JsonContract<Settings> {
  static void Describe(JsonMembers<Settings>& m) {
    m.Field("offset", &Settings::offset);
    m.Field("level", &Settings::level);
  }
};

TEST(ReactProperty, TheContractWriterWritesTheValueItselfWithItsFilter) {
  Settings s;
  s.offset.SetValue({3, 4});
  s.level.SetValue(7);
  JsonSerializerSettings settings;
  settings.ContractResolver = std::make_shared<IgnoreSpecifiedPropertiesResolver>(
      std::vector<std::string>{"magnitude", "sqrMagnitude", "normalized"});
  JsonContractWriter writer(settings);
  // The filter also applies inside a property: without it the vector would bring its three
  // computed members along.
  EXPECT_EQ(writer.Serialize(s), R"({"offset":{"x":3.0,"y":4.0},"level":7})");
}
