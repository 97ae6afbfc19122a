#include "cli/ConsoleDialogs.h"

MessageAnswer ConsoleDialogs::messageBox(const QString& text, MessageButtons buttons, MessageIcon,
                                         const QString&) {
    // The boxes' line breaks are CR LF or lone CRs; a terminal wants LF.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    err_ << "quillmarsh-reduce: " << lines << '\n';
    err_.flush();
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}
