#pragma once

#include <QByteArray>
#include <QString>

// File names are bytes on Linux; most are UTF-8, but any byte except "/" and NUL is allowed.
// fileNameFromBytes decodes the valid UTF-8 in a name and keeps each byte that is not valid
// UTF-8 as the code unit U+DC00 + byte (which no valid UTF-8 decodes to), so that
// fileNameBytes gives back exactly the bytes of the name. For valid UTF-8 both agree with
// QFile::decodeName and QFile::encodeName.
QString fileNameFromBytes(const QByteArray& bytes);
QByteArray fileNameBytes(const QString& name);

// True when the name holds bytes that are not valid UTF-8: Qt's own file classes cannot reach
// such a file by this name.
bool hasUndecodableBytes(const QString& name);
