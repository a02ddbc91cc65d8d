// The mediation adapter's report wiring, written once for every format: each SDK report is carried to the
// main thread (and dropped there when the component is gone), the slot it is for is looked up there, the
// slot's error or revenue fields are filled, and the format's callback runs. A format file says only what
// differs: which slot a report is for and what the component does with it.
// Depends on: ads (threading, revenue fields), the mediation stand-in's reports.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/AdsThreading.h"
#include "ads/MaxRevenue.h"
#include "ads/api/AdTypes.h"
#include "engine/core/Event.h"
#include "engine/time/Time.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {

// What one format does with the reports of its ad kind. `Slot` is what a report acts on (the format's one
// ad data, or the rewarded slot of the report's ad unit); a report whose lookup finds none is ignored. A
// callback left empty: the format does not listen to that report.
template <typename Slot>
struct MaxReportActions {
  std::function<Slot(const std::string& adUnit)> loadSlot;  // the slot of load reports (main thread)
  std::function<Slot(const std::string& adUnit)> showSlot;  // of display, click, hide and revenue reports
  std::function<API::AdData&(const Slot&)> data;            // the slot's ad data
  bool fillRevenueAtLoad = true;                            // banners fill their revenue when paid only
  std::function<void(const Slot&)> loaded, loadFailed, displayed, displayFailed, clicked, hidden, paid,
      expanded, collapsed;
};

// Subscribes `actions` to the reports of `kind`; the subscriptions go to `out` and end with it.
template <typename Slot>
void SubscribeMaxReports(const engine::Component* owner, sandbox::mediation::AdKind kind,
                         MaxReportActions<Slot> actions, std::vector<engine::ScopedSubscription>& out) {
  using sandbox::mediation::AdInfo;
  using sandbox::mediation::ErrorInfo;
  using Actions = MaxReportActions<Slot>;
  using Step = std::function<void(const Actions&, const Slot&)>;
  auto& r = sandbox::mediation::Mediation::ReportsOf(kind);
  const auto a = std::make_shared<const Actions>(std::move(actions));
  // On the reporting thread: queue `step` for the report's slot, found on the main thread.
  auto later = [owner, a](const std::string& unit, bool loadReport, Step step) {
    RunOnMainThread(owner, [a, unit, loadReport, step = std::move(step)] {
      const auto& lookup = loadReport ? a->loadSlot : a->showSlot;
      if (Slot slot = lookup(unit)) step(*a, slot);
    });
  };
  // A report that only calls its callback.
  auto plain = [later](auto& report, std::function<void(const Slot&)> Actions::*callback, bool loadReport) {
    return report.Add([later, callback, loadReport](const std::string& unit, const AdInfo&) {
      later(unit, loadReport, [callback](const Actions& x, const Slot& s) { (x.*callback)(s); });
    });
  };
  if (a->loaded)
    out.emplace_back(r.onLoaded.Add([later](const std::string& unit, const AdInfo& info) {
      later(unit, true, [info](const Actions& x, const Slot& s) {
        if (x.fillRevenueAtLoad) FillRevenueAtLoad(x.data(s), info);
        x.loaded(s);
      });
    }));
  if (a->loadFailed)
    out.emplace_back(r.onLoadFailed.Add([later](const std::string& unit, const ErrorInfo& err) {
      later(unit, true, [err](const Actions& x, const Slot& s) {
        x.data(s).ErrorReason = err.message;
        x.loadFailed(s);
      });
    }));
  if (a->displayed) out.emplace_back(plain(r.onDisplayed, &Actions::displayed, false));
  if (a->displayFailed)
    out.emplace_back(
        r.onDisplayFailed.Add([later](const std::string& unit, const ErrorInfo& err, const AdInfo&) {
          later(unit, false, [err](const Actions& x, const Slot& s) {
            x.data(s).ErrorReason = err.message;
            x.displayFailed(s);
          });
        }));
  if (a->clicked) out.emplace_back(plain(r.onClicked, &Actions::clicked, false));
  if (a->hidden) out.emplace_back(plain(r.onHidden, &Actions::hidden, false));
  if (a->paid)
    out.emplace_back(r.onRevenuePaid.Add([later](const std::string& unit, const AdInfo& info) {
      later(unit, false, [info](const Actions& x, const Slot& s) {
        FillRevenueAtPaid(x.data(s), info);
        x.paid(s);
      });
    }));
  if (a->expanded) out.emplace_back(plain(r.onExpanded, &Actions::expanded, false));
  if (a->collapsed) out.emplace_back(plain(r.onCollapsed, &Actions::collapsed, false));
}

// A full-screen ad of `kind` is ready to show: the SDK holds one for its ad unit and it has not expired.
inline bool MaxFullscreenReady(sandbox::mediation::AdKind kind, const API::AdData& data) {
  return sandbox::mediation::Mediation::IsReady(kind, data.AdID) && engine::Time::Now() < data.ExpiredTime;
}

}  // namespace TavroGames::TavroAdsManager
