/*
 * Holds the rule by which a field or object derivation becomes its DDS keyword text. The parts are
 * stored as given, without any check; Describe then looks at those its kind uses and gives empty
 * text when they are lacking. Both text methods read the field list through FieldsOrEmpty, so a
 * missing list needs no test of its own there.
 */
#include "loupe/model/format_spec.h"

#include "loupe/model/model_names.h"
#include "loupe/model/record_text.h"

#include <algorithm>

namespace loupe {

FormatSpec::FormatSpec(FormatKind kind, std::optional<QStringList> fields, int start, int length, QString objectName)
    : m_kind(kind)
    , m_fields(std::move(fields))
    , m_start(start)
    , m_length(length)
    , m_objectName(std::move(objectName))
{
}

const FormatSpec& FormatSpec::Default()
{
    static const FormatSpec none;
    return none;
}

const QStringList& FormatSpec::FieldsOrEmpty() const
{
    // The static list gives the returned reference something to point at when no list is set;
    // otherwise it points into this object and lives no longer than it.
    static const QStringList empty;
    return m_fields ? *m_fields : empty;
}

QString FormatSpec::Describe() const
{
    const QStringList& fields = FieldsOrEmpty();
    switch (m_kind) {
    case FormatKind::Concatenation: {
        if (fields.isEmpty())
            return {};
        QStringList names;
        for (const QString& field : fields)
            names.append(ModelNames::Normalize(field));
        return QStringLiteral("CONCAT(") + names.join(u' ') + u')';
    }
    case FormatKind::Substring:
        if (fields.isEmpty() || m_length <= 0)
            return {};
        // Fields after the first are ignored. Field custno with start 0 and length 3 gives
        // SST(CUSTNO 1 3).
        return QStringLiteral("SST(") + ModelNames::Normalize(fields.front()) + u' '
            + QString::number(std::max(m_start, 1)) + u' ' + QString::number(m_length) + u')';
    case FormatKind::ObjectReference:
        if (m_objectName.trimmed().isEmpty())
            return {};
        // The keyword already ends in its opening parenthesis, so just the closing one is added.
        return QString::fromLatin1(ObjectReferenceKeyword) + ModelNames::NormalizeObjectName(m_objectName) + u')';
    case FormatKind::None:
        break;
    }
    return {};
}

QString FormatSpec::ToString() const
{
    using namespace detail;
    // Fields tells a missing list (null) from an empty one; FieldsOrEmpty shows both alike.
    return RecordText("FormatSpec",
        {{"Kind", QString::number(qint32(m_kind))}, {"Fields", m_fields ? ListText(*m_fields) : QStringLiteral("null")},
            {"Start", QString::number(m_start)}, {"Length", QString::number(m_length)}, {"ObjectName", m_objectName},
            {"FieldsOrEmpty", ListText(FieldsOrEmpty())}, {"IsSet", BoolText(IsSet())}});
}

} // namespace loupe
