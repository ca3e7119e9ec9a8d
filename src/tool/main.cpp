#include <iostream>

#include "SongCommands.h"
#include "ToolCommands.h"
#include "platform/LazyPitchBackend.h"
#include "platform/LazySongBackend.h"

int main(int argc, char* argv[]) {
    // The song and pitch modules load only when a song command asks for them.
    kavrel::LazySongBackend songs(kavrel::LazySongBackend::besideProgram());
    const std::unique_ptr<kavrel::LazyPitchBackend> pitch =
        kavrel::LazyPitchBackend::besideProgram();
    return kavrel::runTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                           std::cerr, {&songs, pitch.get()});
}
