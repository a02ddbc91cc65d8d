#include "ads/BannerPanelImage.h"

namespace TavroGames::TavroAdsManager {

engine::GameObject* BuildBannerBackGroundCanvas() {
  auto* canvas = engine::GameObject::Create("BannerBackGroundCanvas");
  auto* image = engine::GameObject::Create("BannerBackGround", canvas->transform());
  image->AddComponent<BannerPanelImage>();
  return canvas;
}

}  // namespace TavroGames::TavroAdsManager
