#pragma once

#include <QString>

// The maker's record: brand word, contact data and the base addresses of the
// maker's web site, client service and file store. The values are carried
// scrambled and checked against a digest when the record is verified.
class TCopyright
{
public:
    QString Quorvel;
    QString CompanyName;
    QString CompanyAddress;
    QString CompanyTel;
    QString CompanyEmail;
    QString CompanyQQ;
    QString CompanyWebsite;
    QString ClientRootUrl;
    QString FilesRootUrl;

    TCopyright();

    QString CompanyWebsiteNoSlash() const { return CompanyWebsite; }
    QString CompanyWebsiteWithSlash() const { return withSlash(CompanyWebsite); }
    QString ClientRootUrlWithSlash() const { return withSlash(ClientRootUrl); }
    QString FilesRootUrlWithSlash() const { return withSlash(FilesRootUrl); }
    // The host of the web site ("www.example.cn").
    QString CompanyWebsiteHost() const;

    // True when the record holds exactly the maker's values.
    bool Verify() const;

    static const TCopyright& Global();

    static QString Scramble(const QString& plain);
    static QString Unscramble(const QString& scrambled);

private:
    static QString withSlash(const QString& url);
};
