#pragma once
// Lists the members a source member refers to: the members it copies in (/COPY, /INCLUDE), the
// files it declares (fixed-form F lines, DCL-F) and the programs it calls (CALL, CALLP, CALLB),
// each as a qualified name where the member would be looked for. A member never lists itself,
// and each target appears once, at its first line.

#include "loupe/analysis/qualified_object_name.h"
#include "loupe/loupe_export.h"

#include <QList>
#include <QStringList>

namespace loupe {

enum class ObjectReferenceKind : qint32 {
    Call = 0,
    BoundCall = 1,
    CopyMember = 2,
    DeclaredFile = 3,
};

class LOUPE_EXPORT ObjectNameEntry {
public:
    ObjectNameEntry(ObjectReferenceKind kind, QString name, QualifiedObjectName target, qint32 lineNumber);

    ObjectReferenceKind Kind() const { return m_kind; }
    // The referenced name, normalised.
    const QString& Name() const { return m_name; }
    const QualifiedObjectName& Target() const { return m_target; }
    // One-based.
    qint32 LineNumber() const { return m_lineNumber; }

    // A short display text of the kind.
    QString KindLabel() const;
    static QString KindLabel(ObjectReferenceKind kind);

    bool operator==(const ObjectNameEntry&) const = default;
    QString ToString() const;

private:
    ObjectReferenceKind m_kind;
    QString m_name;
    QualifiedObjectName m_target;
    qint32 m_lineNumber;
};

class LOUPE_EXPORT ObjectNameListParser {
public:
    // CALL and CALLP; CALLB is tested on its own.
    static const QStringList& CallKeywords();

    static QList<ObjectNameEntry> Parse(const QStringList& lines, const QualifiedObjectName& source);
};

} // namespace loupe
