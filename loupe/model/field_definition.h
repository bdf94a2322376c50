#pragma once
// One field of a host file as the data model sees it, whatever it was read from (the host
// catalogue, DDS source or a saved document): its DDS type code, length and scale.

#include "loupe/loupe_export.h"
#include <QMetaType>
#include <QObject>
#include <QString>

namespace loupe {

class LOUPE_EXPORT FieldDefinition {
    Q_GADGET
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString type READ Type CONSTANT)
    Q_PROPERTY(int length READ Length CONSTANT)
    Q_PROPERTY(int scale READ Scale CONSTANT)
    Q_PROPERTY(QString text READ Text CONSTANT)
    Q_PROPERTY(int position READ Position CONSTANT)
    Q_PROPERTY(QString typeText READ TypeText CONSTANT)
    Q_PROPERTY(bool isNumeric READ IsNumeric CONSTANT)

public:
    // Between length and scale in TypeText of a numeric field: "7,2 P".
    static constexpr char16_t ScaleSeparator = u',';

    FieldDefinition() = default;
    // Stored as given: no trimming, no case change, no validation.
    FieldDefinition(QString name, QString type, int length, int scale, QString text, int position);

    const QString& Name() const { return m_name; }
    // The DDS type code, normally one letter (SqlTypeCodes).
    const QString& Type() const { return m_type; }
    int Length() const { return m_length; }
    int Scale() const { return m_scale; }
    const QString& Text() const { return m_text; }
    // 1-based position in the table.
    int Position() const { return m_position; }

    // "10 A" for a character field; "7,2 P" for a numeric one, the scale shown even when 0.
    QString TypeText() const;
    bool IsNumeric() const;
    // Type codes equal ignoring case, and equal length and scale; name, text and position
    // play no part (unlike ==, which compares all six exactly).
    bool HasSameType(const FieldDefinition& other) const;

    // clang-format off
    FieldDefinition WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    FieldDefinition WithType(QString v) const { auto c = *this; c.m_type = std::move(v); return c; }
    FieldDefinition WithLength(int v) const { auto c = *this; c.m_length = v; return c; }
    FieldDefinition WithScale(int v) const { auto c = *this; c.m_scale = v; return c; }
    FieldDefinition WithText(QString v) const { auto c = *this; c.m_text = std::move(v); return c; }
    FieldDefinition WithPosition(int v) const { auto c = *this; c.m_position = v; return c; }
    // clang-format on

    bool operator==(const FieldDefinition&) const = default;

    // The six properties, TypeText and IsNumeric, for diagnostics.
    QString ToString() const;

private:
    QString m_name;
    QString m_type;
    int m_length = 0;
    int m_scale = 0;
    QString m_text;
    int m_position = 0;
};

} // namespace loupe

Q_DECLARE_METATYPE(loupe::FieldDefinition)
