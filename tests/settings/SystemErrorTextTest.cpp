/*
 * Feeds messages through TSystemErrorText::Explained and expects a Chinese explanation in front of
 * an English reason it knows, with the English kept for whoever has to look it up.
 */
#include "settings/SystemErrorText.h"

#include <QString>

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemErrorText, EnglishReasonsAreExplainedInChinese)
{
    struct Case
    {
        const char* name;
        QString text;
        QString explained;
    };
    // A reason already in brackets gets its explanation inside them; a bare one is put in brackets
    // behind it.
    const Case cases[] = {
        {"a system reason", "无法写入文件：/x/y.csv（No such file or directory）",
         "无法写入文件：/x/y.csv（文件或文件夹不存在：No such file or directory）"},
        {"a bare reason", "No space left on device", "磁盘空间不足（No space left on device）"},
        {"the engine's", "I/O error. Database already opened with engine instance, incompatible with current",
         "I/O error. 数据库正被另一个程序打开（Database already opened with engine instance, incompatible with "
         "current）"},
        {"already explained", "磁盘空间不足（No space left on device）", "磁盘空间不足（No space left on device）"},
        {"nothing to explain", "快递单号为空，请输入快递单号！", "快递单号为空，请输入快递单号！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TSystemErrorText::Explained(c.text), c.explained);
        // The expected text goes in again and must come back unchanged, so explaining a message
        // twice adds nothing.
        EXPECT_EQ(TSystemErrorText::Explained(c.explained), c.explained) << "explained once only";
    }
    EXPECT_EQ(TSystemErrorText::OfErrno(EACCES), "没有访问权限（Permission denied）");
}
