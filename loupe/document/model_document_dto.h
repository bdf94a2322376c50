/*
 * Holds one data-model document in memory as a tree of values: the root owns optional child
 * records and lists of records, and those own their texts, numbers and switches. Data enters
 * through a full constructor, or through a default record and a chain of With methods, and leaves
 * through const accessors. A nested change is rebuilt from the inside out: change the entry, put
 * it into a copy of the list, hand that list to WithEntries. The With methods replace one member
 * and adjust no other, so members that repeat or qualify one another have to be kept in step by
 * the caller. Equality goes member by member and tells an absent value from an empty one.
 */
#pragma once
// The records of the data-model document, as its JSON holds them: the root, where the model
// comes from, its table nodes, relations, per-field entries with their key switches, the
// select/omit statements with their conditions, the diagram view, the report options, the
// saved table definitions and the file-level options. Values: built once by their
// constructors, changed only into copies; a record-typed property or list element may be
// absent, as may a text or list whose key the document leaves out or holds as null.
//
// Texts read from the document are kept as they stand; ModelDocumentStore gives them meaning.
// A list of texts keeps a null element as a null QString.

#include "loupe/loupe_export.h"
#include "loupe/model/document_source.h"
#include "loupe/model/entry_group.h"
#include "loupe/model/format_spec.h"
#include "loupe/model/model_entry.h"
#include "loupe/model/model_options.h"
#include "loupe/model/relation_link.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace loupe {

// A list of records that may itself be absent and may hold absent (null) elements.
template <typename T>
using DtoList = std::optional<QList<std::optional<T>>>;

// Where the model comes from: the logical file it describes (the `source` object).
class LOUPE_EXPORT DocumentSourceDto {
public:
    // Leaves the five texts and the kind absent and the flag false. This is not equal to a record
    // of empty texts, because an optional holding a text differs from std::nullopt.
    DocumentSourceDto() = default;
    // The first five parameters share one type, so a call with two of them swapped still compiles.
    // A QString converts to an optional that holds it, even when the string is null; pass
    // std::nullopt for an absent text.
    DocumentSourceDto(std::optional<QString> name, std::optional<QString> record, std::optional<QString> library,
        std::optional<QString> sourceFile, std::optional<QString> text, bool isSqlView,
        std::optional<DocumentSourceKind> kind);

    // Name of the logical file.
    const std::optional<QString>& Name() const { return m_name; }
    // Record-format name.
    const std::optional<QString>& Record() const { return m_record; }
    // The reference points into this record and ends with it. Binding it from a temporary, as in
    // const auto& l = d.WithName(n).Library(), leaves it dangling after that statement; take a
    // copy there.
    const std::optional<QString>& Library() const { return m_library; }
    const std::optional<QString>& SourceFile() const { return m_sourceFile; }
    // Description.
    const std::optional<QString>& Text() const { return m_text; }
    // Written as kind == 3; read only when Kind is absent.
    bool IsSqlView() const { return m_isSqlView; }
    // Absent in documents older than version 3.
    const std::optional<DocumentSourceKind>& Kind() const { return m_kind; }

    // clang-format off
    DocumentSourceDto WithName(std::optional<QString> v) const { auto c = *this; c.m_name = std::move(v); return c; }
    // The copy is made first and altered after, so this record keeps its own name and both can be
    // used. QString shares its data implicitly, so the texts that stay the same are not
    // duplicated.
    DocumentSourceDto WithRecord(std::optional<QString> v) const { auto c = *this; c.m_record = std::move(v); return c; }
    DocumentSourceDto WithLibrary(std::optional<QString> v) const { auto c = *this; c.m_library = std::move(v); return c; }
    DocumentSourceDto WithSourceFile(std::optional<QString> v) const { auto c = *this; c.m_sourceFile = std::move(v); return c; }
    DocumentSourceDto WithText(std::optional<QString> v) const { auto c = *this; c.m_text = std::move(v); return c; }
    // Leaves the kind alone. While a kind is present the flag is not read, so setting it then can
    // change equality but not what the source is taken for.
    DocumentSourceDto WithIsSqlView(bool v) const { auto c = *this; c.m_isSqlView = v; return c; }
    // Does not bring the SQL-view flag along. To keep the two in agreement, set the flag to true
    // for kind 3 and to false for another kind. Passing std::nullopt makes the flag the deciding
    // value again.
    DocumentSourceDto WithKind(std::optional<DocumentSourceKind> v) const { auto c = *this; c.m_kind = std::move(v); return c; }
    // clang-format on

    bool operator==(const DocumentSourceDto&) const = default;

private:
    // Ask has_value for absence, not isEmpty. Two optionals that hold a null QString and an empty
    // one compare equal, because QString's == treats them alike, but std::nullopt equals neither.
    std::optional<QString> m_name;
    std::optional<QString> m_record;
    std::optional<QString> m_library;
    std::optional<QString> m_sourceFile;
    std::optional<QString> m_text;
    bool m_isSqlView = false;
    // Starts absent and not as some default kind, which would keep the flag above from being read.
    std::optional<DocumentSourceKind> m_kind;
};

