#pragma once

#include "update/UpdateParamRecord.h"

// The update's parameters for this program and its settings.
class TUpdate_UI
{
public:
    // The record for the current mini-app: the file store of [Update]
    // FileStoreUrl (else the maker's), the archive password of [Update]
    // ArchivePassword, the maker's public key, the executable's folder.
    static TUpdateParamRecord MakeParams();
};
