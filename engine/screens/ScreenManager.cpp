/*
 * Runs the screen stack from a queue of requests. The public Load, Add and Close calls append to
 * pending; Process, hooked to the world's screen-change event, ends transitions that are due,
 * performs a load deferred from an earlier frame, works through the queue in order and then
 * reports a changed top. Build makes the scene and controller of a screen, and each entry then
 * advances by its phase, start frame and due time. The working data is the single State behind
 * st(), which a reset replaces, while builders and events live outside it.
 */
#include "engine/screens/ScreenManager.h"

#include <deque>
#include <optional>
#include <unordered_map>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
struct ScreenAccess {
  static void SetShown(Controller* c, bool v) { c->_shown = v; }
};
namespace {

struct Entry {
  std::string name;
  Scene* scene = nullptr;
  Ref<Controller> controller;
  ScreenManager::Callback onShown, onHidden;
  // A screen closed before its show transition ends goes straight from Showing to Hiding, and its
  // OnShown and onShown never run.
  enum class Phase { Showing, Shown, Hiding } phase = Phase::Showing;
  // In real seconds as given by Now(), so a frozen or scaled game time does not hold up a
  // transition.
  double due = 0;
  int frame = 0;  // the frame the phase began: transitions end on a later frame
};

struct Request {
  enum class Kind { Load, Add, Close } kind;
  std::string name;
  std::any data;
  ScreenManager::Callback onShown, onHidden;
  const Controller* target = nullptr;  // Close: that screen; nullptr = the top one (compared, never used)
};

struct State {
  std::vector<Entry> stack;
  std::optional<Entry> loading;           // the loading screen over a load in progress
  std::optional<Request> loadInProgress;  // performed on the frame after the loading screen appeared
  std::deque<Request> pending;
  std::string loadingName;
  bool indicator = false;
  // Raised in Build, so builds of the loading screen count too and failed builds do not.
  std::unordered_map<std::string, int> openCount;
  std::string lastTop;
  Subscription hook;
};

std::unordered_map<std::string, ScreenManager::Builder>& builders() {
  static std::unordered_map<std::string, ScreenManager::Builder> b;  // survives resets: registered once
  return b;
}
State& st() {
  static State s;
  return s;
}
Event<const std::string&>& topChanged() {
  static Event<const std::string&> e;
  return e;
}
Event<bool>& loadingChanged() {
  static Event<bool> e;
  return e;
}

double Now() { return Time::realtimeSinceStartupAsDouble(); }

// Runs once at the end of Process, so several changes in one pass raise one event: a load of A
// with B added on top reports only B. Names are compared, so replacing a screen by another of the
// same name raises nothing.
void NotifyTop() {
  // Every frame: compared in place, copied only when it changed.
  static const std::string none;
  const std::string& current = st().stack.empty() ? none : st().stack.back().name;
  if (current == st().lastTop) return;
  st().lastTop = current;
  const std::string top = current;  // a handler may change the stack
  topChanged().Invoke(top);
}

// Leaves the new scene active on success; callers push the entry and then call ActivateTopScene.
// The entry is not on the stack yet while OnActive runs, so Top() called from there still gives
// the screen below.
std::optional<Entry> Build(const std::string& name, const std::any& data) {
  auto it = builders().find(name);
  if (it == builders().end()) {
    Log::Error("ScreenManager: no screen named '" + name + "' is registered");
    return std::nullopt;
  }
  World* w = World::Current();
  Scene* previous = w->activeScene();
  Scene* scene = w->CreateScene(name);
  w->SetActiveScene(scene);
  Controller* c = nullptr;
  World::Guard("screen builder", [&] { c = it->second(); });
  if (!c) {
    Log::Error("ScreenManager: the builder of '" + name + "' made no controller");
    // The earlier scene becomes active again first, so the scene being unloaded is not the active
    // one.
    w->SetActiveScene(previous);
    w->UnloadScene(scene);
    return std::nullopt;
  }
  Entry e;
  e.name = name;
  e.scene = scene;
  e.controller = Ref<Controller>(c);
  // Read before OnActive, so a ShowDuration that depends on the data passed to OnActive would not
  // take effect.
  e.due = Now() + c->ShowDuration();
  e.frame = Time::frameCount();
  World::Guard("OnActive", [&] { c->OnActive(data); });
  ++st().openCount[name];
  return e;
}

void ActivateTopScene() {
  World* w = World::Current();
  if (!st().stack.empty()) w->SetActiveScene(st().stack.back().scene);
}

// Tears down the old screens before building the new one, so a failed build leaves an empty stack.
// Nothing waits for a hide transition here: PlayHide is not called, and screens already in Hiding
// get their OnHidden now.
void DoLoad(Request& r) {
  World* w = World::Current();
  // Every scene goes but the persistent one and the loading screen covering this load.
  Scene* cover = st().loading ? st().loading->scene : nullptr;
  // Every screen that goes hears it, top first, as after a close (a popup runs its cancel callback).
  std::vector<Entry> gone = std::move(st().stack);
  // Handlers called below see an empty stack, while the loop walks its own list.
  st().stack.clear();
  for (auto it = gone.rbegin(); it != gone.rend(); ++it)
    if (Controller* c = it->controller.get()) {
      ScreenAccess::SetShown(c, false);
      World::Guard("OnHidden", [c] { c->OnHidden(); });
      if (it->onHidden) World::Guard("onHidden", [&] { it->onHidden(c); });
    }
  for (Scene* s : w->scenes())
    if (s != w->persistentScene() && s != cover) w->UnloadScene(s);
  if (auto e = Build(r.name, r.data)) {
    e->onShown = std::move(r.onShown);
    e->onHidden = std::move(r.onHidden);
    st().stack.push_back(std::move(*e));
  }
  // Restarts timeSinceLevelLoad, also when the build failed.
  Time::MarkLevelLoaded();
  ActivateTopScene();
}

// A failed build leaves the stack as it was, and ActivateTopScene then makes the old top's scene
// active.
void DoAdd(Request& r) {
  if (auto e = Build(r.name, r.data)) {
    e->onShown = std::move(r.onShown);
    e->onHidden = std::move(r.onHidden);
    st().stack.push_back(std::move(*e));
  }
  ActivateTopScene();
}

// Only marks the screen; AdvanceTransitions removes it on a later frame. With A, B, C on the
// stack, two Close requests in one frame mark C and then B, since entries in Hiding are passed
// over.
void DoClose(const Controller* target) {
  for (auto it = st().stack.rbegin(); it != st().stack.rend(); ++it) {
    if (it->phase == Entry::Phase::Hiding) continue;  // already closing: close the next one down
    Controller* c = it->controller.get();
    if (target && c != target) continue;
    it->phase = Entry::Phase::Hiding;
    it->frame = Time::frameCount();
    it->due = Now() + (c ? c->HideDuration() : 0.f);
    if (c) World::Guard("PlayHide", [c] { c->PlayHide(); });
    return;
  }
  if (target) return;  // that screen has gone already
  Log::Warning("ScreenManager: Close with no screen open");
}

// Process calls this before it handles requests, and a phase must be at least one frame old to
// end. A close with HideDuration 0 handled on frame 10 is therefore finished on frame 11.
void AdvanceTransitions() {
  const int frame = Time::frameCount();
  const double now = Now();
  for (size_t i = 0; i < st().stack.size(); ++i) {
    Entry& e = st().stack[i];
    if (e.phase == Entry::Phase::Showing && frame > e.frame && now >= e.due) {
      e.phase = Entry::Phase::Shown;
      if (Controller* c = e.controller.get()) {
        ScreenAccess::SetShown(c, true);
        World::Guard("OnShown", [c] { c->OnShown(); });
        if (e.onShown) {
          // Called through a copy, which stays alive even if the stack changes during the call.
          auto cb = e.onShown;
          World::Guard("onShown", [&] { cb(c); });
        }
      }
    }
  }
  for (size_t i = 0; i < st().stack.size();) {
    Entry& e = st().stack[i];
    if (e.phase == Entry::Phase::Hiding && frame > e.frame && now >= e.due) {
      // Taken off the stack before the handlers run, so Top() inside OnHidden no longer finds this
      // screen. Its scene is unloaded only afterwards, because the handlers still use the
      // controller.
      Entry gone = std::move(e);
      st().stack.erase(st().stack.begin() + static_cast<long>(i));
      if (Controller* c = gone.controller.get()) {
        ScreenAccess::SetShown(c, false);
        World::Guard("OnHidden", [c] { c->OnHidden(); });
        if (gone.onHidden) World::Guard("onHidden", [&] { gone.onHidden(c); });
      }
      World::Current()->UnloadScene(gone.scene);
      ActivateTopScene();
      // The next entry has moved into position i, so the index must not advance.
      continue;
    }
    ++i;
  }
}

}  // namespace

