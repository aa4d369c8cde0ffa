#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The "--name value" options and bare arguments of one command.
class TCommandOptions
{
public:
    // Options that take a value and options that stand alone.
    TCommandOptions(QSet<QString> valueOptions, QSet<QString> flagOptions = {});

    // False with Error() set for an unknown option or a missing value.
    bool Parse(const QStringList& args);
    QString Error() const { return m_error; }

    std::optional<QString> Value(const QString& name) const;
    bool Has(const QString& name) const { return m_values.contains(name) || m_flags.contains(name); }
    const QStringList& Positional() const { return m_positional; }

private:
    QSet<QString> m_valueOptions;
    QSet<QString> m_flagOptions;
    QHash<QString, QString> m_values;
    QSet<QString> m_flags;
    QStringList m_positional;
    QString m_error;
};