// The file-level options (the `options` object).
class LOUPE_EXPORT ModelOptionsDto {
public:
    ModelOptionsDto() = default;
    // The two bools and the two texts can each be swapped without a compile error; follow the
    // member order.
    ModelOptionsDto(bool unique, DuplicateKeyOrder duplicates, bool dynamicSelect,
        std::optional<QString> accessPathFile, std::optional<QString> alternateSequence);

    bool Unique() const { return m_unique; }
    DuplicateKeyOrder Duplicates() const { return m_duplicates; }
    bool DynamicSelect() const { return m_dynamicSelect; }
    const std::optional<QString>& AccessPathFile() const { return m_accessPathFile; }
    const std::optional<QString>& AlternateSequence() const { return m_alternateSequence; }

    // clang-format off
    ModelOptionsDto WithUnique(bool v) const { auto c = *this; c.m_unique = v; return c; }
    // Independent of the unique switch: the record can hold unique as true together with an order
    // for duplicates, and setting one does not clear the other.
    ModelOptionsDto WithDuplicates(DuplicateKeyOrder v) const { auto c = *this; c.m_duplicates = v; return c; }
    ModelOptionsDto WithDynamicSelect(bool v) const { auto c = *this; c.m_dynamicSelect = v; return c; }
    ModelOptionsDto WithAccessPathFile(std::optional<QString> v) const { auto c = *this; c.m_accessPathFile = std::move(v); return c; }
    ModelOptionsDto WithAlternateSequence(std::optional<QString> v) const { auto c = *this; c.m_alternateSequence = std::move(v); return c; }
    // clang-format on

    bool operator==(const ModelOptionsDto&) const = default;

private:
    bool m_unique = false;
    DuplicateKeyOrder m_duplicates = DuplicateKeyOrder::None;
    bool m_dynamicSelect = false;
    // Starts as a present empty text, unlike the names in DocumentSourceDto, which start absent. A
    // default record is therefore not equal to one whose access-path text is std::nullopt.
    std::optional<QString> m_accessPathFile = QStringLiteral("");
    std::optional<QString> m_alternateSequence = QStringLiteral("");
};

// One table node of the diagram (an element of `tables`).
class LOUPE_EXPORT NodeLayoutDto {
public:
    NodeLayoutDto() = default;
    // Color and compactView convert to each other silently, so swapping the last two arguments
    // compiles: color 4 with compactView false would become color 0 with compactView true.
    NodeLayoutDto(std::optional<QString> name, double x, double y, bool isPrimary, std::optional<QString> label,
        qint32 color, bool compactView);

    // The node's table.
    const std::optional<QString>& Name() const { return m_name; }
    double X() const { return m_x; }
    double Y() const { return m_y; }
    bool IsPrimary() const { return m_isPrimary; }
    // The node's caption.
    const std::optional<QString>& Label() const { return m_label; }
    // Below 1 in old documents, repaired by the upgrade.
    qint32 Color() const { return m_color; }
    // Only the selected rows are shown.
    bool CompactView() const { return m_compactView; }

    // clang-format off
    NodeLayoutDto WithName(std::optional<QString> v) const { auto c = *this; c.m_name = std::move(v); return c; }
    NodeLayoutDto WithX(double v) const { auto c = *this; c.m_x = v; return c; }
    NodeLayoutDto WithY(double v) const { auto c = *this; c.m_y = v; return c; }
    // A node does not know its siblings, so marking one as primary does not unmark another; moving
    // the mark takes a change to both nodes.
    NodeLayoutDto WithIsPrimary(bool v) const { auto c = *this; c.m_isPrimary = v; return c; }
    NodeLayoutDto WithLabel(std::optional<QString> v) const { auto c = *this; c.m_label = std::move(v); return c; }
    NodeLayoutDto WithColor(qint32 v) const { auto c = *this; c.m_color = v; return c; }
    NodeLayoutDto WithCompactView(bool v) const { auto c = *this; c.m_compactView = v; return c; }
    // clang-format on

    bool operator==(const NodeLayoutDto&) const = default;

private:
    std::optional<QString> m_name;
    // Positions are compared exactly. A difference of one rounding step makes two nodes unequal,
    // and a NaN makes a node unequal even to its own copy.
    double m_x = 0;
    double m_y = 0;
    bool m_isPrimary = false;
    std::optional<QString> m_label = QStringLiteral("");
    // 0 lies in the below-1 range that the upgrade repairs, so a default node has no usable color
    // until WithColor gives it 1 or more.
    qint32 m_color = 0;
    bool m_compactView = false;
};

