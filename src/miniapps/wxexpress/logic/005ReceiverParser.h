#pragma once

#include <QString>
#include <QStringList>

// Lays out a receiver pasted as one block (a WeChat message, a row of an
// order sheet) in the fill-in dialog's receiver form: the name, the phone
// number and the address, each on its own line.
//
// The phone number is found first: a mobile number (11 digits beginning
// with 1, also with "+86" before it or blanks and dashes between its groups)
// or a landline with its area code ("0755-86001234"). The labels people
// write ("收件人:", "电话:", "地址:" …) say what follows them; an unlabelled
// piece is the name when it is short and looks like one (no province name,
// not ending in a city, district or street word such as 市, 区, 路, 号), else
// part of the address; a name written straight before a province name is
// cut off it. What cannot be placed stays in the address line, so nothing
// the user pasted is lost but greetings.
class T005ReceiverParser
{
public:
    struct Receiver
    {
        QString Name;
        QString Phone;
        QString Address;

        // The receiver's lines (name, phone, address; empty ones left out),
        // joined by line breaks, as the receiver edit holds them.
        QString Text() const;
        bool IsEmpty() const { return Name.isEmpty() && Phone.isEmpty() && Address.isEmpty(); }
    };

    static Receiver Parse(const QString& pasted);

    // True for a short run of Chinese characters or Latin letters that holds
    // no address word: a person's name.
    static bool LooksLikeName(const QString& piece);
};
