#pragma once

// Excel 97-2003 workbook streams written record by record, and read back the same way, so that
// a test states every byte it expects without asking the engine.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <initializer_list>

namespace biff {

inline QByteArray u16(int v) {
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
inline QByteArray u32(qint64 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}
inline int at16(const QByteArray& b, int i) {
    return qFromLittleEndian<quint16>(b.constData() + i);
}
inline qint64 at32(const QByteArray& b, int i) {
    return qFromLittleEndian<quint32>(b.constData() + i);
}

inline QByteArray record(int type, const QByteArray& data) {
    return u16(type) + u16(int(data.size())) + data;
}

inline QByteArray bof(int kind, int version = 0x0600) {
    return record(0x0809, u16(version) + u16(kind) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6));
}
inline QByteArray eof() { return record(0x000A, {}); }
inline QByteArray index(int firstRow, int endRow, int entries) {
    QByteArray d = u32(0) + u32(firstRow) + u32(endRow) + u32(0);
    for (int i = 0; i < entries; ++i) d += u32(0);
    return record(0x020B, d);
}
inline QByteArray defColWidth() { return record(0x0055, u16(8)); }
inline QByteArray colInfo(int first, int last, int xf = 15) {
    return record(0x007D, u16(first) + u16(last) + u16(2340) + u16(xf) + u16(0) + u16(0));
}
inline QByteArray dimensions(int firstRow, int endRow, int firstCol, int endCol) {
    return record(0x0200, u32(firstRow) + u32(endRow) + u16(firstCol) + u16(endCol) + u16(0));
}
inline QByteArray row(int r, int firstCol, int endCol, int xf = 0) {
    // A row with a format of its own when xf is given.
    const qint64 flags = xf ? (0x0100 | 0x0080 | (qint64(xf) << 16)) : 0x0100;
    return record(0x0208,
                  u16(r) + u16(firstCol) + u16(endCol) + u16(255) + u16(0) + u16(0) + u32(flags));
}
inline QByteArray number(int r, int c, double v) {
    QByteArray d = u16(r) + u16(c) + u16(15) + QByteArray(8, '\0');
    qToLittleEndian<double>(v, d.data() + 6);
    return record(0x0203, d);
}
inline QByteArray rk(int r, int c, qint64 value) {
    return record(0x027E, u16(r) + u16(c) + u16(15) + u32((value << 2) | 2));
}
inline QByteArray labelSst(int r, int c, int string) {
    return record(0x00FD, u16(r) + u16(c) + u16(15) + u32(string));
}
inline QByteArray boolErr(int r, int c) {
    return record(0x0205, u16(r) + u16(c) + u16(15) + QByteArray(1, '\1') + QByteArray(1, '\0'));
}
// A formula giving text (its result follows in a STRING record): =""
inline QByteArray textFormula(int r, int c) {
    const QByteArray result = QByteArray::fromHex("0000000000FFFF");  // text result
    return record(0x0006, u16(r) + u16(c) + u16(15) + QByteArray(1, '\0') + result + u16(0) +
                              u32(0) + u16(3) + QByteArray::fromHex("170000")) +
           record(0x0207, u16(0) + QByteArray(1, '\0'));
}
inline QByteArray blank(int r, int c, int xf = 20) {
    return record(0x0201, u16(r) + u16(c) + u16(xf));
}
inline QByteArray mulBlank(int r, int first, int last, int xf = 20) {
    QByteArray d = u16(r) + u16(first);
    for (int c = first; c <= last; ++c) d += u16(xf + c);
    return record(0x00BE, d + u16(last));
}
inline QByteArray dbCell(int rows) {
    QByteArray d = u32(0);
    for (int i = 0; i < rows; ++i) d += u16(0);
    return record(0x00D7, d);
}
struct Ref {
    int firstRow, lastRow, firstCol, lastCol;
};
inline QByteArray mergedCells(std::initializer_list<Ref> refs) {
    QByteArray d = u16(int(refs.size()));
    for (const Ref& r : refs)
        d += u16(r.firstRow) + u16(r.lastRow) + u16(r.firstCol) + u16(r.lastCol);
    return record(0x00E5, d);
}
inline QByteArray note(int r, int c) {
    return record(0x001C, u16(r) + u16(c) + u16(0) + u16(1) + u16(1) + QByteArray(1, '\0') +
                              QByteArray("a", 1) + QByteArray(1, '\0'));
}
inline QByteArray protect() { return record(0x0012, u16(1)); }
inline QByteArray window2() {
    return record(0x023E, u16(0x06B6) + u16(0) + u16(0) + u16(64) + u16(0) + u16(0) + u32(0));
}

// OfficeArt: a container's header, and a client anchor (zero-based cells, offsets inside them).
inline QByteArray artHeader(int versionInstance, int type, qint64 length) {
    return u16(versionInstance) + u16(type) + u32(length);
}
inline QByteArray anchor(int col1, int row1, int col2, int dx2, int row2, int dy2) {
    return artHeader(0, 0xF010, 18) + u16(0) + u16(col1) + u16(0) + u16(row1) + u16(0) + u16(col2) +
           u16(dx2) + u16(row2) + u16(dy2);
}
// The drawing of one shape: a drawing container with one shape container holding the anchor
// and an empty client data atom.
inline QByteArray shapeDrawing(const QByteArray& anchorAtom) {
    const QByteArray shape =
        artHeader(0xF, 0xF004, anchorAtom.size() + 8) + anchorAtom + artHeader(0, 0xF011, 0);
    return artHeader(0xF, 0xF002, shape.size()) + shape;
}
// OBJ with its common data: object type 8 is a picture, 0x19 a note.
inline QByteArray obj(int objectType) {
    return record(0x005D, u16(0x15) + u16(0x12) + u16(objectType) + u16(1) + u16(0x6011) +
                              QByteArray(12, '\0') + u32(0));
}

// A workbook stream: the globals with one sheet entry per substream, then the substreams. Each
// entry points where its substream starts.
inline QByteArray workbookStream(const QList<QByteArray>& sheets, const QStringList& names,
                                 const QByteArray& globalsExtra = {}) {
    QList<QByteArray> entries;
    for (const QString& name : names) {
        const QByteArray latin = name.toLatin1();
        entries << u32(0) + QByteArray(1, '\0') + QByteArray(1, '\0') +
                       QByteArray(1, char(latin.size())) + QByteArray(1, '\0') + latin;
    }
    qint64 globalsSize = bof(0x0005).size() + globalsExtra.size() + eof().size();
    for (const QByteArray& e : entries) globalsSize += 4 + e.size();
    QByteArray out = bof(0x0005) + globalsExtra;
    qint64 at = globalsSize;
    for (int i = 0; i < entries.size(); ++i) {
        QByteArray e = entries[i];
        const QByteArray pos = u32(at);
        e.replace(0, 4, pos);
        out += record(0x0085, e);
        at += sheets[i].size();
    }
    out += eof();
    for (const QByteArray& s : sheets) out += s;
    return out;
}

// One record of a stream read back.
struct Rec {
    qint64 at;
    int type;
    QByteArray data;
};

inline QList<Rec> records(const QByteArray& stream) {
    QList<Rec> out;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const int type = at16(stream, int(at));
        const int length = at16(stream, int(at) + 2);
        out.append({at, type, stream.mid(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

}  // namespace biff
