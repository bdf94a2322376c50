/*
 * Applies and announces edits to one field's entry, and renders that entry as display text.
 * Setters adjust their argument where a rule asks for it and pass it to Change, which compares,
 * stores and calls Notify; where other properties are computed from the value, the setter then
 * calls Notify for those too. The reading methods calculate from the stored members on each call
 * and cache nothing. Summary is built on EffectiveName and SettingsText, and SettingsText on
 * HasOverrides, IsKey and UsageLetter.
 */
#include "loupe/model/model_entry.h"

#include "loupe/model/model_names.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <QLocale>

#include <algorithm>

namespace loupe {

using platform::LocalizedMessage;

// The null check reads m_node because the parameter is already empty after the move. TableName
// dereferences m_node with no check of its own and relies on this one.
ModelEntry::ModelEntry(std::shared_ptr<TableNode> node, FieldDefinition field, QObject* parent)
    : QObject(parent)
    , m_node(std::move(node))
    , m_field(std::move(field))
{
    platform::ThrowIfNull(m_node, "node");
}

ModelEntry::~ModelEntry() = default;

void ModelEntry::Notify(const char* propertyName, Signal signal)
{
    (this->*signal)();
    // Directly connected slots run inside these calls, so a setter returns only after they have
    // finished.
    emit propertyChanged(QString::fromLatin1(propertyName));
}

// T is deduced from both the member and the value, so a setter must pass exactly the member's
// type. The result tells the setter whether dependent properties need announcing.
template <typename T>
bool ModelEntry::Change(T& field, const T& value, const char* propertyName, Signal signal)
{
    if (field == value)
        return false;
    // Stored before any signal goes out, so that a slot reading the property back gets the new
    // value.
    field = value;
    Notify(propertyName, signal);
    return true;
}

void ModelEntry::SetIsIncluded(bool isIncluded)
{
    Change(m_isIncluded, isIncluded, "IsIncluded", &ModelEntry::isIncludedChanged);
}

// The comparison uses the normalized name: with CUST stored, setting " cust " raises nothing.
// EffectiveName is announced on every stored change, even from empty to the field's own name,
// where its text stays the same.
void ModelEntry::SetName(const QString& name)
{
    if (Change(m_name, ModelNames::Normalize(name), "Name", &ModelEntry::nameChanged))
        Notify("EffectiveName", &ModelEntry::effectiveNameChanged);
}

void ModelEntry::SetKeyPosition(int keyPosition)
{
    // Clamping comes before the comparison, so -3 on an entry that is not a key changes nothing.
    if (Change(m_keyPosition, std::max(keyPosition, 0), "KeyPosition", &ModelEntry::keyPositionChanged)) {
        // Announced without comparing old and new: moving from position 1 to 2 also raises
        // isKeyChanged, although IsKey stays true.
        Notify("IsKey", &ModelEntry::isKeyChanged);
        Notify("KeyText", &ModelEntry::keyTextChanged);
    }
}

void ModelEntry::SetDescending(bool descending)
{
    Change(m_descending, descending, "Descending", &ModelEntry::descendingChanged);
    // Compared separately from the line above, so the flags are brought into line even when
    // m_descending already had the value.
    Change(m_flags, m_flags.WithDescending(descending), "Flags", &ModelEntry::flagsChanged);
}

void ModelEntry::SetFlags(const EntryFlags& flags)
{
    Change(m_flags, flags, "Flags", &ModelEntry::flagsChanged);
    // Reads the switch back from the flags just stored, so this must follow the line above.
    Change(m_descending, m_flags.Descending(), "Descending", &ModelEntry::descendingChanged);
}

void ModelEntry::SetUsage(FieldUsage usage)
{
    Change(m_usage, usage, "Usage", &ModelEntry::usageChanged);
}

void ModelEntry::SetFormat(const FormatSpec& format)
{
    if (Change(m_format, format, "Format", &ModelEntry::formatChanged))
        Notify("FormatText", &ModelEntry::formatTextChanged);
}

void ModelEntry::SetJoinReference(int joinReference)
{
    Change(m_joinReference, std::max(joinReference, 0), "JoinReference", &ModelEntry::joinReferenceChanged);
}

void ModelEntry::SetLength(int length)
{
    if (Change(m_length, std::max(length, 0), "Length", &ModelEntry::lengthChanged))
        Notify("HasOverrides", &ModelEntry::hasOverridesChanged);
}

void ModelEntry::SetDataType(QChar dataType)
{
    // NUL and a blank both mean no override but are different stored values, so going from one to
    // the other still counts as a change.
    if (Change(m_dataType, platform::ToUpperInvariant(dataType), "DataType", &ModelEntry::dataTypeChanged))
        Notify("HasOverrides", &ModelEntry::hasOverridesChanged);
}

void ModelEntry::SetDecimals(int decimals)
{
    // The floor is -1 rather than 0 because zero decimals is a real override.
    if (Change(m_decimals, std::max(decimals, -1), "Decimals", &ModelEntry::decimalsChanged))
        Notify("HasOverrides", &ModelEntry::hasOverridesChanged);
}

void ModelEntry::SetHeading(const QString& heading)
{
    Change(m_heading, heading.trimmed(), "Heading", &ModelEntry::headingChanged);
}

void ModelEntry::SetText(const QString& text)
{
    Change(m_text, text.trimmed(), "Text", &ModelEntry::textChanged);
}

void ModelEntry::SetIsSelected(bool isSelected)
{
    Change(m_isSelected, isSelected, "IsSelected", &ModelEntry::isSelectedChanged);
}

// Returns a reference into the entry, so a caller that needs the old text after a SetName must
// copy it first.
const QString& ModelEntry::EffectiveName() const
{
    return m_name.isEmpty() ? m_field.Name() : m_name;
}

QString ModelEntry::KeyText() const
{
    if (m_keyPosition <= 0)
        return QString(QChar(NoneMark));
    // Uses the default locale because this text is for display; SettingsText writes the same
    // position with QString::number, whatever the locale.
    return QChar(KeyMark) + platform::FormatValue(m_keyPosition, QLocale());
}

bool ModelEntry::HasOverrides() const
{
    // An entry with no length, no type and decimals 0 has overrides; with decimals -1 it has none.
    return m_length > 0 || (m_dataType != QChar(u'\0') && m_dataType != QChar(u' ')) || m_decimals >= 0;
}

QString ModelEntry::FormatText() const
{
    if (m_format.Kind() == FormatKind::None)
        return QString(QChar(NoneMark));
    return m_format.Describe();
}

LocalizedMessage ModelEntry::FormatKindText() const
{
    switch (m_format.Kind()) {
    case FormatKind::Concatenation:
        return LocalizedMessage::Create(QString::fromLatin1(FormatKindConcatenationKey));
    case FormatKind::Substring:
        return LocalizedMessage::Create(QString::fromLatin1(FormatKindSubstringKey));
    case FormatKind::ObjectReference:
        return LocalizedMessage::Create(QString::fromLatin1(FormatKindObjectReferenceKey));
    case FormatKind::None:
        break;
    }
    // Reached for None and also for a value outside the enumeration.
    return LocalizedMessage::Create(QString::fromLatin1(FormatKindNoneKey));
}

QChar ModelEntry::UsageLetter() const
{
    switch (m_usage) {
    case FieldUsage::InputOnly:
        return QChar(u'I');
    case FieldUsage::Both:
        return QChar(u'B');
    case FieldUsage::Neither:
        return QChar(u'N');
    case FieldUsage::Default:
        break;
    }
    return QChar(u' ');
}

QString ModelEntry::UsageCode() const
{
    // Only Default gives the none mark; a value outside the enumeration goes on to UsageLetter and
    // yields a single blank.
    if (m_usage == FieldUsage::Default)
        return QString(QChar(NoneMark));
    return QString(UsageLetter());
}

LocalizedMessage ModelEntry::UsageText() const
{
    switch (m_usage) {
    case FieldUsage::InputOnly:
        return LocalizedMessage::Create(QString::fromLatin1(UsageInputOnlyKey));
    case FieldUsage::Both:
        return LocalizedMessage::Create(QString::fromLatin1(UsageBothKey));
    case FieldUsage::Neither:
        return LocalizedMessage::Create(QString::fromLatin1(UsageNeitherKey));
    case FieldUsage::Default:
        break;
    }
    return LocalizedMessage::Create(QString::fromLatin1(UsageDefaultKey));
}

QString ModelEntry::Summary() const
{
    const QString settings = SettingsText();
    QStringList parts{EffectiveName(), TableName() + QLatin1Char('.') + FieldName(), FieldTypeText()};
    if (!settings.isEmpty())
        parts.append(settings);
    return parts.join(QLatin1Char(' '));
}

QString ModelEntry::SettingsText() const
{
    // Doubling keeps an apostrophe from ending the literal: a heading O'Brien becomes
    // COLHDG('O''Brien').
    const auto quoted = [](const char* keyword, const QString& text) {
        QString doubled = text;
        doubled.replace(QLatin1Char('\''), QLatin1String("''"));
        return QString::fromLatin1(keyword) + QLatin1String("('") + doubled + QLatin1String("')");
    };
    QStringList parts;
    if (HasOverrides()) {
        // Length 9, type P and decimals 2 give "9P 2". Decimals alone give " 0", and the trim
        // below removes the leading blank.
        QString override = m_length > 0 ? QString::number(m_length) : QString();
        if (m_dataType != QChar(u'\0') && m_dataType != QChar(u' '))
            override += m_dataType;
        if (m_decimals >= 0)
            override += QLatin1Char(' ') + QString::number(m_decimals);
        parts.append(override.trimmed());
    }
    if (IsKey())
        parts.append(QChar(KeyMark) + QString::number(m_keyPosition));
    if (const QString flags = m_flags.Describe(); !flags.isEmpty())
        parts.append(flags);
    if (const QString format = m_format.Describe(); !format.isEmpty())
        parts.append(format);
    if (m_usage != FieldUsage::Default)
        parts.append(QString(UsageLetter()));
    if (m_joinReference > 0)
        parts.append(QStringLiteral("JREF(%1)").arg(m_joinReference));
    if (!m_heading.isEmpty())
        parts.append(quoted("COLHDG", m_heading));
    if (!m_text.isEmpty())
        parts.append(quoted("TEXT", m_text));
    return parts.join(QLatin1Char(' '));
}

} // namespace loupe