// One relation between two nodes (an element of `relations`).
class LOUPE_EXPORT RelationDto {
public:
    RelationDto() = default;
    // Left and right have the same type, and their order sets the direction of the relation as
    // well as which side of each field text belongs to which table.
    RelationDto(std::optional<QString> left, std::optional<QString> right, std::optional<QStringList> fields,
        RelationKind kind, std::optional<QString> duplicateOrder);

    // Table of the from-node.
    const std::optional<QString>& Left() const { return m_left; }
    // Table of the to-node.
    const std::optional<QString>& Right() const { return m_right; }
    // One LEFT=RIGHT text per field pair.
    const std::optional<QStringList>& Fields() const { return m_fields; }
    RelationKind Kind() const { return m_kind; }
    const std::optional<QString>& DuplicateOrder() const { return m_duplicateOrder; }

    // clang-format off
    RelationDto WithLeft(std::optional<QString> v) const { auto c = *this; c.m_left = std::move(v); return c; }
    // Changes one end and leaves the field texts as they are. Turning a relation round takes three
    // changes: left ORDERS, right ITEMS and ID=ORDID become left ITEMS, right ORDERS and ORDID=ID.
    RelationDto WithRight(std::optional<QString> v) const { auto c = *this; c.m_right = std::move(v); return c; }
    // Replaces the whole list. A text carries both sides of a pair, so a join over two pairs has
    // two elements, such as A=X and B=Y, not four.
    RelationDto WithFields(std::optional<QStringList> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    RelationDto WithKind(RelationKind v) const { auto c = *this; c.m_kind = v; return c; }
    RelationDto WithDuplicateOrder(std::optional<QString> v) const { auto c = *this; c.m_duplicateOrder = std::move(v); return c; }
    // clang-format on

    bool operator==(const RelationDto&) const = default;

private:
    std::optional<QString> m_left;
    std::optional<QString> m_right;
    // An absent list and an empty one both hold no pairs but compare unequal. Test the optional
    // before going through the list, since reading the content of std::nullopt is undefined.
    std::optional<QStringList> m_fields;
    RelationKind m_kind = RelationKind::Inner;
    std::optional<QString> m_duplicateOrder = QStringLiteral("");
};

// The key keyword switches of an entry (the `key` object).
class LOUPE_EXPORT EntryFlagsDto {
public:
    EntryFlagsDto() = default;
    // Seven bools in a row, so a misplaced argument compiles and sets another switch. Two
    // parameters carry an is prefix because signed and unsigned are C++ keywords.
    EntryFlagsDto(
        bool descending, bool absoluteValue, bool isSigned, bool isUnsigned, bool digit, bool zone, bool noAlternate);

    // Decides the direction of an entry that has a key object; the entry's own Descending is then
    // passed over.
    bool Descending() const { return m_descending; }
    bool AbsoluteValue() const { return m_absoluteValue; }
    bool Signed() const { return m_signed; }
    bool Unsigned() const { return m_unsigned; }
    bool Digit() const { return m_digit; }
    bool Zone() const { return m_zone; }
    bool NoAlternate() const { return m_noAlternate; }

    // clang-format off
    EntryFlagsDto WithDescending(bool v) const { auto c = *this; c.m_descending = v; return c; }
    EntryFlagsDto WithAbsoluteValue(bool v) const { auto c = *this; c.m_absoluteValue = v; return c; }
    // Not coupled with the unsigned switch: the record can hold both as true, so changing from one
    // to the other takes both With calls.
    EntryFlagsDto WithSigned(bool v) const { auto c = *this; c.m_signed = v; return c; }
    EntryFlagsDto WithUnsigned(bool v) const { auto c = *this; c.m_unsigned = v; return c; }
    EntryFlagsDto WithDigit(bool v) const { auto c = *this; c.m_digit = v; return c; }
    EntryFlagsDto WithZone(bool v) const { auto c = *this; c.m_zone = v; return c; }
    EntryFlagsDto WithNoAlternate(bool v) const { auto c = *this; c.m_noAlternate = v; return c; }
    // clang-format on

    bool operator==(const EntryFlagsDto&) const = default;

private:
    // A key object with no switch set is not the same as no key object. With the former the
    // direction comes from this false, with the latter from the entry's own flag.
    bool m_descending = false;
    bool m_absoluteValue = false;
    bool m_signed = false;
    bool m_unsigned = false;
    bool m_digit = false;
    bool m_zone = false;
    bool m_noAlternate = false;
};

// One per-field entry (an element of `entries`).
class LOUPE_EXPORT ModelEntryDto {
public:
    ModelEntryDto() = default;
    // Many neighbours convert to one another or share a type, such as keyOrder and descending,
    // start and length, or heading and text, so a slip in the order compiles. A default entry with
    // a chain of With methods names each value it sets.
    ModelEntryDto(std::optional<QString> table, std::optional<QString> field, bool included,
        std::optional<QString> rename, qint32 keyOrder, bool descending, FieldUsage usage, FormatKind format,
        std::optional<QStringList> formatFields, qint32 start, qint32 length, std::optional<QString> object,
        qint32 reference, std::optional<QString> dataType, qint32 decimals, std::optional<QString> heading,
        std::optional<QString> text, std::optional<EntryFlagsDto> key, std::optional<qint32> lengthOverride);

