// The drawing demonstration (`facedrop --demo` in a window, `facedrop --headless --demo --screenshot
// demo.png` as a picture): sprites with sorting,
// a particle burst, a filled bar at 0.37, a toggle, a slider, text in two sizes and a face captured by a
// second camera into a render texture shown in a raw image. Drawn headless at 540 × 960.
#pragma once
#include <string>

namespace facedrop_app {

// Builds the demo scene in the current world (the window shows it).
void BuildDemoScene();

// Builds the demo scene headless, runs a few frames and saves a screenshot; 0 on success, 1 (with an
// error line on stderr) when the screenshot cannot be written.
int RunDemo(const std::string& screenshotPath);

}  // namespace facedrop_app
