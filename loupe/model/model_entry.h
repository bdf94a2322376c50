#pragma once
// How one field of one table node is carried into the logical file the workspace describes:
// included or not, its name there, key position and key switches, usage, derivation, join
// reference, overrides of length, type and decimals, heading and text. The workspace model
// holds one entry per field of every node; the entry refers to its node and field and owns
// neither.
//
// Every setter applies its rule, compares with the stored value and, only on a real change,
// stores it and raises the property's own Qt signal and propertyChanged with its name, then
// the computed properties that depend on it: Name -> EffectiveName; Format -> FormatText;
// Length, DataType, Decimals -> HasOverrides; KeyPosition -> IsKey, KeyText. Descending and
// Flags' Descending switch are kept in step. Used on the UI thread; connecting and
// disconnecting are thread-safe.

#include "loupe/loupe_export.h"
#include "loupe/model/entry_flags.h"
#include "loupe/model/field_definition.h"
#include "loupe/model/format_spec.h"
#include "loupe/model/table_node.h"
#include "platform/localized_message.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace loupe {

enum class FieldUsage : qint32 {
    Default = 0, // no usage written
    InputOnly = 1,
    Both = 2,
    Neither = 3,
};

class LOUPE_EXPORT ModelEntry : public QObject {
    Q_OBJECT
    Q_PROPERTY(loupe::TableNode* node READ NodeObject CONSTANT)
    Q_PROPERTY(loupe::FieldDefinition field READ Field CONSTANT)
    Q_PROPERTY(bool isIncluded READ IsIncluded WRITE SetIsIncluded NOTIFY isIncludedChanged)
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged)
    Q_PROPERTY(int keyPosition READ KeyPosition WRITE SetKeyPosition NOTIFY keyPositionChanged)
    Q_PROPERTY(bool descending READ Descending WRITE SetDescending NOTIFY descendingChanged)
    Q_PROPERTY(loupe::EntryFlags flags READ Flags WRITE SetFlags NOTIFY flagsChanged)
    Q_PROPERTY(loupe::FieldUsage usage READ Usage WRITE SetUsage NOTIFY usageChanged)
    Q_PROPERTY(loupe::FormatSpec format READ Format WRITE SetFormat NOTIFY formatChanged)
    Q_PROPERTY(int joinReference READ JoinReference WRITE SetJoinReference NOTIFY joinReferenceChanged)
    Q_PROPERTY(int length READ Length WRITE SetLength NOTIFY lengthChanged)
    Q_PROPERTY(QChar dataType READ DataType WRITE SetDataType NOTIFY dataTypeChanged)
    Q_PROPERTY(int decimals READ Decimals WRITE SetDecimals NOTIFY decimalsChanged)
    Q_PROPERTY(QString heading READ Heading WRITE SetHeading NOTIFY headingChanged)
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(QString fieldName READ FieldName CONSTANT)
    Q_PROPERTY(QString tableName READ TableName CONSTANT)
    Q_PROPERTY(QString fieldTypeText READ FieldTypeText CONSTANT)
    Q_PROPERTY(QString effectiveName READ EffectiveName NOTIFY effectiveNameChanged)
    Q_PROPERTY(bool isKey READ IsKey NOTIFY isKeyChanged)
    Q_PROPERTY(QString keyText READ KeyText NOTIFY keyTextChanged)
    Q_PROPERTY(bool hasOverrides READ HasOverrides NOTIFY hasOverridesChanged)
    Q_PROPERTY(QString formatText READ FormatText NOTIFY formatTextChanged)
    // These three follow their source's Qt signal; no propertyChanged names them.
    Q_PROPERTY(platform::LocalizedMessage formatKindText READ FormatKindText NOTIFY formatChanged)
    Q_PROPERTY(QChar usageLetter READ UsageLetter NOTIFY usageChanged)
    Q_PROPERTY(QString usageCode READ UsageCode NOTIFY usageChanged)
    Q_PROPERTY(platform::LocalizedMessage usageText READ UsageText NOTIFY usageChanged)

