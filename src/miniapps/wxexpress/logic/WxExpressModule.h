#pragma once

// Everything the WeChat express mini-app sets up while the program
// initialises, before the start-up sequence runs: its company list and its
// classes in the class registries.
class TWxExpressModule
{
public:
    static void Initialise();
};
