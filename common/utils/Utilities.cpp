#include "common/utils/Utilities.h"
