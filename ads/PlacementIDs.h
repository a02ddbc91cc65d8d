// The placement ids the game asks for ads with. They are matched against the network setting to find
// the ad unit of a request, and against the remote placement table to switch placements off.
#pragma once
#include <string>

namespace TavroGames::TavroAdsManager::API {

class PlacementIDs {
 public:
  static inline const std::string Common_Banner = "101";                 // face list, gameplay, challenge
  static inline const std::string Inter_Button_Replay_Gameplay = "302";  // the replay button during play
  static inline const std::string Inter_Next_Level = "301";              // every forward move between screens
  static inline const std::string Inter_Replay_Lose = "303";             // replay after a lost stage
  static inline const std::string Reward_Select_Face = "201";            // unlocking a reward face
  static inline const std::string App_Open_Ad = "401";                   // not asked for by the game
  static inline const std::string App_Resume_Ad = "402";                 // not asked for by the game
};

// Kept empty: tools list the placement set by this companion.
class PlacementIDsTemplate {};

}  // namespace TavroGames::TavroAdsManager::API
