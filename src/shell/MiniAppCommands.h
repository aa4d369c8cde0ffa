#pragma once

#include <QString>

#include <functional>

class QWidget;

// The mini-app's commands in the shell's menu, found by name as its module
// windows are: the mini-app's windows register them while the program
// initialises, and a command nobody registered has no item.
class TMiniAppCommands
{
public:
    using Command = std::function<void(QWidget* owner)>;

    // "导入数据" → the import of earlier sendings or waiting receivers.
    static inline const QString ImportData = QStringLiteral("ImportData");
    // "待寄收件人..." → the receivers an import left waiting.
    static inline const QString ShowReceiverQueue = QStringLiteral("ShowReceiverQueue");

    // An empty command removes the name.
    static void Register(const QString& name, Command command);
    static bool IsRegistered(const QString& name);
    // Runs the command with the window that owns its dialogs; nothing when
    // it is not registered.
    static void Run(const QString& name, QWidget* owner);
};