    const std::optional<QString>& Table() const { return m_table; }
    const std::optional<QString>& Field() const { return m_field; }
    // Absent reads as false, unlike the model's default.
    bool Included() const { return m_included; }
    // The name override.
    const std::optional<QString>& Rename() const { return m_rename; }
    // 0: not a key field.
    qint32 KeyOrder() const { return m_keyOrder; }
    // Used only when Key is absent.
    bool Descending() const { return m_descending; }
    FieldUsage Usage() const { return m_usage; }
    FormatKind Format() const { return m_format; }
    // Absent when the format has no source fields.
    const std::optional<QStringList>& FormatFields() const { return m_formatFields; }
    // Goes with Length for a substring format: a substring of 5 that begins at 3 has Start 3 and
    // Length 5.
    qint32 Start() const { return m_start; }
    // The substring's length for a substring format, else the length override.
    qint32 Length() const { return m_length; }
    const std::optional<QString>& Object() const { return m_object; }
    // Join reference, 0 for none.
    qint32 Reference() const { return m_reference; }
    // A one-character text; empty for none.
    const std::optional<QString>& DataType() const { return m_dataType; }
    // -1 for none.
    qint32 Decimals() const { return m_decimals; }
    const std::optional<QString>& Heading() const { return m_heading; }
    const std::optional<QString>& Text() const { return m_text; }
    // Presence matters as much as content. An entry with Descending true and a key whose switches
    // are false counts as ascending; the same entry without a key counts as descending.
    const std::optional<EntryFlagsDto>& Key() const { return m_key; }
    // The length override of a substring entry, which Length cannot hold.
    const std::optional<qint32>& LengthOverride() const { return m_lengthOverride; }

    // clang-format off
    ModelEntryDto WithTable(std::optional<QString> v) const { auto c = *this; c.m_table = std::move(v); return c; }
    ModelEntryDto WithField(std::optional<QString> v) const { auto c = *this; c.m_field = std::move(v); return c; }
    ModelEntryDto WithIncluded(bool v) const { auto c = *this; c.m_included = v; return c; }
    ModelEntryDto WithRename(std::optional<QString> v) const { auto c = *this; c.m_rename = std::move(v); return c; }
    // Does not renumber other entries. Giving 2 to one entry while another holds 2 leaves a
    // duplicate, and setting the second of three keys to 0 leaves 1 and 3 with a gap.
    ModelEntryDto WithKeyOrder(qint32 v) const { auto c = *this; c.m_keyOrder = v; return c; }
    // Does not change the direction in effect while a key is present. In that case replace the key
    // too, with e.WithKey(e.Key()->WithDescending(true)), after checking that there is one.
    ModelEntryDto WithDescending(bool v) const { auto c = *this; c.m_descending = v; return c; }
    ModelEntryDto WithUsage(FieldUsage v) const { auto c = *this; c.m_usage = v; return c; }
    // A new format changes what Length means. If a substring entry of length 5 moves to another
    // format and Length stays, the 5 is read as a length override, so set both lengths in the same
    // chain.
    ModelEntryDto WithFormat(FormatKind v) const { auto c = *this; c.m_format = v; return c; }
    ModelEntryDto WithFormatFields(std::optional<QStringList> v) const { auto c = *this; c.m_formatFields = std::move(v); return c; }
    ModelEntryDto WithStart(qint32 v) const { auto c = *this; c.m_start = v; return c; }
    // An override of 12 belongs here for an entry that is not a substring. For a substring of 5
    // with the same override, this stays 5 and the 12 goes to WithLengthOverride.
    ModelEntryDto WithLength(qint32 v) const { auto c = *this; c.m_length = v; return c; }
    ModelEntryDto WithObject(std::optional<QString> v) const { auto c = *this; c.m_object = std::move(v); return c; }
    ModelEntryDto WithReference(qint32 v) const { auto c = *this; c.m_reference = v; return c; }
    ModelEntryDto WithDataType(std::optional<QString> v) const { auto c = *this; c.m_dataType = std::move(v); return c; }
    ModelEntryDto WithDecimals(qint32 v) const { auto c = *this; c.m_decimals = v; return c; }
    ModelEntryDto WithHeading(std::optional<QString> v) const { auto c = *this; c.m_heading = std::move(v); return c; }
    ModelEntryDto WithText(std::optional<QString> v) const { auto c = *this; c.m_text = std::move(v); return c; }
    // Adding a key takes the direction away from the entry's own flag. An entry with Descending
    // true that is given a default EntryFlagsDto turns ascending unless the flag is carried into
    // the key.
    ModelEntryDto WithKey(std::optional<EntryFlagsDto> v) const { auto c = *this; c.m_key = std::move(v); return c; }
    // std::nullopt takes the override away; 0 stores an override of zero. The optional keeps the
    // two apart.
    ModelEntryDto WithLengthOverride(std::optional<qint32> v) const { auto c = *this; c.m_lengthOverride = std::move(v); return c; }
    // clang-format on

