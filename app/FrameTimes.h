// Frame times of a window run for the benchmarks: with FACEDROP_FRAME_TIMES=FILE, the work of every frame
// (from the end of one frame's pacing wait to the start of the next: events, update, drawing, present) is
// kept in memory and written to FILE at exit, one line a frame:
//   <seconds since start> <work in ms> <what the frame showed>
// where the last word is "falling" while a gameplay part falls, "scrolling" while a face-list scroll
// view is dragged or gliding, else the top screen's name. Off (and free) without the variable.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace facedrop_app {

class FrameTimes {
 public:
  FrameTimes();  // reads FACEDROP_FRAME_TIMES
  ~FrameTimes();
  FrameTimes(const FrameTimes&) = delete;
  FrameTimes& operator=(const FrameTimes&) = delete;

  // Around the pacing wait: the frame's work ends before it and the next frame's begins after it.
  void BeforePace();
  void AfterPace();

  // What a frame showed, as written in the file.
  static std::string Tag();

 private:
  struct Frame {
    float at, ms;
    std::string tag;
  };
  std::string _path;
  std::chrono::steady_clock::time_point _begin{};
  std::vector<Frame> _frames;
};

}  // namespace facedrop_app
