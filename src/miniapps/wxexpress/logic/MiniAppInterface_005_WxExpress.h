#pragma once

#include "core/MiniAppInterface.h"

// This build's hooks: the track table is created, or completed, when the
// database lacks it or parts of it.
class TMiniAppInterface_005_WxExpress : public TMiniAppInterface
{
public:
    bool AlterDatabaseStruct() override;
    bool Sub_Login() override { return true; }
    QString RequiredTableForRestore() const override;
};
