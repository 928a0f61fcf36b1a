// A program with one X11 window, as a game has, for the foreground watcher's tests: its WM_CLASS,
// _NET_WM_PID and WM_CLIENT_MACHINE are what the arguments say (by default its own pid and this
// machine's name). Built under two names, so that the tests see two different executables.
//   foreground_window INSTANCE CLASS [PID [MACHINE]]
// Prints the window's id once the server has it, then reads commands from standard input:
//   destroy   destroys the window and prints "destroyed" once the server has done it
// and ends at the end of its input.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: foreground_window INSTANCE CLASS [PID [MACHINE]]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
  XClassHint hint{argv[1], argv[2]};
  XSetClassHint(display, window, &hint);
  const unsigned long pid = argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  std::string machine;
  if (argc == 5) {
    machine = argv[4];
  } else {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    machine = name;
  }
  XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(machine.data()), static_cast<int>(machine.size()));
  XMapWindow(display, window);
  XSync(display, False);
  std::cout << window << std::endl;

  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "destroy") {
      XDestroyWindow(display, window);
      XSync(display, False);
      std::cout << "destroyed" << std::endl;
    }
  }
  XCloseDisplay(display);
  return 0;
}