    bool operator==(const ModelEntryDto&) const = default;

private:
    std::optional<QString> m_table;
    std::optional<QString> m_field;
    bool m_included = false;
    std::optional<QString> m_rename;
    qint32 m_keyOrder = 0;
    bool m_descending = false;
    FieldUsage m_usage = FieldUsage::Default;
    FormatKind m_format = FormatKind::None;
    // Starts absent, which agrees with the initial format None: there are no source fields to
    // name.
    std::optional<QStringList> m_formatFields;
    qint32 m_start = 0;
    qint32 m_length = 0;
    std::optional<QString> m_object = QStringLiteral("");
    qint32 m_reference = 0;
    // No data type can appear in two forms, the present empty text set here and std::nullopt, and
    // these compare unequal. A test for none has to accept both.
    std::optional<QString> m_dataType = QStringLiteral("");
    // Starts at -1 and not 0, because 0 is a real number of decimals. Zeroing this member would
    // turn none into zero decimals.
    qint32 m_decimals = -1;
    std::optional<QString> m_heading = QStringLiteral("");
    std::optional<QString> m_text = QStringLiteral("");
    // Starts absent, so the direction of a default entry comes from m_descending.
    std::optional<EntryFlagsDto> m_key;
    std::optional<qint32> m_lengthOverride;
};

// One condition of a select/omit statement (an element of `conditions`).
class LOUPE_EXPORT EntryGroupDto {
public:
    EntryGroupDto() = default;
    // Field, comparison and compareField are three texts of one type at positions one, three and
    // six; mixing them up compiles.
    EntryGroupDto(std::optional<QString> field, ConditionKind condKind, std::optional<QString> comparison,
        std::optional<QStringList> values, bool numeric, std::optional<QString> compareField);

    const std::optional<QString>& Field() const { return m_field; }
    ConditionKind CondKind() const { return m_condKind; }
    // The operator code.
    const std::optional<QString>& Comparison() const { return m_comparison; }
    // An element may be a null QString, and record equality does not tell it from an empty one;
    // use isNull where the difference matters.
    const std::optional<QStringList>& Values() const { return m_values; }
    bool Numeric() const { return m_numeric; }
    const std::optional<QString>& CompareField() const { return m_compareField; }

    // clang-format off
    EntryGroupDto WithField(std::optional<QString> v) const { auto c = *this; c.m_field = std::move(v); return c; }
    // Changes the kind alone. The operator, values and compare field stay as they were for the old
    // kind, so replace them in the same chain where they no longer fit.
    EntryGroupDto WithCondKind(ConditionKind v) const { auto c = *this; c.m_condKind = v; return c; }
    EntryGroupDto WithComparison(std::optional<QString> v) const { auto c = *this; c.m_comparison = std::move(v); return c; }
    EntryGroupDto WithValues(std::optional<QStringList> v) const { auto c = *this; c.m_values = std::move(v); return c; }
    // One flag covers the whole value list, so a single condition cannot mark some values as
    // numeric and others as text.
    EntryGroupDto WithNumeric(bool v) const { auto c = *this; c.m_numeric = v; return c; }
    EntryGroupDto WithCompareField(std::optional<QString> v) const { auto c = *this; c.m_compareField = std::move(v); return c; }
    // clang-format on

    bool operator==(const EntryGroupDto&) const = default;

private:
    std::optional<QString> m_field;
    ConditionKind m_condKind = ConditionKind::Comparison;
    std::optional<QString> m_comparison;
    std::optional<QStringList> m_values;
    bool m_numeric = false;
    std::optional<QString> m_compareField = QStringLiteral("");
};

// One select/omit statement (an element of `rules`); Field to Numeric and CompareField repeat its first condition.
class LOUPE_EXPORT EntryGroupListDto {
public:
    EntryGroupListDto() = default;
    // Pass the first condition twice, once as an element of conditions and once through the
    // separate parameters. For conditions on F1 and F2, the field, condKind, comparison, values,
    // numeric and compareField arguments are those of F1.
    EntryGroupListDto(SelectOmitKind mode, std::optional<QString> field, ConditionKind condKind,
        std::optional<QString> comparison, std::optional<QStringList> values, bool numeric, bool isAll,
        DtoList<EntryGroupDto> conditions, std::optional<QString> compareField);

    SelectOmitKind Mode() const { return m_mode; }
    const std::optional<QString>& Field() const { return m_field; }
    ConditionKind CondKind() const { return m_condKind; }
    const std::optional<QString>& Comparison() const { return m_comparison; }
    const std::optional<QStringList>& Values() const { return m_values; }
    bool Numeric() const { return m_numeric; }
    bool IsAll() const { return m_isAll; }
    // Needs two tests before a condition is read: the list may be absent, and an element in it may
    // be null.
    const DtoList<EntryGroupDto>& Conditions() const { return m_conditions; }
    const std::optional<QString>& CompareField() const { return m_compareField; }

