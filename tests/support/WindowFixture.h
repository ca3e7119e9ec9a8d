#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

#include "FakeDesktop.h"
#include "FindControl.h"
#include "ManualClock.h"
#include "MemorySettings.h"
#include "RecordingMidiOutput.h"
#include "ScriptedDialogs.h"
#include "app/MainWindow.h"

namespace kavrel::testing {

// The main window over fakes: scripted dialogs, settings in memory, a MIDI output that records
// what it is sent (stamped by a manual clock) and a desktop in memory. A test class derives from
// it beside QObject; each test starts from fresh parts.
class WindowFixture {
  protected:
    WindowFixture() { freshParts(); }

    // New parts and no window: a test may prepare the parts before the window reads them.
    void freshParts() {
        window.reset();
        dialogs = ScriptedDialogs{};
        settings = MemorySettings{};
        clock = std::make_unique<ManualClock>();
        output = std::make_unique<RecordingMidiOutput>(*clock);
        desktop = FakeDesktop{};
    }

    // What a window over the parts is made with; `windows` replaces the desktop in memory (the
    // real one, for tests on an X server).
    WindowBackends backends(WindowServices* windows = nullptr) {
        return {dialogs, settings, *output, windows ? *windows : desktop, {}};
    }
    void makeWindow(WindowServices* windows = nullptr) {
        window = std::make_unique<MainWindow>(backends(windows));
    }

    // Makes the window when there is none and shows it; false when it never became visible.
    bool showWindow() {
        if (!window) {
            makeWindow();
        }
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Fresh parts and a shown, active window with the melody list focused: where most tests
    // start.
    bool openWindowOnTheList() {
        freshParts();
        if (!showWindow()) {
            return false;
        }
        window->activateWindow();
        find<QWidget>("ListView1")->setFocus();
        return true;
    }

    Workspace& ws() { return window->form().workspace(); }

    template <typename T>
    T* find(const char* name) {
        return findControl<T>(window.get(), name);
    }

    ScriptedDialogs dialogs;
    MemorySettings settings;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<RecordingMidiOutput> output;
    FakeDesktop desktop;
    std::unique_ptr<MainWindow> window;  // last: it goes before the parts it uses
};

}  // namespace kavrel::testing
