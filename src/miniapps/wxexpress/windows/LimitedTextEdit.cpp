#include "LimitedTextEdit.h"

#include "settings/TextUtils.h"
#include "ui/Procedure.h"

#include <QKeyEvent>

TLimitedTextEdit::TLimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &TLimitedTextEdit::enforceLimit);
    connect(this, &TLimitedTextEdit::InputRejected, this, [this] {
        QString hint = QStringLiteral("最多只能输入%1个字符").arg(m_maxLength);
        if (toPlainText().contains(QLatin1Char('\n')))
            hint += QStringLiteral("（每个换行算2个字符）");
        TProcedure::ShowHintText(this, hint, 48, 1500);
    });
}

void TLimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_noNewLines && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLimitedTextEdit::enforceLimit()
{
    if (m_enforcing)
        return;
    const QString text = toPlainText();
    // The text is stored with CR LF line breaks, so the limit applies to that
    // form: a line break takes two of the column's characters.
    int excess = m_maxLength > 0 ? wx::crLfLength(text) - m_maxLength : 0;
    if (excess <= 0) {
        m_accepted = text;
        return;
    }
    // Typed or pasted text ends at the caret: what does not fit is taken off
    // there, never more than was added, and the rest of the text stays. A
    // text set as a whole is cut at its end.
    m_enforcing = true;
    const qsizetype caret = textCursor().position();
    const qsizetype added = text.size() - m_accepted.size();
    const qsizetype firstAdded = std::max<qsizetype>(0, caret - added);
    qsizetype cut = caret;
    while (added > 0 && excess > 0 && cut > firstAdded) {
        const bool pair = cut >= 2 && text.at(cut - 1).isLowSurrogate() && text.at(cut - 2).isHighSurrogate();
        const QChar c = text.at(cut - 1);
        excess -= (c == QLatin1Char('\n') || c == QLatin1Char('\r')) ? 2 : 1;
        cut -= pair ? 2 : 1;
    }
    QString kept = text.left(cut) + text.mid(caret);
    qsizetype newCaret = cut;
    if (added <= 0 || wx::crLfLength(kept) > m_maxLength) {
        kept = wx::leftCrLfLength(text, m_maxLength);
        newCaret = kept.size();
    }
    setPlainText(kept);
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(std::min(newCaret, kept.size())));
    setTextCursor(cursor);
    m_accepted = kept;
    m_enforcing = false;
    Q_EMIT InputRejected();
}
