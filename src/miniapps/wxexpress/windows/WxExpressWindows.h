#pragma once

// Registers the WeChat express module window under its class name, so that
// the configuration's "Tabs" line finds it.
class TWxExpressWindows
{
public:
    static void Register();
};