public:
    // Stands for a value that is not set in KeyText, FormatText and UsageCode.
    static constexpr char16_t NoneMark = u'-';
    // Before the position in KeyText: "#2".
    static constexpr char16_t KeyMark = u'#';

    static constexpr const char* FormatKindConcatenationKey = "Model.FormatKind.Concatenation";
    static constexpr const char* FormatKindSubstringKey = "Model.FormatKind.Substring";
    static constexpr const char* FormatKindObjectReferenceKey = "Model.FormatKind.ObjectReference";
    static constexpr const char* FormatKindNoneKey = "Model.FormatKind.None";
    static constexpr const char* UsageInputOnlyKey = "Model.Usage.InputOnly";
    static constexpr const char* UsageBothKey = "Model.Usage.Both";
    static constexpr const char* UsageNeitherKey = "Model.Usage.Neither";
    static constexpr const char* UsageDefaultKey = "Model.Usage.Default";

    // A null node is an ArgumentNullError. Included, no name, no key, default flags and
    // format, no overrides.
    ModelEntry(std::shared_ptr<TableNode> node, FieldDefinition field, QObject* parent = nullptr);
    ~ModelEntry() override;

    const std::shared_ptr<TableNode>& Node() const { return m_node; }
    TableNode* NodeObject() const { return m_node.get(); }
    const FieldDefinition& Field() const { return m_field; }

    bool IsIncluded() const { return m_isIncluded; }
    void SetIsIncluded(bool isIncluded);
    // Trimmed and upper-cased; empty means the field's own name.
    const QString& Name() const { return m_name; }
    void SetName(const QString& name);
    // 0: not a key field; 1, 2, ...: its place in the key. Negative values store 0.
    int KeyPosition() const { return m_keyPosition; }
    void SetKeyPosition(int keyPosition);
    // The DESCEND switch, mirrored in Flags.
    bool Descending() const { return m_descending; }
    void SetDescending(bool descending);
    const EntryFlags& Flags() const { return m_flags; }
    void SetFlags(const EntryFlags& flags);
    FieldUsage Usage() const { return m_usage; }
    void SetUsage(FieldUsage usage);
    const FormatSpec& Format() const { return m_format; }
    void SetFormat(const FormatSpec& format);
    // 0: none; else the 1-based number of the joined file the field comes from. Negative
    // values store 0.
    int JoinReference() const { return m_joinReference; }
    void SetJoinReference(int joinReference);
    // Length override, 0 for none; negative values store 0.
    int Length() const { return m_length; }
    void SetLength(int length);
    // Data type override, upper-cased; NUL or a blank for none.
    QChar DataType() const { return m_dataType; }
    void SetDataType(QChar dataType);
    // Decimal positions override, -1 for none (0 is an override); negative values store -1.
    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals);
    // Trimmed, case kept.
    const QString& Heading() const { return m_heading; }
    void SetHeading(const QString& heading);
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    // Selected in the workspace's editors; never saved.
    bool IsSelected() const { return m_isSelected; }
    void SetIsSelected(bool isSelected);

    const QString& FieldName() const { return m_field.Name(); }
    const QString& TableName() const { return m_node->Name(); }
    QString FieldTypeText() const { return m_field.TypeText(); }
    // Name, or the field's name when Name is empty: the name in the generated file.
    const QString& EffectiveName() const;
    bool IsKey() const { return m_keyPosition > 0; }
    // The none mark, or the key mark and the position.
    QString KeyText() const;
    bool HasOverrides() const;
    // The none mark for kind None, else FormatSpec::Describe.
    QString FormatText() const;
    platform::LocalizedMessage FormatKindText() const;
    // Blank, I, B or N; a value outside the enumeration gives the blank.
    QChar UsageLetter() const;
    // The none mark for Default, else the letter.
    QString UsageCode() const;
    platform::LocalizedMessage UsageText() const;
    // One line for listings, in DDS terms: the name in the logical file, TABLE.FIELD and its
    // type, then what is set: the overrides (length, type, decimals as a field line writes
    // them), the key position and switches, the derivation, the usage letter, JREF, COLHDG and
    // TEXT (apostrophes doubled).
    QString Summary() const;
    // What Summary says after the name, field and type: overrides, key, switches, derivation,
    // usage, join reference, heading and text; empty when nothing is set.
    QString SettingsText() const;

signals:
    // The name of the property that changed, after the property's own signal.
    void propertyChanged(const QString& propertyName);
    void isIncludedChanged();
    void nameChanged();
    void keyPositionChanged();
    void descendingChanged();
    void flagsChanged();
    void usageChanged();
    void formatChanged();
    void joinReferenceChanged();
    void lengthChanged();
    void dataTypeChanged();
    void decimalsChanged();
    void headingChanged();
    void textChanged();
    void isSelectedChanged();
    void effectiveNameChanged();
    void isKeyChanged();
    void keyTextChanged();
    void hasOverridesChanged();
    void formatTextChanged();

private:
    using Signal = void (ModelEntry::*)();
    template <typename T>
    bool Change(T& field, const T& value, const char* propertyName, Signal signal);
    void Notify(const char* propertyName, Signal signal);

    std::shared_ptr<TableNode> m_node;
    FieldDefinition m_field;
    bool m_isIncluded = true;
    QString m_name;
    int m_keyPosition = 0;
    bool m_descending = false;
    EntryFlags m_flags;
    FieldUsage m_usage = FieldUsage::Default;
    FormatSpec m_format;
    int m_joinReference = 0;
    int m_length = 0;
    QChar m_dataType = QChar(u'\0');
    int m_decimals = -1;
    QString m_heading;
    QString m_text;
    bool m_isSelected = false;
};

} // namespace loupe
