/*
 * Sorts a command's words into values, flags and bare arguments, using the two sets of names given
 * at construction. Parse fills the containers that Value, Has and Positional then read, and stops
 * at the first fault.
 */
#include "CommandOptions.h"

TCommandOptions::TCommandOptions(QSet<QString> valueOptions, QSet<QString> flagOptions)
    : m_valueOptions(std::move(valueOptions)), m_flagOptions(std::move(flagOptions))
{
}

bool TCommandOptions::Parse(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            m_positional.append(arg);
            continue;
        }
        QString name = arg.mid(2);
        // Kept optional so that "--shop=" (an empty value) differs from "--shop" (the value is the
        // next word).
        std::optional<QString> inlineValue;
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        // A flag with a value, such as "--csv=1", falls through and is refused as unknown.
        if (m_flagOptions.contains(name) && !inlineValue) {
            m_flags.insert(name);
            continue;
        }
        if (!m_valueOptions.contains(name)) {
            m_error = QStringLiteral("未知的选项 --%1").arg(name);
            return false;
        }
        if (inlineValue) {
            m_values.insert(name, *inlineValue);
        } else if (i + 1 < args.size()) {
            // The next word is the value whatever it looks like, and ++i keeps it from being read
            // again. A repeated option replaces the earlier value.
            m_values.insert(name, args.at(++i));
        } else {
            m_error = QStringLiteral("选项 --%1 缺少取值").arg(name);
            return false;
        }
    }
    return true;
}

std::optional<QString> TCommandOptions::Value(const QString& name) const
{
    const auto it = m_values.constFind(name);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}
