#pragma once

#include <QString>
#include <QTextStream>

// The line on standard error that tells, on a terminal, which file is at work: "file i of n:
// name", rewritten in place. Off a terminal it writes nothing at all.
class ProgressLine {
  public:
    ProgressLine(QTextStream& err, bool terminal) : err_(err), terminal_(terminal) {}
    ~ProgressLine() { clear(); }

    // Shows that file number (from 1) of count, named name, is at work.
    void show(int number, int count, const QString& name);

    // Takes the line away, so that other output starts on a clean line.
    void clear();

  private:
    QTextStream& err_;
    bool terminal_;
    bool shown_ = false;
};
