/*
 * Fills the ads manager's settings records from JSON and creates the banner's background panel on
 * demand. Each from_json wraps its object in a Fields reader and makes one typed call per key,
 * which overwrites the member only when the value has the expected shape. Whatever the record held
 * before the call therefore serves as the default, and one bad value does not stop the other keys
 * from being read. The panel is separate from this: it is run-time state kept in the banner record
 * and has no key in the asset.
 */
#include "ads/TavroAdsManagerSettings.h"

#include "ads/BannerPanelImage.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/resources/Templates.h"

namespace TavroGames::TavroAdsManager {
namespace {

using Json = nlohmann::ordered_json;

// Holds a reference to the JSON and the bare pointer to the record name, so both must outlive it.
// The from_json functions use it as a local with a string literal.
class Fields {
 public:
  // A value that is not an object is reported once here. Find then returns null for each key, so
  // the readers change nothing and add no further error lines.
  Fields(const Json& j, const char* record) : _j(j), _record(record) {
    if (!j.is_object())
      engine::Log::Errorf("TavroAdsManager asset: {} is not an object, defaults kept", record);
  }
  // Whole numbers are accepted too: 5 and 5.0 both give 5.0f.
  void Float(const char* key, float& out) {
    if (auto* v = Find(key)) {
      if (v->is_number())
        out = v->get<float>();
      else
        Bad(key, "a number");
    }
  }
  // A number written with a decimal point is refused even when it is whole: 7 is read, 7.0 is
  // reported and the default stays.
  void Int(const char* key, int& out) {
    if (auto* v = Find(key)) {
      if (v->is_number_integer())
        out = v->get<int>();
      else
        Bad(key, "an integer");
    }
  }
  void Bool(const char* key, bool& out) {
    if (auto* v = Find(key)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        Bad(key, "true or false");
    }
  }
  // Null is a legal value that empties the string, unlike a missing key: without the key a default
  // such as "402" stays, with null it is removed.
  void String(const char* key, std::string& out) {
    if (auto* v = Find(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else if (v->is_null())
        out.clear();
      else
        Bad(key, "a string or null");
    }
  }
  // Size and both elements are checked before the assignment, so the vector is replaced whole or
  // not at all: [15, 20] is taken, [15] is reported.
  void Vector(const char* key, engine::Vector2& out) {
    if (auto* v = Find(key)) {
      if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number())
        out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
      else
        Bad(key, "[x, y]");
    }
  }
  // All four numbers are required, alpha included, so [1, 1, 1] is reported and the old colour
  // stays.
  void Colour(const char* key, engine::Color& out) {
    if (auto* v = Find(key)) {
      bool ok = v->is_array() && v->size() == 4;
      if (ok)
        for (auto& c : *v) ok = ok && c.is_number();
      if (ok)
        out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
      else
        Bad(key, "[r, g, b, a]");
    }
  }
  // Takes the whole list or none of it: [4, 2] gives Interstitial then OpenAd, while [4, 9] leaves
  // the old list untouched. An empty array is valid and leaves no formats.
  void Formats(const char* key, std::vector<API::AdFormat>& out) {
    if (auto* v = Find(key)) {
      bool ok = v->is_array();
      // The integer test comes first because get<int> throws on a string; once ok is false, the
      // short circuit skips the conversions for the remaining elements.
      if (ok)
        for (auto& f : *v) ok = ok && f.is_number_integer() && f.get<int>() >= 0 && f.get<int>() <= 7;
      if (!ok) {
        Bad(key, "a list of ad format numbers 0-7");
        return;
      }
      // Cleared only after validation, so the asset's list replaces the default instead of being
      // appended to it.
      out.clear();
      for (auto& f : *v) out.push_back(static_cast<API::AdFormat>(f.get<int>()));
    }
  }

