#pragma once

#include <QPlainTextEdit>

// A multi-line edit that holds at most a number of characters, counted as
// the database counts the stored text: characters (code points), with each
// line break stored as CR LF and so counting two. Input beyond it is refused,
// visibly, with a hint over the edit, so that what is stored is always what
// was typed.
class TLimitedTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TLimitedTextEdit(QWidget* parent = nullptr);

    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int maxLength) { m_maxLength = maxLength; }
    // Enter and Return insert nothing (the edit still takes them).
    void SetSingleParagraphKeys(bool on) { m_noNewLines = on; }

Q_SIGNALS:
    void InputRejected();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void enforceLimit();

    int m_maxLength = 0;
    bool m_noNewLines = false;
    QString m_accepted;
    bool m_enforcing = false;
};
