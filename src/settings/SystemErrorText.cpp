#include "SystemErrorText.h"

#include "platform/SystemErrors.h"

#include <QRegularExpression>

#include <cerrno>
#include <utility>

namespace {

struct Reason
{
    const char* english; // as the system or the engine writes it
    const char* chinese;
};

// The engine's phrases first: their message often ends with the system's
// reason as well, and the engine's says more.
constexpr Reason kEngineReasons[] = {
    {"Database already opened with engine instance, incompatible with current", "数据库正被另一个程序打开"},
    {"is not a valid database", "不是有效的数据库文件"},
    {"unsupported on-disk structure", "数据库文件的版本不受支持"},
    {"lock time-out on wait transaction", "等待数据库锁超时"},
    {"deadlock", "数据库操作冲突"},
    {"update conflicts with concurrent update", "数据正被另一处修改"},
    {"violation of PRIMARY or UNIQUE KEY constraint", "数据重复"},
    {"Unable to complete network request to host", "无法连接数据库服务器"},
    {"Your user name and password are not defined", "数据库用户名或密码不对"},
    {"connection shutdown", "数据库连接已断开"},
    {"database file appears corrupt", "数据库文件已损坏"},
};

// The system's reasons, by errno code: their English text is taken from
// the C library itself.
constexpr std::pair<int, const char*> kErrnoReasons[] = {
    {ENOENT, "文件或文件夹不存在"},     {EACCES, "没有访问权限"},       {EPERM, "不允许的操作"},
    {ENOSPC, "磁盘空间不足"},           {EDQUOT, "超出磁盘配额"},       {EROFS, "磁盘是只读的"},
    {EEXIST, "文件已存在"},             {EISDIR, "这是一个文件夹"},     {ENOTDIR, "路径中有一项不是文件夹"},
    {ENOTEMPTY, "文件夹不是空的"},      {EBUSY, "设备或文件正忙"},      {EIO, "磁盘读写错误"},
    {ENAMETOOLONG, "文件名太长"},       {EMFILE, "打开的文件太多"},     {EXDEV, "不能跨磁盘移动"},
    {ETXTBSY, "文件正在使用"},          {ENODEV, "设备不存在"},         {ENXIO, "设备不存在"},
    {ETIMEDOUT, "连接超时"},            {ECONNREFUSED, "连接被拒绝"},   {EHOSTUNREACH, "无法到达主机"},
    {ENOMEM, "内存不足"},               {EINVAL, "参数无效"},
};

// Puts the Chinese reason before each place the English one stands.
QString withReason(QString text, const QString& english, const QString& chinese)
{
    qsizetype at = text.indexOf(english, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        // Already explained: "中文（English）" or "中文：English".
        const QString before = text.left(at);
        const bool explained = before.endsWith(chinese + QStringLiteral("（")) ||
                               before.endsWith(chinese + QStringLiteral("：")) ||
                               before.endsWith(chinese + QStringLiteral(" ("));
        QString replacement = text.mid(at, english.size());
        if (!explained) {
            // Inside brackets already: "（中文：English）", else "中文（English）".
            const bool bracketed = before.endsWith(QStringLiteral("（")) || before.endsWith(QLatin1Char('('));
            replacement = bracketed ? chinese + QStringLiteral("：") + replacement
                                    : chinese + QStringLiteral("（") + replacement + QStringLiteral("）");
        }
        text.replace(at, english.size(), replacement);
        at = text.indexOf(english, at + replacement.size(), Qt::CaseInsensitive);
    }
    return text;
}

} // namespace

namespace TSystemErrorText {

QString Explained(const QString& text)
{
    QString result = text;
    for (const Reason& reason : kEngineReasons)
        result = withReason(result, QString::fromUtf8(reason.english), QString::fromUtf8(reason.chinese));
    for (const auto& [code, chinese] : kErrnoReasons)
        result = withReason(result, wx::platform::englishErrorText(code), QString::fromUtf8(chinese));
    return result;
}

QString OfErrno(int code)
{
    return Explained(wx::platform::englishErrorText(code));
}

} // namespace TSystemErrorText
