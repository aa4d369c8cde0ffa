#pragma once

#include "update/UpdateParamRecord.h"

// The update as the main window starts it: the parameters of this program
// and its settings, and the three seams of the main window (the check 2
// seconds after the first activation, the menu's and the top pane's check,
// the clean-up of the update folder).
class TUpdate_UI
{
public:
    // The record for the current mini-app: the file store of [Update]
    // FileStoreUrl (else the maker's), the archive password of [Update]
    // ArchivePassword, the maker's public key, the executable's folder.
    static TUpdateParamRecord MakeParams();
    static bool Update_Auto();
    static bool Update_Manual();
    // Fills the main window's seams.
    static void Install();
};
