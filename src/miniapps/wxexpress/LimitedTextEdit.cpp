#include "LimitedTextEdit.h"

#include "settings/TextUtils.h"
#include "ui/Procedure.h"

#include <QKeyEvent>

TLimitedTextEdit::TLimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &TLimitedTextEdit::enforceLimit);
    connect(this, &TLimitedTextEdit::InputRejected, this, [this] {
        TProcedure::ShowHintText(this, QStringLiteral("最多只能输入%1个字符").arg(m_maxLength), 48, 1500);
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
    const int excess = m_maxLength > 0 ? wx::codePointCount(text) - m_maxLength : 0;
    if (excess <= 0) {
        m_accepted = text;
        return;
    }
    // Typed or pasted text ends at the caret: what does not fit is taken off
    // there, and the rest of the text stays. A text set as a whole is cut at
    // its end.
    m_enforcing = true;
    const int caret = textCursor().position();
    QString kept;
    int newCaret = 0;
    if (caret >= excess && text.size() > m_accepted.size()) {
        kept = text.left(caret - excess) + text.mid(caret);
        newCaret = caret - excess;
    } else {
        kept = wx::leftCodePoints(text, m_maxLength);
        newCaret = static_cast<int>(kept.size());
    }
    if (wx::codePointCount(kept) > m_maxLength)
        kept = wx::leftCodePoints(kept, m_maxLength);
    setPlainText(kept);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min<int>(newCaret, static_cast<int>(kept.size())));
    setTextCursor(cursor);
    m_accepted = kept;
    m_enforcing = false;
    Q_EMIT InputRejected();
}