    // clang-format off
    EntryGroupListDto WithMode(SelectOmitKind v) const { auto c = *this; c.m_mode = v; return c; }
    // Alters the repeated value only; the first element of the condition list keeps its old field.
    // Change that element as well, or the two disagree.
    EntryGroupListDto WithField(std::optional<QString> v) const { auto c = *this; c.m_field = std::move(v); return c; }
    EntryGroupListDto WithCondKind(ConditionKind v) const { auto c = *this; c.m_condKind = v; return c; }
    EntryGroupListDto WithComparison(std::optional<QString> v) const { auto c = *this; c.m_comparison = std::move(v); return c; }
    EntryGroupListDto WithValues(std::optional<QStringList> v) const { auto c = *this; c.m_values = std::move(v); return c; }
    EntryGroupListDto WithNumeric(bool v) const { auto c = *this; c.m_numeric = v; return c; }
    EntryGroupListDto WithIsAll(bool v) const { auto c = *this; c.m_isAll = v; return c; }
    // Does not refresh the repeated values. When the new list has a different first condition,
    // follow with WithField, WithCondKind, WithComparison, WithValues, WithNumeric and
    // WithCompareField from that element. A change to the second or a later condition needs none
    // of these.
    EntryGroupListDto WithConditions(DtoList<EntryGroupDto> v) const { auto c = *this; c.m_conditions = std::move(v); return c; }
    EntryGroupListDto WithCompareField(std::optional<QString> v) const { auto c = *this; c.m_compareField = std::move(v); return c; }
    // clang-format on

    bool operator==(const EntryGroupListDto&) const = default;

private:
    SelectOmitKind m_mode = SelectOmitKind::Select;
    std::optional<QString> m_field;
    ConditionKind m_condKind = ConditionKind::Comparison;
    std::optional<QString> m_comparison;
    std::optional<QStringList> m_values;
    bool m_numeric = false;
    bool m_isAll = false;
    DtoList<EntryGroupDto> m_conditions;
    std::optional<QString> m_compareField = QStringLiteral("");
};

// The diagram view (the `view` object).
class LOUPE_EXPORT ViewStateDto {
public:
    ViewStateDto() = default;
    // Three doubles in a row, zoom first; an offset passed in its place would be taken as the zoom
    // factor.
    ViewStateDto(double zoom, double offsetX, double offsetY, bool displayFlag);

    double Zoom() const { return m_zoom; }
    double OffsetX() const { return m_offsetX; }
    double OffsetY() const { return m_offsetY; }
    // Written false and not read.
    bool DisplayFlag() const { return m_displayFlag; }

    // clang-format off
    ViewStateDto WithZoom(double v) const { auto c = *this; c.m_zoom = v; return c; }
    ViewStateDto WithOffsetX(double v) const { auto c = *this; c.m_offsetX = v; return c; }
    ViewStateDto WithOffsetY(double v) const { auto c = *this; c.m_offsetY = v; return c; }
    // The flag is written as false, so a true set here lives in memory only: it counts in equality
    // but is not kept by a save.
    ViewStateDto WithDisplayFlag(bool v) const { auto c = *this; c.m_displayFlag = v; return c; }
    // clang-format on

    bool operator==(const ViewStateDto&) const = default;

private:
    // 1.0 is the neutral factor. The zero that suits the offsets would scale the diagram down to
    // nothing.
    double m_zoom = 1.0;
    double m_offsetX = 0;
    double m_offsetY = 0;
    bool m_displayFlag = false;
};

// The options of the PDF report (the `pdf` object).
class LOUPE_EXPORT ReportOptionsDto {
public:
    ReportOptionsDto() = default;
    // Seven bools follow the paper name. The render flag stands third among them, between
    // fitToPage and fieldsPage, so leaving it out of a count shifts the page switches by one.
    ReportOptionsDto(std::optional<QString> paper, bool landscape, bool fitToPage, bool renderFlag, bool fieldsPage,
        bool listing, bool sqlText, bool findingsReport);

    // Page format name.
    const std::optional<QString>& Paper() const { return m_paper; }
    bool Landscape() const { return m_landscape; }
    bool FitToPage() const { return m_fitToPage; }
    // Handed to the drawing of the diagram page.
    bool RenderFlag() const { return m_renderFlag; }
    bool FieldsPage() const { return m_fieldsPage; }
    bool Listing() const { return m_listing; }
    bool SqlText() const { return m_sqlText; }
    bool FindingsReport() const { return m_findingsReport; }

