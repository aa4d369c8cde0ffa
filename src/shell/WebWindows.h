#pragma once

// The shell's web module windows ("Home" and "About" of the "Tabs" lines).
class TWebWindows
{
public:
    static void Register();
};
