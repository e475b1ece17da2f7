#pragma once
#include <QToolButton>

class QAction;

// A toolbar button that stays in its place: it runs its command and follows the command's
// enabled state, but is never taken off the bar when the command is hidden from the menus, so
// the buttons do not shift as the table fills and empties. Its caption is broken over two lines
// so the whole bar fits a window of 1400 pixels.
class CommandButton : public QToolButton
{
public:
    explicit CommandButton(QAction* command, QWidget* parent = nullptr);

    // The caption on two lines, broken at the blank nearest the middle.
    static QString twoLines(const QString& text);

private:
    void follow();
    QAction* m_command;
};
