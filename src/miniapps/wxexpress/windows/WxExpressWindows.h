#pragma once

// Registers the WeChat express module window under its class name, so that
// the configuration's "Tabs" line finds it, and the import commands of the
// database menu.
class TWxExpressWindows
{
public:
    static void Register();
};
