/*
 * Maps command names to callbacks in one process-wide table; registering a name again replaces its
 * earlier callback.
 */
#include "MiniAppCommands.h"

#include <QHash>

namespace {

QHash<QString, TMiniAppCommands::Command>& commands()
{
    // Built on first use, so a registration during static initialisation finds the map ready.
    static QHash<QString, TMiniAppCommands::Command> map;
    return map;
}

} // namespace

void TMiniAppCommands::Register(const QString& name, Command command)
{
    if (command)
        commands().insert(name, std::move(command));
    else
        commands().remove(name);
}

bool TMiniAppCommands::IsRegistered(const QString& name)
{
    return commands().contains(name);
}

void TMiniAppCommands::Run(const QString& name, QWidget* owner)
{
    // A copy: the command may register commands itself.
    const Command command = commands().value(name);
    if (command)
        command(owner);
}
