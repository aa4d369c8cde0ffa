#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as its width allows, the
// middle given up for "…" (a path keeps its drive and its file name); the
// whole text stays its tooltip then. It never asks for more width than it
// gets.
class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    QString FullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};
