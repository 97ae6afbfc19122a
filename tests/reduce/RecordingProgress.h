/*
 * Records each progress call the trim makes. Every value goes into the list of its kind, and a
 * short line goes into events, so a test can check either the values of one kind or the order of
 * all calls together. A sheet left uncut adds "NAME: reason" to left, but only its name to events.
 */
#pragma once

#include <QList>
#include <QStringList>

#include "reduce/ReduceProgress.h"

// Remembers everything the trim reports, in order.
class RecordingProgress : public ReduceProgress {
  public:
    QList<int> overall;
    QList<int> maxima;
    QList<int> values;
    QList<int> pointers;
    int yields = 0;
    QStringList left;    // "NAME: reason" of every sheet left uncut
    QStringList events;  // "overall 25", "max 498", "value 499", "pointer 11", "yield"

    void setOverallValue(int percent) override {
        overall << percent;
        events << QStringLiteral("overall %1").arg(percent);
    }
    void setSheetMaximum(int maximum) override {
        maxima << maximum;
        events << QStringLiteral("max %1").arg(maximum);
    }
    void setSheetValue(int value) override {
        values << value;
        events << QStringLiteral("value %1").arg(value);
    }
    void setMousePointer(int pointer) override {
        pointers << pointer;
        events << QStringLiteral("pointer %1").arg(pointer);
    }
    void yield() override {
        ++yields;
        events << QStringLiteral("yield");
    }
    void sheetLeftUncut(const QString& sheetName, const QString& reason) override {
        left << sheetName + QStringLiteral(": ") + reason;
        events << QStringLiteral("left ") + sheetName;
    }
};
