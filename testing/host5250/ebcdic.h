#pragma once
// The host's own EBCDIC conversion, through glibc's iconv tables at run time, so that a fault
// in the client's compiled code pages cannot cancel itself out in a test.

#include <QByteArray>
#include <QString>

namespace host5250 {

class Ebcdic {
public:
    // CCSID 37, 273, 285, 500, 1140 ...: iconv's IBM037, IBM285, IBM1140 ... Throws
    // std::runtime_error when iconv does not know the code page.
    explicit Ebcdic(int ccsid = 37);

    QByteArray Encode(const QString& text) const;
    QString Decode(const QByteArray& bytes) const;
    int Ccsid() const { return m_ccsid; }

private:
    int m_ccsid;
    QByteArray m_name;
};

} // namespace host5250
