#include "005ReceiverParser.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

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
// of a word (the thanks also at its end): greetings, and the lead-ins
// people write before the receiver ("麻烦寄到这里", "地址是", "收件人"),
// which also name a part when they stand without a colon.
const QStringList& greetings()
{
    static const QStringList words = [] {
        QStringList list = QStringLiteral("你好 您好 谢谢啦 谢谢了 谢谢 麻烦了 麻烦你 麻烦 亲 老板 哈 "
                                          "请寄到 帮我寄到 帮忙寄到 寄到这里 寄这里 发到这里 寄到 寄给 寄往 发到 发给 "
                                          "收件信息 收货信息 寄件信息 收件人信息 收件人是 收件人 收货人是 收货人 "
                                          "姓名是 姓名 名字是 名字 地址是 地址 电话是 电话 手机号是 手机号 手机是 手机")
                               .split(QLatin1Char(' '));
        // Longer ones first, so that "寄到这里" is cut whole and not as "寄到".
        std::stable_sort(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return list;
    }();
    return words;
}

// A name without the "收" people put after it ("王五收").
QString nameOf(const QString& word)
{
    if (word.size() >= 3 && word.endsWith(QStringLiteral("收")) && T005ReceiverParser::LooksLikeName(word.chopped(1)))
        return word.chopped(1);
    return word;
}

// Words that point at the receiver rather than name it ("寄到这里"): never
// a name, and dropped.
bool isPointer(const QString& word)
{
    static const QStringList words =
        QStringLiteral("这里 这儿 这边 这个 下面 如下 以下 这个地址 下面地址 以下地址").split(QLatin1Char(' '));
    return words.contains(word);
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
    return isPointer(word) ? QString() : word;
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

// Stands in the text where the phone number was: the words beside it are
// the ones next to the phone.
const QChar kPhoneMark(0xE000);

// The clauses before a line's first colon that talk about the sending
// ("老板你好，麻烦寄到这里：", "帮我寄一下，地址如下："): no part of the
// receiver. A colon that ends a label is left to the labels.
QString withoutLeadIns(const QString& text)
{
    static const QRegularExpression leadIn(
        QStringLiteral("寄|发到|发给|发往|发个|发一下|地址|收件|收货|信息|如下|以下"));
    static const QRegularExpression clauseEnds(QStringLiteral("[\\s,;。!?]+"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QRegularExpressionMatch label = labelPattern().match(line);
        if (label.hasMatch() && label.capturedEnd() == colon + 1)
            continue;
        QStringList kept;
        for (const QString& clause : line.left(colon).split(clauseEnds, Qt::SkipEmptyParts)) {
            if (!leadIn.match(clause).hasMatch())
                kept << clause;
        }
        line = kept.join(QLatin1Char(' ')) + QLatin1Char(' ') + line.mid(colon + 1);
    }
    return lines.join(QLatin1Char('\n'));
}

class Parser
{
public:
    T005ReceiverParser::Receiver Run(const QString& pasted)
    {
        // Full-width digits, letters, blanks and punctuation as ASCII.
        QString text = pasted.normalized(QString::NormalizationForm_KC);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text = withoutLeadIns(takePhone(text));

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
        placeWords();
        return m_receiver;
    }

private:
    // A word of the message in its order; the name is chosen among them once
    // all are known.
    struct Word
    {
        QString text;
        bool labelled = false; // of a labelled address: never the name
        bool phone = false;    // the phone number's place
    };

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
        return text.replace(match.capturedStart(), match.capturedLength(),
                            QStringLiteral("\n") + kPhoneMark + QStringLiteral("\n"));
    }

    void takePiece(Part part, const QString& piece)
    {
        if (part == Part::Address) {
            // A labelled address runs to the end of its line, blanks and
            // commas included.
            const qsizetype end = piece.indexOf(QLatin1Char('\n'));
            for (const QString& word : piece.left(end).split(separators(), Qt::SkipEmptyParts))
                m_words.push_back({word, true, false});
            if (end >= 0)
                takeWords(piece.mid(end + 1).split(separators(), Qt::SkipEmptyParts));
            return;
        }
        QStringList words = piece.split(separators(), Qt::SkipEmptyParts);
        if (part == Part::Name && !words.isEmpty() && words.first() != kPhoneMark && m_receiver.Name.isEmpty())
            m_receiver.Name = words.takeFirst();
        takeWords(words);
    }

    void takeWords(const QStringList& words)
    {
        for (const QString& pasted : words) {
            if (pasted == kPhoneMark) {
                m_words.push_back({QString(), false, true});
                continue;
            }
            const QString word = withoutGreetings(pasted);
            if (!word.isEmpty())
                m_words.push_back({word, false, false});
        }
    }

    bool nextToPhone(size_t i) const
    {
        return (i > 0 && m_words[i - 1].phone) || (i + 1 < m_words.size() && m_words[i + 1].phone);
    }

    // The word that names the receiver: one next to the phone wins ("这里 …
    // 严二十 177…"), also at the end of a labelled address line ("地址：…号，
    // 严二十，177…"); else the first unlabelled one that looks like a name.
    std::optional<size_t> nameWord() const
    {
        std::optional<size_t> first;
        for (size_t i = 0; i < m_words.size(); ++i) {
            const Word& word = m_words[i];
            if (word.phone || !T005ReceiverParser::LooksLikeName(word.text))
                continue;
            if (nextToPhone(i))
                return i;
            if (!first && !word.labelled)
                first = i;
        }
        return first;
    }

    // "王五广东省深圳市…": a name written straight before the province of
    // the first word that holds one.
    void takeNameBeforeProvince()
    {
        for (Word& word : m_words) {
            if (word.labelled || word.phone)
                continue;
            const qsizetype province = provinceAt(word.text);
            if (province >= 2 && T005ReceiverParser::LooksLikeName(word.text.left(province))) {
                m_receiver.Name = word.text.left(province);
                word.text.remove(0, province);
                return;
            }
        }
    }

    void placeWords()
    {
        std::optional<size_t> name;
        if (m_receiver.Name.isEmpty()) {
            name = nameWord();
            if (name)
                m_receiver.Name = nameOf(m_words[*name].text);
            else
                takeNameBeforeProvince();
        }
        for (size_t i = 0; i < m_words.size(); ++i) {
            if (i != name && !m_words[i].phone)
                appendAddress(m_receiver.Address, m_words[i].text);
        }
    }

    T005ReceiverParser::Receiver m_receiver;
    std::vector<Word> m_words;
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
