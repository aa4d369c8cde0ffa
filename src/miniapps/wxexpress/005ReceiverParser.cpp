#include "005ReceiverParser.h"

#include <QRegularExpression>

namespace {

enum class Part { None, Name, Phone, Address };

// The province-level names, short forms: an address begins with one of
// them, and a name never is one.
const QStringList& provinces()
{
    static const QStringList names =
        QStringLiteral("北京 天津 上海 重庆 河北 山西 辽宁 吉林 黑龙江 江苏 浙江 安徽 福建 江西 山东 "
                       "河南 湖北 湖南 广东 海南 四川 贵州 云南 陕西 甘肃 青海 台湾 内蒙古 广西 西藏 "
                       "宁夏 新疆 香港 澳门")
            .split(QLatin1Char(' '));
    return names;
}

// Words of a message that say nothing about the receiver, at the beginning
// of a word (the thanks also at its end); longer ones before their starts.
const QStringList& greetings()
{
    static const QStringList words = QStringLiteral("你好 您好 谢谢啦 谢谢了 谢谢 麻烦了 麻烦你 麻烦 亲 老板 "
                                                    "请寄到 帮我寄到 寄到 寄给 收件信息 收货信息 寄件信息 收件人信息")
                                         .split(QLatin1Char(' '));
    return words;
}

// A word without the greetings at its beginning and end ("麻烦寄到",
// "李小明谢谢").
QString withoutGreetings(QString word)
{
    bool cut = true;
    while (cut && !word.isEmpty()) {
        cut = false;
        for (const QString& greeting : greetings()) {
            if (word.startsWith(greeting)) {
                word.remove(0, greeting.size());
                cut = true;
            } else if (greeting.startsWith(QStringLiteral("谢谢")) && word.endsWith(greeting)) {
                word.chop(greeting.size());
                cut = true;
            }
        }
    }
    return word;
}

QRegularExpression unicodeRegex(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression& mobilePattern()
{
    // 11 digits beginning with 1, maybe after +86, maybe in groups of 3-4-4.
    static const QRegularExpression re(QStringLiteral("(?<![0-9])(?:\\+?86[- ]?)?(1[0-9]{2})[- ]?([0-9]{4})[- ]?"
                                                      "([0-9]{4})(?![0-9])"));
    return re;
}

const QRegularExpression& landlinePattern()
{
    // Area code (maybe in brackets), the number of 7 or 8 digits, maybe an
    // extension.
    static const QRegularExpression re(QStringLiteral("(?<![0-9])\\(?(0[1-9][0-9]{1,2})\\)?[- ]?([2-9][0-9]{6,7})"
                                                      "(?:[-转]([0-9]{1,6}))?(?![0-9])"));
    return re;
}

const QRegularExpression& labelPattern()
{
    static const QRegularExpression re(
        QStringLiteral("(收件人姓名|收货人姓名|收件人|收货人|联系人|姓名|名字|手机号码|手机号|手机|联系电话|电话号码|"
                       "电话|联系方式|详细地址|收货地址|收件地址|所在地区|地址)[ ]*:"));
    return re;
}

Part partOfLabel(const QString& label)
{
    if (label.contains(QStringLiteral("地址")) || label == QStringLiteral("所在地区"))
        return Part::Address;
    if (label.contains(QStringLiteral("电话")) || label.contains(QStringLiteral("手机")) ||
        label == QStringLiteral("联系方式"))
        return Part::Phone;
    return Part::Name;
}

const QRegularExpression& separators()
{
    static const QRegularExpression re(QStringLiteral("[\\s,;、|/:]+"));
    return re;
}

bool isAsciiWordChar(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// Address pieces joined as one line: blanks only between Latin words or
// numbers, where they are needed to read them.
void appendAddress(QString& address, const QString& piece)
{
    if (piece.isEmpty())
        return;
    if (!address.isEmpty() && isAsciiWordChar(address.back()) && isAsciiWordChar(piece.front()))
        address += QLatin1Char(' ');
    address += piece;
}

// The position of a province name inside the text, or -1.
qsizetype provinceAt(const QString& text)
{
    qsizetype best = -1;
    for (const QString& province : provinces()) {
        const qsizetype at = text.indexOf(province);
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

class Parser
{
public:
    T005ReceiverParser::Receiver Run(const QString& pasted)
    {
        // Full-width digits, letters, blanks and punctuation as ASCII.
        QString text = pasted.normalized(QString::NormalizationForm_KC);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text = takePhone(text);

        // The pieces between labels, each with the part its label names.
        qsizetype from = 0;
        Part part = Part::None;
        QRegularExpressionMatchIterator labels = labelPattern().globalMatch(text);
        while (labels.hasNext()) {
            const QRegularExpressionMatch label = labels.next();
            takePiece(part, text.mid(from, label.capturedStart() - from));
            part = partOfLabel(label.captured(1));
            from = label.capturedEnd();
        }
        takePiece(part, text.mid(from));
        return m_receiver;
    }

private:
    QString takePhone(QString text)
    {
        QRegularExpressionMatch match = mobilePattern().match(text);
        if (match.hasMatch()) {
            m_receiver.Phone = match.captured(1) + match.captured(2) + match.captured(3);
        } else {
            match = landlinePattern().match(text);
            if (!match.hasMatch())
                return text;
            m_receiver.Phone = match.captured(1) + QLatin1Char('-') + match.captured(2);
            if (!match.captured(3).isEmpty())
                m_receiver.Phone += QLatin1Char('-') + match.captured(3);
        }
        // The number's place separates what was before it from what follows.
        return text.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("\n"));
    }

    void takePiece(Part part, const QString& piece)
    {
        if (part == Part::Address) {
            // A labelled address runs to the end of its line, blanks and
            // commas included.
            const qsizetype end = piece.indexOf(QLatin1Char('\n'));
            for (const QString& word : piece.left(end).split(separators(), Qt::SkipEmptyParts))
                appendAddress(m_receiver.Address, word);
            if (end >= 0)
                takeUnlabelled(piece.mid(end + 1));
            return;
        }
        QStringList words = piece.split(separators(), Qt::SkipEmptyParts);
        if (part == Part::Name && !words.isEmpty() && m_receiver.Name.isEmpty())
            m_receiver.Name = words.takeFirst();
        takeWords(words);
    }

    void takeUnlabelled(const QString& piece) { takeWords(piece.split(separators(), Qt::SkipEmptyParts)); }

    void takeWords(const QStringList& words)
    {
        for (const QString& pasted : words) {
            const QString word = withoutGreetings(pasted);
            if (word.isEmpty())
                continue;
            if (m_receiver.Name.isEmpty() && T005ReceiverParser::LooksLikeName(word)) {
                m_receiver.Name = word;
                continue;
            }
            // "王五广东省深圳市…": a name written straight before the province.
            const qsizetype province = m_receiver.Name.isEmpty() ? provinceAt(word) : -1;
            if (province >= 2 && T005ReceiverParser::LooksLikeName(word.left(province))) {
                m_receiver.Name = word.left(province);
                appendAddress(m_receiver.Address, word.mid(province));
                continue;
            }
            appendAddress(m_receiver.Address, word);
        }
    }

    T005ReceiverParser::Receiver m_receiver;
};

} // namespace

QString T005ReceiverParser::Receiver::Text() const
{
    QStringList lines;
    for (const QString& line : {Name, Phone, Address}) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

T005ReceiverParser::Receiver T005ReceiverParser::Parse(const QString& pasted)
{
    return Parser().Run(pasted);
}

bool T005ReceiverParser::LooksLikeName(const QString& piece)
{
    static const QRegularExpression chinese = unicodeRegex(QStringLiteral("^[\\p{Han}·]{2,4}(先生|女士|小姐)?$"));
    static const QRegularExpression latin(QStringLiteral("^[A-Za-z][A-Za-z.'-]{1,19}$"));
    static const QRegularExpression placeEnd =
        unicodeRegex(QStringLiteral("(省|市|区|县|旗|镇|乡|村|路|街|号|楼|室)$"));
    if (latin.match(piece).hasMatch())
        return true;
    return chinese.match(piece).hasMatch() && !placeEnd.match(piece).hasMatch() && provinceAt(piece) < 0;
}
