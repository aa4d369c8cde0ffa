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
    if (m_maxLength <= 0 || wx::codePointCount(text) <= m_maxLength) {
        m_accepted = text;
        return;
    }
    // Back to the last accepted text, caret where the refused input began.
    m_enforcing = true;
    const int caret = std::min<int>(textCursor().position(), static_cast<int>(m_accepted.size()));
    const QString kept = wx::codePointCount(m_accepted) <= m_maxLength ? m_accepted
                                                                        : wx::leftCodePoints(text, m_maxLength);
    setPlainText(kept);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min<int>(caret, static_cast<int>(kept.size())));
    setTextCursor(cursor);
    m_accepted = kept;
    m_enforcing = false;
    Q_EMIT InputRejected();
}