    // clang-format off
    ReportOptionsDto WithPaper(std::optional<QString> v) const { auto c = *this; c.m_paper = std::move(v); return c; }
    ReportOptionsDto WithLandscape(bool v) const { auto c = *this; c.m_landscape = v; return c; }
    ReportOptionsDto WithFitToPage(bool v) const { auto c = *this; c.m_fitToPage = v; return c; }
    ReportOptionsDto WithRenderFlag(bool v) const { auto c = *this; c.m_renderFlag = v; return c; }
    ReportOptionsDto WithFieldsPage(bool v) const { auto c = *this; c.m_fieldsPage = v; return c; }
    ReportOptionsDto WithListing(bool v) const { auto c = *this; c.m_listing = v; return c; }
    ReportOptionsDto WithSqlText(bool v) const { auto c = *this; c.m_sqlText = v; return c; }
    ReportOptionsDto WithFindingsReport(bool v) const { auto c = *this; c.m_findingsReport = v; return c; }
    // clang-format on

    bool operator==(const ReportOptionsDto&) const = default;

private:
    // The defaults are mixed: A4 landscape, fitted to the page, with the fields page and the
    // listing but without the SQL text and the findings. Start from a default record and change
    // single options, since passing false throughout gives a different report.
    std::optional<QString> m_paper = QStringLiteral("A4");
    bool m_landscape = true;
    bool m_fitToPage = true;
    bool m_renderFlag = false;
    bool m_fieldsPage = true;
    bool m_listing = true;
    bool m_sqlText = false;
    bool m_findingsReport = false;
};

// A node's table definition at save time (an element of `snapshot`).
class LOUPE_EXPORT TableDefinitionDto {
public:
    TableDefinitionDto() = default;
    // The last three lists have one type but different element formats: joined field descriptions,
    // plain names, and comma-separated names. A swapped call compiles and yields texts that their
    // reader cannot split as expected.
    TableDefinitionDto(std::optional<QString> name, std::optional<QString> text, std::optional<QStringList> fields,
        std::optional<QStringList> keys, std::optional<QStringList> unique);

    const std::optional<QString>& Name() const { return m_name; }
    const std::optional<QString>& Text() const { return m_text; }
    // One NAME|TYPE|LENGTH|SCALE text per field.
    const std::optional<QStringList>& Fields() const { return m_fields; }
    // Key field names.
    const std::optional<QStringList>& Keys() const { return m_keys; }
    // One comma-separated text per key.
    const std::optional<QStringList>& Unique() const { return m_unique; }

    // clang-format off
    TableDefinitionDto WithName(std::optional<QString> v) const { auto c = *this; c.m_name = std::move(v); return c; }
    TableDefinitionDto WithText(std::optional<QString> v) const { auto c = *this; c.m_text = std::move(v); return c; }
    // The key and unique lists refer to fields by name. After renaming a field in the first part
    // of its text, change it in those lists too.
    TableDefinitionDto WithFields(std::optional<QStringList> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    TableDefinitionDto WithKeys(std::optional<QStringList> v) const { auto c = *this; c.m_keys = std::move(v); return c; }
    // The grouping is part of the meaning. One key over A and B and a second over C are the two
    // texts A,B and C; three texts A, B and C would be three single-field keys.
    TableDefinitionDto WithUnique(std::optional<QStringList> v) const { auto c = *this; c.m_unique = std::move(v); return c; }
    // clang-format on

    bool operator==(const TableDefinitionDto&) const = default;

private:
    std::optional<QString> m_name;
    std::optional<QString> m_text;
    std::optional<QStringList> m_fields;
    std::optional<QStringList> m_keys;
    std::optional<QStringList> m_unique;
};

// The root of the document.
class LOUPE_EXPORT ModelDocumentDto {
public:
    ModelDocumentDto() = default;
    // Origin and library, and recordText and sharedFormat, are neighbours of one type and can be
    // swapped unnoticed. Records and lists are taken by value, so a caller that no longer needs
    // them can move them in.
    ModelDocumentDto(qint32 formatVersion, std::optional<QString> origin, std::optional<QString> library,
        std::optional<DocumentSourceDto> source, DtoList<NodeLayoutDto> tables, DtoList<RelationDto> relations,
        DtoList<ModelEntryDto> entries, DtoList<EntryGroupListDto> rules, std::optional<ViewStateDto> view,
        std::optional<ReportOptionsDto> pdf, DtoList<TableDefinitionDto> snapshot,
        std::optional<ModelOptionsDto> options, std::optional<QString> recordText, std::optional<QString> sharedFormat);

