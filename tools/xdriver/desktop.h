#pragma once
// Desktops to run programs on, as people's are: the bare virtual X server of xdriver.h, the same
// server with a window manager (openbox), which frames windows and gives them the focus, or a
// Wayland session (Weston on the virtual server, its output one window there), whose Xwayland
// serves the programs. Display numbers are the servers' own choice, and every process a desktop
// starts ends with it, also when the process that owns it is killed.
#include "xdriver.h"

#include <sys/types.h>

#include <string>

namespace xdriver {

enum class DesktopKind { Bare, Openbox, Weston };

// The kind called "bare", "openbox" or "weston"; throws std::invalid_argument for another name.
DesktopKind desktopKind(const std::string &name);

class Desktop {
 public:
  explicit Desktop(DesktopKind kind = DesktopKind::Bare, int width = 640, int height = 480);
  ~Desktop();
  Desktop(const Desktop &) = delete;
  Desktop &operator=(const Desktop &) = delete;

  DesktopKind kind() const { return kind_; }
  const std::string &name() const { return name_; }  // the DISPLAY of its programs, ":N"
  Display *display() const { return display_; }      // the driver's connection to that display

  // Whether windows open where their programs ask: a Wayland compositor places them itself.
  bool placesWindowsAsAsked() const { return kind_ != DesktopKind::Weston; }

  // Waits until the desktop has taken a program's new window on: framed and given the focus by
  // the window manager, and in a Wayland session also shown by the compositor where X has it,
  // so that input goes where the driver aims. True when that happened within `seconds`.
  bool waitUntilManaged(Window window, double seconds = kPatience);

  // What went wrong with the desktop's servers so far, with what they wrote: empty while the
  // window manager or compositor and Xwayland run.
  std::string trouble();

  // What the window manager or compositor, and the Xwayland it started, have written so far.
  std::string log() const;

 private:
  // Starts the window manager or compositor; `ownNetwork` gives it a network namespace of its
  // own.
  void startManager(const std::vector<std::string> &argv, bool ownNetwork = false);
  bool managerEnded();
  void waitForOpenbox();
  void connectToXwayland();
  void moveSeatPointer(int x, int y);
  void stopManager();

  DesktopKind kind_;
  VirtualDisplay screen_;  // the X server underneath; a Wayland session's output is on it
  std::string directory_;  // private: the log, and the compositor's XDG_RUNTIME_DIR
  pid_t manager_ = -1;     // openbox or weston, the leader of its own process group
  bool managerEnded_ = false;
  int managerStatus_ = 0;
  std::string name_;
  Display *display_ = nullptr;
  Window output_ = 0;      // the compositor's output window on screen_
  int abstractHold_ = -1;  // Xwayland's number's abstract socket here, bound, not listened on
};

}  // namespace xdriver
