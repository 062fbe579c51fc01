#pragma once
#include "Console.h"

#include <iostream>

// The windows' messages for the command-line imports, on standard output.
class MensagensNaSaida : public MensagensNoConsole {
public:
    MensagensNaSaida() : MensagensNoConsole(std::cout) {}
};