    // 0 when absent.
    qint32 FormatVersion() const { return m_formatVersion; }
    // The saver's context text; not read.
    const std::optional<QString>& Origin() const { return m_origin; }
    // Becomes the model's library override.
    const std::optional<QString>& Library() const { return m_library; }
    const std::optional<DocumentSourceDto>& Source() const { return m_source; }
    // In node order.
    const DtoList<NodeLayoutDto>& Tables() const { return m_tables; }
    // Relations name their ends by table, not by position in Tables. Reordering the nodes leaves
    // them intact; renaming a node's table calls for the same change in Left or Right.
    const DtoList<RelationDto>& Relations() const { return m_relations; }
    const DtoList<ModelEntryDto>& Entries() const { return m_entries; }
    const DtoList<EntryGroupListDto>& Rules() const { return m_rules; }
    const std::optional<ViewStateDto>& View() const { return m_view; }
    const std::optional<ReportOptionsDto>& Pdf() const { return m_pdf; }
    // Each node's table, in node order.
    const DtoList<TableDefinitionDto>& Snapshot() const { return m_snapshot; }
    const std::optional<ModelOptionsDto>& Options() const { return m_options; }
    const std::optional<QString>& RecordText() const { return m_recordText; }
    const std::optional<QString>& SharedFormat() const { return m_sharedFormat; }
    // The rules, or a shared empty list when they are absent.
    const QList<std::optional<EntryGroupListDto>>& RulesOrEmpty() const;
    // The saved tables, or a shared empty list.
    const QList<std::optional<TableDefinitionDto>>& SnapshotOrEmpty() const;

    // clang-format off
    ModelDocumentDto WithFormatVersion(qint32 v) const { auto c = *this; c.m_formatVersion = v; return c; }
    ModelDocumentDto WithOrigin(std::optional<QString> v) const { auto c = *this; c.m_origin = std::move(v); return c; }
    ModelDocumentDto WithLibrary(std::optional<QString> v) const { auto c = *this; c.m_library = std::move(v); return c; }
    // To edit the source in place, use doc.WithSource(doc.Source()->WithText(t)), which copies the
    // source and then the root. Check first that the source is present, as -> on an empty optional
    // is undefined.
    ModelDocumentDto WithSource(std::optional<DocumentSourceDto> v) const { auto c = *this; c.m_source = std::move(v); return c; }
    // The snapshot runs in the same node order. Adding, removing or moving a node here calls for
    // the same step through WithSnapshot; if the first of three nodes is dropped here alone, the
    // first definition no longer belongs to the first node.
    ModelDocumentDto WithTables(DtoList<NodeLayoutDto> v) const { auto c = *this; c.m_tables = std::move(v); return c; }
    ModelDocumentDto WithRelations(DtoList<RelationDto> v) const { auto c = *this; c.m_relations = std::move(v); return c; }
    // To change one entry, copy the list, replace the element and pass the copy. QList detaches on
    // the first write, so the list in the old document stays as it was.
    ModelDocumentDto WithEntries(DtoList<ModelEntryDto> v) const { auto c = *this; c.m_entries = std::move(v); return c; }
    // With std::nullopt, RulesOrEmpty gives the shared empty list and a loop over it runs zero
    // times. A present list is returned with its null elements, so the loop still has to test each
    // one.
    ModelDocumentDto WithRules(DtoList<EntryGroupListDto> v) const { auto c = *this; c.m_rules = std::move(v); return c; }
    ModelDocumentDto WithView(std::optional<ViewStateDto> v) const { auto c = *this; c.m_view = std::move(v); return c; }
    ModelDocumentDto WithPdf(std::optional<ReportOptionsDto> v) const { auto c = *this; c.m_pdf = std::move(v); return c; }
    ModelDocumentDto WithSnapshot(DtoList<TableDefinitionDto> v) const { auto c = *this; c.m_snapshot = std::move(v); return c; }
    ModelDocumentDto WithOptions(std::optional<ModelOptionsDto> v) const { auto c = *this; c.m_options = std::move(v); return c; }
    ModelDocumentDto WithRecordText(std::optional<QString> v) const { auto c = *this; c.m_recordText = std::move(v); return c; }
    ModelDocumentDto WithSharedFormat(std::optional<QString> v) const { auto c = *this; c.m_sharedFormat = std::move(v); return c; }
    // clang-format on

    bool operator==(const ModelDocumentDto&) const = default;

private:
    // 0 also compares as older than version 3, which fits a document that gives no version.
    qint32 m_formatVersion = 0;
    std::optional<QString> m_origin;
    std::optional<QString> m_library;
    std::optional<DocumentSourceDto> m_source;
    // Order is part of the value: two documents with the same nodes in a different sequence are
    // not equal.
    DtoList<NodeLayoutDto> m_tables;
    DtoList<RelationDto> m_relations;
    DtoList<ModelEntryDto> m_entries;
    DtoList<EntryGroupListDto> m_rules;
    std::optional<ViewStateDto> m_view;
    // Absent is not the same as a default ReportOptionsDto, which already holds A4 and its page
    // switches; the two roots compare unequal.
    std::optional<ReportOptionsDto> m_pdf;
    DtoList<TableDefinitionDto> m_snapshot;
    std::optional<ModelOptionsDto> m_options;
    // This and the shared format start as present empty texts, while origin and library start
    // absent. A default root is therefore not equal to one in which these two are std::nullopt.
    std::optional<QString> m_recordText = QStringLiteral("");
    std::optional<QString> m_sharedFormat = QStringLiteral("");
};
} // namespace loupe
