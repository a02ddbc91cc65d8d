// Which buttons a message popup shows.
#pragma once

namespace shell {

enum class PopupType { OK = 0, YES_NO = 1 };

}  // namespace shell
