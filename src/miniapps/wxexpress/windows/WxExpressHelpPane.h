#pragma once

class TWebPane;

// The help pane under the list of sendings: the maker's help page when it
// comes within the pane's time-out, the program's own help page otherwise
// (at once, and for good when the service is turned off).
class TWxExpressHelpPane
{
public:
    static void Load(TWebPane* pane);
};
