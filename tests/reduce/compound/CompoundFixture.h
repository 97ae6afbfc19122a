#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Compound files for the tests, written and read with libgsf: a stream is named by its path
// ("Workbook", "_VBA_PROJECT_CUR/VBA/dir"); a storage is made for every folder of a path.
struct CompoundContent {
    QMap<QString, QByteArray> streams;
    // Class ids of storages, 16 bytes each; "" is the root.
    QMap<QString, QByteArray> classIds;
};

void writeCompoundFile(const QString& path, const CompoundContent& content);
// Every stream and every storage's class id (all-zero ids are left out).
CompoundContent readCompoundFile(const QString& path);

// Makes the directory of the compound file at path say that the named stream holds size bytes.
void setStatedStreamSize(const QString& path, const QString& name, quint32 size);

// A plain copy of every stream and storage into a new compound file: the least a rewrite of
// one stream can cost, for the benchmarks.
void copyCompoundFile(const QString& from, const QString& to);
