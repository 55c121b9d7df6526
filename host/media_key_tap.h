#pragma once
// A source of media-key presses that is started and stopped, and the key values it reports.
#include <functional>
#include <optional>

class MediaKeyTap {
 public:
  // The values a tap reports; 3, 4 and anything above 6 are keys the application does not use.
  enum Key { playPause = 0, previous = 1, next = 2, volumeUp = 5, volumeDown = 6 };
  // Runs once per press, on the main thread.
  using Handler = std::function<void(int mediaKey)>;

  virtual ~MediaKeyTap() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // What the prompter says of its pause, for taps that show a playback state; none while it does not.
  virtual void setPaused(std::optional<bool>) {}
};
