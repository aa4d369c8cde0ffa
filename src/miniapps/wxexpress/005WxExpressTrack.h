#pragma once

#include "miniapps/wxexpress/Entity_005_WxExpressTrack.h"

// A track with what the program does with it.
class T005WxExpressTrack : public TEntity_005_WxExpressTrack
{
public:
    // The WeChat message for this track, each line ending with CR LF; empty
    // when the company is not known.
    QString MakeText_WxCode() const;
    // The message after an empty line, followed by the remark when there is
    // one; empty when the company is not known.
    QString MakeText_WxCodeWithRemark() const;
};
