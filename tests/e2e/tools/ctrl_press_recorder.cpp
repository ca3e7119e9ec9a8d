// Prints the X server's timestamp of each of the next N Left Ctrl presses on the display, one
// a line, whichever client receives them: the true times of the taps a test makes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "XTestKeys.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ctrl_press_recorder COUNT\n");
        return 2;
    }
    const std::size_t count = std::strtoul(argv[1], nullptr, 10);
    kavrel::testing::CtrlPressRecorder recorder;
    std::printf("ready\n");
    std::fflush(stdout);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recorder.times().size() < count && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (uint32_t time : recorder.times()) {
        std::printf("%u\n", time);
    }
    return recorder.times().size() >= count ? 0 : 1;
}
