// facegen: draws every face, part and interface sprite of the game from the descriptions in
// tools/content, writes the stage assets and animation controllers, and the contact sheet.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Faces.h"
#include "Ui.h"

namespace {

void Usage() {
  std::puts(
      "usage: facegen [--content DIR] [--out DIR] [--sheet FILE] [--only faces|ui]\n"
      "  --content DIR  source descriptions (default tools/content)\n"
      "  --out DIR      assets folder to write (default assets)\n"
      "  --sheet FILE   also render the contact sheet of all faces to FILE (PNG)\n"
      "  --ui-sheet FILE  also render every interface sprite onto one page (PNG)\n"
      "  --only WHAT    generate only the faces or only the interface art\n"
      "  --clean        first delete the folders this tool writes (Sprites/Faces, SetDetail, "
      "Animations/Faces, UI)\n"
      "  --zoom Z, --cols N, --pick s_1,c_2  contact sheet scale, columns, and a subset of faces");
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path content = "tools/content", out = "assets", sheet, uiSheet;
  std::string only, pick;
  double zoom = 1;
  bool clean = false;
  int cols = 6;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves i onto it, so the loop's own increment then steps past the
    // value. With `--zoom 2` it returns "2" and the loop resumes after it. A flag in last place
    // ends the process with status 2, so the branches below need no check for a missing value.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "facegen: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--content")
      content = value();
    else if (a == "--out")
      out = value();
    else if (a == "--sheet")
      sheet = value();
    else if (a == "--only")
      only = value();
    else if (a == "--ui-sheet")
      uiSheet = value();
    else if (a == "--clean")
      clean = true;
    else if (a == "--zoom")
      zoom = std::stod(value());
    else if (a == "--cols")
      cols = std::stoi(value());
    else if (a == "--pick")
      pick = value();
    else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "facegen: unknown argument %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  try {
    // Removing what was generated before keeps faces or parts that were deleted from lingering.
    if (clean && (only.empty() || only == "faces"))
      for (const char* dir : {"Sprites/Faces", "SetDetail", "Animations/Faces"})
        std::filesystem::remove_all(out / dir);
    // Each deletion is tied to the same `--only` test as the generation that refills the folder:
    // `--only ui --clean` empties UI and leaves the face folders alone.
    if (clean && (only.empty() || only == "ui")) std::filesystem::remove_all(out / "UI");
    if (only.empty() || only == "faces") {
      auto faces = facegen::GenerateFaces(content, out);
      std::printf("facegen: %zu faces written to %s\n", faces.size(), out.c_str());
      if (!sheet.empty()) {
        if (!pick.empty()) {
          // A close look at a few faces: --pick s_1,c_3
          std::vector<facegen::FaceSummary> chosen;
          // Commas around both the list and the id make the match whole: with pick `s_10,c_2` the
          // id s_1 is not chosen, since the search is for `,s_1,`. Chosen faces keep the order
          // GenerateFaces returned, an id that matches nothing is passed over, and a space inside
          // the list would spoil the match beside it.
          for (auto& f : faces)
            if (("," + pick + ",").find("," + f.id + ",") != std::string::npos) chosen.push_back(f);
          faces = chosen;
        }
        // Picking narrows the sheet alone: GenerateFaces has already run for the whole set.
        facegen::RenderContactSheet(faces, out, sheet, zoom, cols);
        std::printf("facegen: contact sheet %s\n", sheet.c_str());
      }
    }
    if (only.empty() || only == "ui") {
      int n = facegen::GenerateUi(content, out);
      std::printf("facegen: %d interface sprites written to %s\n", n, out.c_str());
      if (!uiSheet.empty()) {
        facegen::RenderUiSheet(content, out, uiSheet);
        std::printf("facegen: interface sheet %s\n", uiSheet.c_str());
      }
    }
  } catch (const std::exception& e) {
    // Failures while generating or drawing give status 1 and a bad command line gives 2, so a
    // script can tell them apart.
    std::fprintf(stderr, "facegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