FACEDROP_ON_RESET(ScreenManager) {
  // Removed while the subscription is still held; the assignment below overwrites it.
  st().hook.Remove();
  st() = State{};
}

void ScreenManager::Register(const std::string& sceneName, Builder builder) {
  builders()[sceneName] = std::move(builder);
}
bool ScreenManager::IsRegistered(const std::string& sceneName) { return builders().count(sceneName) > 0; }
void ScreenManager::SetLoadingSceneName(const std::string& sceneName) { st().loadingName = sceneName; }
const std::string& ScreenManager::loadingSceneName() { return st().loadingName; }

void ScreenManager::Load(const std::string& sceneName, std::any data) {
  st().pending.push_back({Request::Kind::Load, sceneName, std::move(data), {}, {}, nullptr});
}

void ScreenManager::Add(const std::string& sceneName, std::any data, Callback onShown, Callback onHidden) {
  st().pending.push_back(
      {Request::Kind::Add, sceneName, std::move(data), std::move(onShown), std::move(onHidden), nullptr});
}

// The top is chosen when the request is reached, not now: Load followed by Close in the same frame
// closes the newly loaded screen.
void ScreenManager::Close() { st().pending.push_back({Request::Kind::Close, {}, {}, {}, {}, nullptr}); }
void ScreenManager::Close(const Controller* screen) {
  // Dropped here because a null target in the queue means the top screen.
  if (!screen) return;
  st().pending.push_back({Request::Kind::Close, {}, {}, {}, {}, screen});
}

