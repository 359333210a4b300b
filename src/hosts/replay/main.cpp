/*
 * Hands the command line, less the program's name, to replay and exits with the status it returns.
 */
#include <iostream>
#include <vector>

#include "hosts/replay/replay.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return hosts::replay(arguments, std::cout, std::cerr);
}
