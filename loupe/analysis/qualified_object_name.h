#pragma once
// The name of one source member on the host: library, source file, member and member type,
// shown in the IBM i notation LIB/FILE(MBR).

#include "loupe/loupe_export.h"
#include <QString>

namespace loupe {

class LOUPE_EXPORT QualifiedObjectName {
public:
    QualifiedObjectName() = default;
    QualifiedObjectName(QString library, QString sourceFile, QString member, QString memberType);

    // A member with empty library and source file (a local file, say).
    static QualifiedObjectName ForMember(QString member, QString memberType);

    const QString& Library() const { return m_library; }
    const QString& SourceFile() const { return m_sourceFile; }
    const QString& Member() const { return m_member; }
    // The source type, which selects the RPG dialect among others; may be empty.
    const QString& MemberType() const { return m_memberType; }

    // clang-format off
    QualifiedObjectName WithLibrary(QString v) const { auto c = *this; c.m_library = std::move(v); return c; }
    QualifiedObjectName WithSourceFile(QString v) const { auto c = *this; c.m_sourceFile = std::move(v); return c; }
    QualifiedObjectName WithMember(QString v) const { auto c = *this; c.m_member = std::move(v); return c; }
    QualifiedObjectName WithMemberType(QString v) const { auto c = *this; c.m_memberType = std::move(v); return c; }
    // clang-format on

    // The member alone when library and source file are both empty, else LIB/FILE(MBR) from the
    // parts as stored (an empty part leaves its place empty). The member type is never shown.
    QString Format() const;
    QString ToString() const { return Format(); }
    // The four fields and the formatted name, for diagnostics.
    QString Describe() const;

    bool operator==(const QualifiedObjectName&) const = default;

private:
    QString m_library;
    QString m_sourceFile;
    QString m_member;
    QString m_memberType;
};

} // namespace loupe
