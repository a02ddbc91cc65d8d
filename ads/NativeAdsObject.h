// A slot for a native ad: references to the parts a native ad fills (icon, ad-choices icon, headline,
// advertiser, call-to-action text, content image, loading indicator). The game fills none of them: the
// component shows nothing. Its ShowAd task is started when the component starts and ends at once.
// Depends on: engine (components, UI).
#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace TavroGames::TavroAdsManager {

class NativeAdsObject : public engine::Component {
 public:
  engine::Ref<engine::Image> iconImage;           // the ad's icon; none by default
  engine::Ref<engine::Image> adChoicesImage;      // the ad-choices icon; none by default
  engine::Ref<engine::Text> headlineText;         // none by default
  engine::Ref<engine::Text> advertiserText;       // none by default
  engine::Ref<engine::Text> buttonText;           // the call to action; none by default
  engine::Ref<engine::Image> contentImage;        // the ad's main image; none by default
  engine::Ref<engine::GameObject> loadingObject;  // shown while an ad loads; none by default

  // Completes at once without doing anything.
  engine::Routine ShowAd();
  // Whether the start's ShowAd task has run to its end (tests).
  [[nodiscard]] bool ShowAdCompleted() const { return _showAdCompleted; }

 protected:
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  bool _showAdCompleted = false;
};

}  // namespace TavroGames::TavroAdsManager
