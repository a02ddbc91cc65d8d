#include "Ui.h"
namespace facegen {
int GenerateUi(const std::filesystem::path&, const std::filesystem::path&) { return 0; }
}
