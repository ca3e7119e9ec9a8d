// A stand-in for the outside sequencer: one top-level X window with the given title that
// writes every key it receives to a log, one line per event ("down :", "up Left").
//   key_receiver TITLE LOG [--wm-name-only]
// Once its window is mapped it writes the window id (decimal) to LOG.id. With
// --wm-name-only the title is set as WM_NAME alone, as older toolkits do.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE LOG [--wm-name-only]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const std::string logPath = argv[2];
    const bool wmNameOnly = argc > 3 && std::strcmp(argv[3], "--wm-name-only") == 0;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 40, 240, 120,
                                              1, BlackPixel(display, 0), WhitePixel(display, 0));
    XTextProperty name{};
    char* titleText = const_cast<char*>(title.c_str());
    Xutf8TextListToTextProperty(display, &titleText, 1, XStdICCTextStyle, &name);
    XSetWMName(display, window, &name);
    XFree(name.value);
    if (!wmNameOnly) {
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
    }
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(display, window);

    FILE* log = std::fopen(logPath.c_str(), "w");
    if (!log) {
        return 1;
    }
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            const std::string idPath = logPath + ".id";
            std::ofstream(idPath + ".tmp") << window << '\n';
            std::rename((idPath + ".tmp").c_str(), idPath.c_str());
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            char text[8] = {};
            KeySym keysym = NoSymbol;
            const int length = XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
            const char* keysymName = XKeysymToString(keysym);
            const std::string key = length == 1 && text[0] > ' ' ? std::string(text, 1)
                                    : keysymName                 ? keysymName
                                                                 : "?";
            std::fprintf(log, "%s %s\n", event.type == KeyPress ? "down" : "up", key.c_str());
            std::fflush(log);
        }
    }
}
