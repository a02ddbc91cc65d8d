// Which buttons a message popup shows.
#pragma once

enum class PopupType { OK = 0, YES_NO = 1 };
