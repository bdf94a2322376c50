#pragma once
// How a model entry's value is derived from other fields (concatenation, substring) or tied
// to a qualified host object, and the DDS keyword that says so.

#include "loupe/loupe_export.h"
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace loupe {

enum class FormatKind : qint32 {
    None = 0,            // the field itself
    Concatenation = 1,   // CONCAT of Fields
    Substring = 2,       // SST of the first of Fields, from Start for Length
    ObjectReference = 3, // tied to the qualified object ObjectName
};

class LOUPE_EXPORT FormatSpec {
    Q_GADGET
    Q_PROPERTY(loupe::FormatKind kind READ Kind CONSTANT)
    Q_PROPERTY(QStringList fields READ FieldsOrEmpty CONSTANT)
    Q_PROPERTY(int start READ Start CONSTANT)
    Q_PROPERTY(int length READ Length CONSTANT)
    Q_PROPERTY(QString objectName READ ObjectName CONSTANT)
    Q_PROPERTY(bool isSet READ IsSet CONSTANT)

public:
    // The keyword of an object reference, with its opening parenthesis: the translation
    // table a DDS field maps through, a qualified object an SQL view has no way to name.
    static constexpr const char* ObjectReferenceKeyword = "TRNTBL(";

    FormatSpec() = default;
    FormatSpec(FormatKind kind, std::optional<QStringList> fields, int start, int length, QString objectName);

    // Kind None, no field list, start and length 0, no object name.
    static const FormatSpec& Default();

    FormatKind Kind() const { return m_kind; }
    const std::optional<QStringList>& Fields() const { return m_fields; }
    const QStringList& FieldsOrEmpty() const;
    // First position of a substring, from 1.
    int Start() const { return m_start; }
    int Length() const { return m_length; }
    // LIB.OBJ or LIB/OBJ.
    const QString& ObjectName() const { return m_objectName; }
    bool IsSet() const { return m_kind != FormatKind::None; }

    // CONCAT(A B), SST(A start length) or TRNTBL(LIB/OBJ), names trimmed and upper-cased, a
    // start below 1 written as 1; empty text for kind None, an unknown kind or a derivation
    // that lacks its parts.
    QString Describe() const;

    // clang-format off
    FormatSpec WithKind(FormatKind v) const { auto c = *this; c.m_kind = v; return c; }
    FormatSpec WithFields(std::optional<QStringList> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    FormatSpec WithStart(int v) const { auto c = *this; c.m_start = v; return c; }
    FormatSpec WithLength(int v) const { auto c = *this; c.m_length = v; return c; }
    FormatSpec WithObjectName(QString v) const { auto c = *this; c.m_objectName = std::move(v); return c; }
    // clang-format on

    bool operator==(const FormatSpec&) const = default;

    QString ToString() const;

private:
    FormatKind m_kind = FormatKind::None;
    std::optional<QStringList> m_fields;
    int m_start = 0;
    int m_length = 0;
    QString m_objectName;
};

} // namespace loupe

Q_DECLARE_METATYPE(loupe::FormatSpec)