// Takes effect at once, outside the queue. It is a flag and not a count, so one hide undoes
// several shows.
void ScreenManager::ShowLoading(bool show) {
  if (st().indicator == show) return;
  st().indicator = show;
  loadingChanged().Invoke(show);
}
bool ScreenManager::isLoadingShown() { return st().indicator; }

// Skips entries whose controller is gone, so it can name a lower screen than TopName(), which
// reads the last entry. A screen that is still hiding counts as the top in both.
Controller* ScreenManager::Top() {
  for (auto it = st().stack.rbegin(); it != st().stack.rend(); ++it)
    if (auto* c = it->controller.get()) return c;
  return nullptr;
}

std::string ScreenManager::TopName() { return st().stack.empty() ? std::string{} : st().stack.back().name; }

bool ScreenManager::TopIs(std::string_view name) {
  return st().stack.empty() ? name.empty() : st().stack.back().name == name;
}

std::vector<std::string> ScreenManager::StackNames() {
  std::vector<std::string> out;
  for (auto& e : st().stack) out.push_back(e.name);
  return out;
}

bool ScreenManager::Busy() {
  if (!st().pending.empty() || st().loadInProgress) return true;
  for (auto& e : st().stack)
    if (e.phase != Entry::Phase::Shown) return true;
  return false;
}

int ScreenManager::OpenCount(const std::string& sceneName) {
  auto it = st().openCount.find(sceneName);
  return it == st().openCount.end() ? 0 : it->second;
}

// The key is dropped, not queued or passed further down, while a load is in progress or the top
// screen is hiding.
void ScreenManager::OnKeyBack() {
  if (st().loadInProgress || st().stack.empty()) return;
  Entry& top = st().stack.back();
  if (top.phase == Entry::Phase::Hiding) return;
  if (Controller* c = top.controller.get()) World::Guard("OnKeyBack", [c] { c->OnKeyBack(); });
}

Event<const std::string&>& ScreenManager::onTopChanged() { return topChanged(); }
Event<bool>& ScreenManager::onLoadingChanged() { return loadingChanged(); }

void ScreenManager::Install() {
  // Keeps a repeated Install from running Process twice per frame.
  st().hook.Remove();
  st().hook = World::Current()->onScreenChange.Add([] { Process(); });
}

void ScreenManager::Process() {
  AdvanceTransitions();
  World* w = World::Current();
  if (st().loadInProgress) {
    Request r = std::move(*st().loadInProgress);
    // Cleared first, since the queue loop below runs only while no load is in progress.
    st().loadInProgress.reset();
    DoLoad(r);
    if (st().loading) {
      // The covering screen was never on the stack, so it gets no OnShown or OnHidden, only this
      // unload.
      w->UnloadScene(st().loading->scene);
      st().loading.reset();
    }
    ActivateTopScene();
  }
  // A deferred load stops the loop, and later requests wait for it: with Load A and Add B queued,
  // this frame shows the loading screen and the next builds A, then B on top. Requests queued by
  // handlers during the loop are handled in the same pass.
  while (!st().pending.empty() && !st().loadInProgress) {
    Request r = std::move(st().pending.front());
    st().pending.pop_front();
    switch (r.kind) {
      case Request::Kind::Load:
        if (!st().loadingName.empty() && r.name != st().loadingName && IsRegistered(st().loadingName)) {
          // The loading screen covers the old screens this frame; the new one is built on the next.
          if (!st().loading) st().loading = Build(st().loadingName, {});
          // Set even if the loading screen could not be built; the load then just happens one
          // frame later.
          st().loadInProgress = std::move(r);
        } else {
          DoLoad(r);
        }
        break;
      case Request::Kind::Add:
        DoAdd(r);
        break;
      case Request::Kind::Close:
        DoClose(r.target);
        break;
    }
  }
  NotifyTop();
}

}  // namespace engine
