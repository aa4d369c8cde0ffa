/*
 * Prepares waybill numbers, receiver texts and courier names for display and checks. Normalise()
 * comes first for a number: the other T005WaybillNo methods expect its output and do not strip
 * blanks or full-width forms themselves. Problem() and CutProblem() return a message for the user,
 * or an empty string when there is nothing to object to. CompanyOfShape(), ShapeIsCertain() and
 * ShortestLength() describe the same number formats and have to agree with each other.
 */
#include "005WxExpressUtils.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "settings/TextUtils.h"

#include <QRegularExpression>

namespace {

QString removeEnding(const QString& text, const QString& ending)
{
    // Only ASCII letters may differ in case; the endings here hold none, so
    // an exact comparison is the same thing.
    return text.endsWith(ending) ? text.left(text.size() - ending.size()) : text;
}

QString maskTail(const QString& waybillNo, int masked)
{
    // A number of six characters or fewer gives an empty text, not a masked one. From seven on the
    // length is kept: "1234567" with four masked becomes "123****".
    if (waybillNo.size() <= 6)
        return {};
    return waybillNo.left(waybillNo.size() - masked) + QString(masked, QLatin1Char('*'));
}

} // namespace

QString T005WxExpressUtils::RemoveRightChars_ForCompanyName(const QString& companyName)
{
    // The inner call runs first, so "顺丰速运快递" loses both endings and becomes "顺丰", while "顺丰快递速运"
    // loses the last one alone.
    return removeEnding(removeEnding(companyName, QStringLiteral("快递")), QStringLiteral("速运"));
}

QString T005WxExpressUtils::WaybillNoToxxx(const QString& waybillNo)
{
    return maskTail(waybillNo, 3);
}

QString T005WxExpressUtils::WaybillNoToxxxx(const QString& waybillNo)
{
    return maskTail(waybillNo, 4);
}

QString TMyUtil::GetLine_ReceiverAddress(const QString& receiverAddress)
{
    QString line = wx::trimBlanks(receiverAddress);
    // A CR LF pair turns into two line feeds, then two commas, which the last replacement joins
    // into one. Since that runs once, three breaks in a row still leave two commas.
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    line.replace(QLatin1Char('\n'), QStringLiteral("，"));
    // QString::replace scans left to right without overlap, once.
    line.replace(QStringLiteral("，，"), QStringLiteral("，"));
    return line;
}

QString T005WaybillNo::Normalise(const QString& typed)
{
    QString number;
    number.reserve(typed.size());
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        // Drops the ideographic space, the line end a scanner may send and invisible characters
        // such as the zero-width space, anywhere in the number and not just at its ends.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        // The full-width forms of "!" to "~" sit 0xFEE0 above them.
        if (u >= 0xFF01 && u <= 0xFF5E)
            number.append(QChar(static_cast<char16_t>(u - 0xFEE0)));
        else
            number.append(c);
    }
    return number;
}

QString T005WaybillNo::Problem(const QString& normalised)
{
    for (qsizetype i = 0; i < normalised.size(); ++i) {
        const QChar c = normalised.at(i);
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) {
            // A character beyond the basic plane takes two UTF-16 units; both are shown, as half
            // of one would not be readable.
            const QString shown = c.isHighSurrogate() && i + 1 < normalised.size() ? normalised.mid(i, 2) : QString(c);
            return QStringLiteral("快递单号中不能有“%1”这样的字符，请检查快递单号！").arg(shown);
        }
    }
    // Asked before the length, so that 16 characters read twice (32) get the more exact message. A
    // 15-character number read twice has 30 and would pass the length check.
    if (IsDoubleRead(normalised)) {
        return QStringLiteral("快递单号%1是同一个单号读了两次（扫描枪可能扫了两次），请重新扫描！")
            .arg(normalised);
    }
    if (normalised.size() > 30) {
        return QStringLiteral("快递单号有%1个字符，超过了30个字符（扫描枪可能扫了两次），请重新扫描！")
            .arg(normalised.size());
    }
    return {};
}

int T005WaybillNo::CompanyOfShape(const QString& normalised)
{
    if (normalised.isEmpty())
        return 0;
    // Whatever does not begin with SF counts as company 2, so this is a guess; ShapeIsCertain()
    // tells whether the format bears it out.
    return normalised.startsWith(QLatin1String("SF"), Qt::CaseInsensitive) ? 1 : 2;
}

bool T005WaybillNo::ShapeIsCertain(const QString& normalised)
{
    // Eleven digits are left out, the length IsMobilePhone() accepts, so a phone number is never a
    // certain waybill number.
    static const QRegularExpression certain(QStringLiteral("^(?:SF\\d{12,13}|\\d{8,10}|DPK\\d{12})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return certain.match(normalised).hasMatch();
}

bool T005WaybillNo::IsDoubleRead(const QString& normalised)
{
    // Halves of six characters at least: shorter repeats occur in real
    // numbers ("12341234").
    const qsizetype half = normalised.size() / 2;
    return normalised.size() % 2 == 0 && half >= 6 && QStringView(normalised).left(half) == QStringView(normalised).mid(half);
}

bool T005WaybillNo::IsMobilePhone(const QString& normalised)
{
    static const QRegularExpression phone(QStringLiteral("^1[3-9]\\d{9}$"));
    return phone.match(normalised).hasMatch();
}

int T005WaybillNo::ShortestLength(int companyID)
{
    // These are the lower bounds of ShapeIsCertain(): SF with 12 digits makes 14, and plain digits
    // start at 8. The 0 for other companies keeps CutProblem() from reporting on them.
    switch (companyID) {
    case 1:
        return 14;
    case 2:
        return 8;
    default:
        return 0;
    }
}

QString T005WaybillNo::CutProblem(const QString& normalised, int companyID)
{
    // A number shaped like another courier's is a question of the courier,
    // asked on its own.
    const int shortest = ShortestLength(companyID);
    // For company 1, "SF1234567890" has 12 of 14 characters and is reported; "1234567" has the
    // shape of company 2 and is passed over here.
    if (normalised.isEmpty() || normalised.size() >= shortest || CompanyOfShape(normalised) != companyID)
        return {};
    return QStringLiteral("快递单号%1只有%2位，%3的单号至少%4位，可能没有扫全，请重新扫描或补全！")
        .arg(normalised)
        .arg(normalised.size())
        .arg(T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(companyID))
        .arg(shortest);
}