 private:
  // Null covers both a missing key and a record that is not an object, which is why a missing key
  // passes without an error line.
  const Json* Find(const char* key) const {
    if (!_j.is_object()) return nullptr;
    auto it = _j.find(key);
    return it == _j.end() ? nullptr : &*it;
  }
  void Bad(const char* key, const char* expected) const {
    engine::Log::Errorf("TavroAdsManager asset: {}.{} must be {}; the default is kept", _record, key,
                        expected);
  }
  const Json& _j;
  const char* _record;
};

}  // namespace

// While the kept panel is live, later calls return it and ignore their owner argument. Once the
// Ref yields nothing, the next call builds a new canvas.
BannerPanelImage* BannerSettingData::BannerBackGroundImage(engine::Transform* owner) {
  if (auto* live = bannerBackGroundImage.get()) return live;
  engine::GameObject* canvas = engine::Templates::Instantiate("BannerBackGroundCanvas");
  if (!canvas) return nullptr;
  if (owner) canvas->transform()->SetParent(owner, false);
  auto* image = canvas->GetComponentInChildren<BannerPanelImage>(true);
  bannerBackGroundImage = image;
  return image;
}

void from_json(const Json& j, SettingData& s) {
  Fields f(j, "generalSetting");
  f.Float("FirebaseTimeout", s.FirebaseTimeout);
  f.Float("AdInitializeTimeout", s.AdInitializeTimeout);
  f.Bool("PauseTimeWhenShowAd", s.PauseTimeWhenShowAd);
  f.Bool("ToggleLoadingWhenShowAd", s.ToggleLoadingWhenShowAd);
  f.String("LoadingUITemplate", s.LoadingUITemplate);
  f.Bool("UseDefaultTracking", s.UseDefaultTracking);
  f.Formats("PreloadAds", s.PreloadAds);
}

void from_json(const Json& j, RemoteConfigSettingData& s) {
  Fields f(j, "remoteConfigSetting");
  f.String("ads_Placement_Config_Key", s.ads_Placement_Config_Key);
  f.String("ad_time_out_key", s.ad_time_out_key);
  f.String("time_between_inter_sec_key", s.time_between_inter_sec_key);
  f.String("session_before_first_openAd_key", s.session_before_first_openAd_key);
  f.String("is_using_collapsible_key", s.is_using_collapsible_key);
  f.Int("AD_LOAD_TIME_OUT", s.AD_LOAD_TIME_OUT);
  f.Int("TIME_BETWEEN_INTER_SEC", s.TIME_BETWEEN_INTER_SEC);
  f.Int("SESSION_BEFORE_FIRST_OPENAD", s.SESSION_BEFORE_FIRST_OPENAD);
  f.Bool("IS_USING_COLLAPSIBLE", s.IS_USING_COLLAPSIBLE);
}

// A null placement id becomes the empty string, which this record defines as no splash ad of that
// kind.
void from_json(const Json& j, SplashOpenSetting& s) {
  Fields f(j, "splashOpenSetting");
  f.String("AppOpenAdPlacementID", s.AppOpenAdPlacementID);
  f.String("SplashInterAdPlacementID", s.SplashInterAdPlacementID);
  f.Float("SplashOpenTimeout", s.SplashOpenTimeout);
}

// Leaves bannerBackGroundImage alone, so reading the settings again does not drop a panel that
// already exists.
void from_json(const Json& j, BannerSettingData& s) {
  Fields f(j, "bannerSetting");
  f.Bool("ReloadIfLoadedFail", s.ReloadIfLoadedFail);
  f.Int("LoadFailedRetryAttempts", s.LoadFailedRetryAttempts);
  f.Bool("ShowBannerBackGround", s.ShowBannerBackGround);
  f.Vector("BannerBorderSize", s.BannerBorderSize);
  f.Colour("BackGroundColor", s.BackGroundColor);
  f.String("BackGroundSprite", s.BackGroundSprite);
}

void from_json(const Json& j, OpenAdSettingData& s) {
  Fields f(j, "openAdSetting");
  f.Bool("ReloadIfLoadedFail", s.ReloadIfLoadedFail);
  f.Bool("ReloadAfterShow", s.ReloadAfterShow);
  f.Int("LoadFailedRetryAttempts", s.LoadFailedRetryAttempts);
  f.Float("TimeIntervalBetweenAds", s.TimeIntervalBetweenAds);
  f.Bool("ShowAdResume", s.ShowAdResume);
  f.String("PlacementIdSplashResume", s.PlacementIdSplashResume);
}

void from_json(const Json& j, InterstitialSettingData& s) {
  Fields f(j, "interstitialSetting");
  f.Bool("ReloadIfLoadedFail", s.ReloadIfLoadedFail);
  f.Bool("ReloadAfterShow", s.ReloadAfterShow);
  f.Int("LoadFailedRetryAttempts", s.LoadFailedRetryAttempts);
  f.Bool("WaitForLoadingAdIfNotReady", s.WaitForLoadingAdIfNotReady);
}

// The raw count is stored as given; RewardedCacheAds() applies the lower limit on reading, so an
// asset value of 0 is used as 1. The member is private, hence the friend declaration in the
// record.
void from_json(const Json& j, RewardedSettingData& s) {
  Fields f(j, "rewardedSetting");
  f.Bool("ReloadIfLoadedFail", s.ReloadIfLoadedFail);
  f.Int("LoadFailedRetryAttempts", s.LoadFailedRetryAttempts);
  f.Int("rewardedCacheAds", s.rewardedCacheAds);
}

}  // namespace TavroGames::TavroAdsManager
