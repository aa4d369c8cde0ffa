#pragma once

#include <QString>

// Building addresses of the maker's endpoints.
class TxUrl
{
public:
    // The base, one "/", and the path without its leading "/".
    static QString CatUrl(const QString& base, const QString& path);
    // The address with "key=value" after "?" or "&"; unchanged when it
    // already holds "key=" (any case). With encode the value is
    // percent-encoded as UTF-8.
    static QString AddValue(const QString& address, const QString& key, bool encode, const QString& value);
    // The number in its shortest form ("1.08").
    static QString AddValue(const QString& address, const QString& key, double number);
    // Key "version": two decimals when a hundred times the number is whole.
    static QString AddVersion(const QString& address, double version);
    // Key "rand": the millisecond tick count, so no cache answers.
    static QString AddRand(const QString& address);
    static QString TryAddLastSlash(const QString& address, const QString& slash = QStringLiteral("/"));

    static QString ShortestNumber(double number);
    static QString VersionText(double version);
};
