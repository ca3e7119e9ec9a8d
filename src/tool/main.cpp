#include <iostream>

#include "ToolCommands.h"

int main(int argc, char* argv[]) {
    return kavrel::runTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
