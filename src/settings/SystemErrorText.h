#pragma once

#include <QString>

// The reasons the system and the database engine give in English
// ("No such file or directory"), put into Chinese for the user with the
// original text after them: "文件或文件夹不存在（No such file or directory）".
// Every box and every command-line error line passes its text through
// Explained(), so a reason that comes up from deep inside reaches the user
// readable, whatever the locale of the environment.
namespace TSystemErrorText {

// The text with its Chinese reason put before each known English one; a
// text without one, or already explained, is returned as it is.
QString Explained(const QString& text);
// The reason of an errno code, explained ("磁盘空间不足（No space left on
// device）").
QString OfErrno(int code);

} // namespace TSystemErrorText
