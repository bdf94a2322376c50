/*
 * Converts a data-model document between its DTOs and JSON text. Writing walks the DTO tree with
 * one function per record and builds a Json value, which is then dumped to bytes. Reading parses
 * the bytes first and walks the resulting Json value with matching functions, which take their
 * members through an ObjectReader. Both directions share the key constants, so a new member needs
 * a key, a line in its Write function and an argument in its Read function. Paths such as
 * "rules[1].conditions[0]" grow on the way down, so that a FormatError can name the place.
 */
#include "loupe/document/model_document_json_context.h"

#include "platform/errors.h"
#include "platform/json.h"

#include <cmath>
#include <limits>

namespace loupe {
namespace {

using platform::FormatError;
using platform::Json;

// The key texts, each once; records that share a key share its text.
namespace key {
// clang-format off
constexpr char formatVersion[]     = "formatVersion";
constexpr char origin[]            = "origin";
constexpr char library[]           = "library";
constexpr char source[]            = "source";
constexpr char tables[]            = "tables";
constexpr char relations[]         = "relations";
constexpr char entries[]           = "entries";
constexpr char rules[]             = "rules";
constexpr char view[]              = "view";
constexpr char pdf[]               = "pdf";
constexpr char snapshot[]          = "snapshot";
constexpr char options[]           = "options";
constexpr char recordText[]        = "recordText";
constexpr char sharedFormat[]      = "sharedFormat";
constexpr char name[]              = "name";
constexpr char record[]            = "record";
constexpr char sourceFile[]        = "sourceFile";
constexpr char text[]              = "text";
constexpr char isSqlView[]         = "isSqlView";
constexpr char kind[]              = "kind";
// Holds a boolean in the options but a list of texts in a snapshot table; the two uses share
// nothing but the key text.
constexpr char unique[]            = "unique";
constexpr char duplicates[]        = "duplicates";
constexpr char dynamicSelect[]     = "dynamicSelect";
constexpr char accessPathFile[]    = "accessPathFile";
constexpr char alternateSequence[] = "alternateSequence";
constexpr char x[]                 = "x";
constexpr char y[]                 = "y";
constexpr char isPrimary[]         = "isPrimary";
constexpr char label[]             = "label";
constexpr char color[]             = "color";
constexpr char compactView[]       = "compactView";
constexpr char left[]              = "left";
constexpr char right[]             = "right";
constexpr char fields[]            = "fields";
constexpr char duplicateOrder[]    = "duplicateOrder";
constexpr char table[]             = "table";
constexpr char field[]             = "field";
constexpr char included[]          = "included";
constexpr char rename[]            = "rename";
constexpr char keyOrder[]          = "keyOrder";
constexpr char descending[]        = "descending";
constexpr char usage[]             = "usage";
constexpr char format[]            = "format";
constexpr char formatFields[]      = "formatFields";
constexpr char start[]             = "start";
constexpr char length[]            = "length";
constexpr char object[]            = "object";
constexpr char reference[]         = "reference";
constexpr char dataType[]          = "dataType";
constexpr char decimals[]          = "decimals";
constexpr char heading[]           = "heading";
// The constant and its text differ: an entry's flags stand under "key" in the document.
constexpr char flags[]             = "key";
constexpr char lengthOverride[]    = "lengthOverride";
constexpr char absoluteValue[]     = "absoluteValue";
// signed and unsigned are C++ keywords, so these two constants need names other than their texts.
constexpr char isSigned[]          = "signed";
constexpr char isUnsigned[]        = "unsigned";
constexpr char digit[]             = "digit";
constexpr char zone[]              = "zone";
constexpr char noAlternate[]       = "noAlternate";
constexpr char mode[]              = "mode";
constexpr char condKind[]          = "condKind";
constexpr char comparison[]        = "comparison";
constexpr char values[]            = "values";
constexpr char numeric[]           = "numeric";
constexpr char isAll[]             = "isAll";
constexpr char conditions[]        = "conditions";
constexpr char compareField[]      = "compareField";
constexpr char zoom[]              = "zoom";
constexpr char offsetX[]           = "offsetX";
constexpr char offsetY[]           = "offsetY";
constexpr char displayFlag[]       = "displayFlag";
constexpr char paper[]             = "paper";
constexpr char landscape[]         = "landscape";
constexpr char fitToPage[]         = "fitToPage";
constexpr char renderFlag[]        = "renderFlag";
constexpr char fieldsPage[]        = "fieldsPage";
constexpr char listing[]           = "listing";
constexpr char sqlText[]           = "sqlText";
constexpr char findingsReport[]    = "findingsReport";
// A new constant also has to be added to All below, because Keys() is built from that array and
// not from the constants themselves.
constexpr char keys[]              = "keys";
// clang-format on

constexpr const char* All[] = {formatVersion, origin, library, source, tables, relations, entries, rules, view, pdf,
    snapshot, options, recordText, sharedFormat, name, record, sourceFile, text, isSqlView, kind, unique, duplicates,
    dynamicSelect, accessPathFile, alternateSequence, x, y, isPrimary, label, color, compactView, left, right, fields,
    duplicateOrder, table, field, included, rename, keyOrder, descending, usage, format, formatFields, start, length,
    object, reference, dataType, decimals, heading, flags, lengthOverride, absoluteValue, isSigned, isUnsigned, digit,
    zone, noAlternate, mode, condKind, comparison, values, numeric, isAll, conditions, compareField, zoom, offsetX,
    offsetY, displayFlag, paper, landscape, fitToPage, renderFlag, fieldsPage, listing, sqlText, findingsReport, keys};
} // namespace key

// ---- Writing ----

// Where a value stands in the document, for a write error: "tables[2].x".
QString Path(const QString& parent, const char* member)
{
    // An empty parent stands for the document itself, so a top-level member gives "tables" and not
    // ".tables".
    return parent.isEmpty() ? QString::fromLatin1(member) : parent + u'.' + QString::fromLatin1(member);
}

// Adds the position of a list element, counted from 0: parent "rules[1]", member "conditions" and
// index 0 give "rules[1].conditions[0]".
QString Path(const QString& parent, const char* member, qsizetype index)
{
    return Path(parent, member) + u'[' + QString::number(index) + u']';
}

// JSON has no form for NaN or infinity, and nlohmann by itself dumps them as null, which
// ObjectReader::Number refuses. Failing here keeps such a document from being written at all.
Json Number(double value, const QString& path)
{
    if (!std::isfinite(value))
        throw FormatError(
            QStringLiteral("%1: the number %2 is not finite and cannot be written.").arg(path, QString::number(value)));
    return Json(value);
}

// Enumerations are stored by their number, so renumbering an enumerator changes the meaning of
// documents already saved. The cast to qint32 matches the range that IntOf accepts.
template <typename E>
Json Integer(E value)
{
    return Json(qint32(value));
}

// An absent text leaves its key out. The reader then applies its own default, so a member read
// with Empty as default comes back as Empty and not as absent.
void PutText(Json& object, const char* name, const std::optional<QString>& value)
{
    if (value)
        object[name] = platform::ToJson(*value);
}

void PutTexts(Json& object, const char* name, const std::optional<QStringList>& values)
{
    if (!values)
        return;
    // Starts as an array on purpose: a default-constructed Json is null, and an empty list would
    // then be written as null and read back as absent.
    Json array = Json::array();
    // A null element is written as JSON null, which Texts() turns back into a null QString.
    for (const QString& value : *values)
        array.push_back(value.isNull() ? Json() : platform::ToJson(value));
    object[name] = std::move(array);
}

// Gives each present element to the writer together with its own path, such as "tables[2]". Every
// writer passed here needs the same two parameters, even if it has no use for the path.
template <typename T, typename Writer>
void PutRecords(Json& object, const char* name, const DtoList<T>& records, const QString& path, Writer write)
{
    if (!records)
        return;
    Json array = Json::array();
    for (qsizetype i = 0; i < records->size(); ++i) {
        // An absent element is written as null and keeps its slot, so the elements after it do not
        // change position.
        const std::optional<T>& record = records->at(i);
        array.push_back(record ? write(*record, Path(path, name, i)) : Json());
    }
    object[name] = std::move(array);
}

Json WriteSource(const DocumentSourceDto& s)
{
    Json o = Json::object();
    PutText(o, key::name, s.Name());
    PutText(o, key::record, s.Record());
    PutText(o, key::library, s.Library());
    PutText(o, key::sourceFile, s.SourceFile());
    PutText(o, key::text, s.Text());
    o[key::isSqlView] = s.IsSqlView();
    // Left out when absent, so that ReadSource gives none again and
    // ModelDocumentStore::ResolveSourceKind can still derive the kind from IsSqlView.
    if (s.Kind())
        o[key::kind] = Integer(*s.Kind());
    return o;
}

Json WriteOptions(const ModelOptionsDto& m)
{
    Json o = Json::object();
    o[key::unique] = m.Unique();
    o[key::duplicates] = Integer(m.Duplicates());
    o[key::dynamicSelect] = m.DynamicSelect();
    PutText(o, key::accessPathFile, m.AccessPathFile());
    PutText(o, key::alternateSequence, m.AlternateSequence());
    return o;
}

// Uses the path because x and y can be refused: an infinite X in the third table is reported as
// "tables[2].x".
Json WriteNode(const NodeLayoutDto& n, const QString& path)
{
    Json o = Json::object();
    PutText(o, key::name, n.Name());
    o[key::x] = Number(n.X(), Path(path, key::x));
    o[key::y] = Number(n.Y(), Path(path, key::y));
    o[key::isPrimary] = n.IsPrimary();
    PutText(o, key::label, n.Label());
    o[key::color] = n.Color();
    o[key::compactView] = n.CompactView();
    return o;
}

// The path stays unnamed because there is no floating-point number here whose place would have to
// be reported.
Json WriteRelation(const RelationDto& r, const QString&)
{
    Json o = Json::object();
    PutText(o, key::left, r.Left());
    PutText(o, key::right, r.Right());
    PutTexts(o, key::fields, r.Fields());
    o[key::kind] = Integer(r.Kind());
    PutText(o, key::duplicateOrder, r.DuplicateOrder());
    return o;
}

// The descending flag here belongs to the nested object and is independent of the entry's own
// member of the same key.
Json WriteFlags(const EntryFlagsDto& f)
{
    Json o = Json::object();
    o[key::descending] = f.Descending();
    o[key::absoluteValue] = f.AbsoluteValue();
    o[key::isSigned] = f.Signed();
    o[key::isUnsigned] = f.Unsigned();
    o[key::digit] = f.Digit();
    o[key::zone] = f.Zone();
    o[key::noAlternate] = f.NoAlternate();
    return o;
}

Json WriteEntry(const ModelEntryDto& e, const QString&)
{
    Json o = Json::object();
    PutText(o, key::table, e.Table());
    PutText(o, key::field, e.Field());
    o[key::included] = e.Included();
    PutText(o, key::rename, e.Rename());
    o[key::keyOrder] = e.KeyOrder();
    o[key::descending] = e.Descending();
    o[key::usage] = Integer(e.Usage());
    o[key::format] = Integer(e.Format());
    PutTexts(o, key::formatFields, e.FormatFields());
    o[key::start] = e.Start();
    o[key::length] = e.Length();
    PutText(o, key::object, e.Object());
    o[key::reference] = e.Reference();
    PutText(o, key::dataType, e.DataType());
    o[key::decimals] = e.Decimals();
    PutText(o, key::heading, e.Heading());
    PutText(o, key::text, e.Text());
    // No key is written for an absent record. That differs from a record whose flags are all
    // false, which is written in full.
    if (e.Key())
        o[key::flags] = WriteFlags(*e.Key());
    // The test is for presence, not for the value, so an override of 0 is written too.
    if (e.LengthOverride())
        o[key::lengthOverride] = *e.LengthOverride();
    return o;
}

// Holds the same comparison members as a statement but no conditions of its own, so the nesting
// ends at this level.
Json WriteCondition(const EntryGroupDto& g, const QString&)
{
    Json o = Json::object();
    PutText(o, key::field, g.Field());
    o[key::condKind] = Integer(g.CondKind());
    PutText(o, key::comparison, g.Comparison());
    PutTexts(o, key::values, g.Values());
    o[key::numeric] = g.Numeric();
    PutText(o, key::compareField, g.CompareField());
    return o;
}

Json WriteStatement(const EntryGroupListDto& l, const QString& path)
{
    Json o = Json::object();
    o[key::mode] = Integer(l.Mode());
    PutText(o, key::field, l.Field());
    o[key::condKind] = Integer(l.CondKind());
    PutText(o, key::comparison, l.Comparison());
    PutTexts(o, key::values, l.Values());
    o[key::numeric] = l.Numeric();
    o[key::isAll] = l.IsAll();
    // Passes its own path on, from which PutRecords forms the path of each nested condition.
    PutRecords(o, key::conditions, l.Conditions(), path, WriteCondition);
    PutText(o, key::compareField, l.CompareField());
    return o;
}

// A document has at most one view, always at the top level, so the paths start from the fixed text
// "view" instead of a parameter: a zoom of NaN is reported as "view.zoom".
Json WriteView(const ViewStateDto& v)
{
    Json o = Json::object();
    o[key::zoom] = Number(v.Zoom(), Path(QString::fromLatin1(key::view), key::zoom));
    o[key::offsetX] = Number(v.OffsetX(), Path(QString::fromLatin1(key::view), key::offsetX));
    o[key::offsetY] = Number(v.OffsetY(), Path(QString::fromLatin1(key::view), key::offsetY));
    o[key::displayFlag] = v.DisplayFlag();
    return o;
}

// The flags are written even when they equal their defaults, so changing a default in
// ReportOptionsDto later does not change what a saved document says.
Json WriteReport(const ReportOptionsDto& r)
{
    Json o = Json::object();
    PutText(o, key::paper, r.Paper());
    o[key::landscape] = r.Landscape();
    o[key::fitToPage] = r.FitToPage();
    o[key::renderFlag] = r.RenderFlag();
    o[key::fieldsPage] = r.FieldsPage();
    o[key::listing] = r.Listing();
    o[key::sqlText] = r.SqlText();
    o[key::findingsReport] = r.FindingsReport();
    return o;
}

// Fields go out as the texts the snapshot holds; ModelDocumentStore::FindDifferences parses them
// when it compares tables.
Json WriteTable(const TableDefinitionDto& t, const QString&)
{
    Json o = Json::object();
    PutText(o, key::name, t.Name());
    PutText(o, key::text, t.Text());
    PutTexts(o, key::fields, t.Fields());
    PutTexts(o, key::keys, t.Keys());
    PutTexts(o, key::unique, t.Unique());
    return o;
}

Json WriteDocument(const ModelDocumentDto& d)
{
    // Stays empty so that the paths of list elements begin with the list's name, as in
    // "entries[4]".
    const QString root;
    Json o = Json::object();
    // Written as the DTO holds it; raising the version is the task of ModelDocumentStore::Upgrade.
    o[key::formatVersion] = d.FormatVersion();
    PutText(o, key::origin, d.Origin());
    PutText(o, key::library, d.Library());
    // Source, view, pdf and options are left out when absent, and Record() reads a missing key
    // back as none.
    if (d.Source())
        o[key::source] = WriteSource(*d.Source());
    PutRecords(o, key::tables, d.Tables(), root, WriteNode);
    PutRecords(o, key::relations, d.Relations(), root, WriteRelation);
    PutRecords(o, key::entries, d.Entries(), root, WriteEntry);
    PutRecords(o, key::rules, d.Rules(), root, WriteStatement);
    if (d.View())
        o[key::view] = WriteView(*d.View());
    if (d.Pdf())
        o[key::pdf] = WriteReport(*d.Pdf());
    PutRecords(o, key::snapshot, d.Snapshot(), root, WriteTable);
    if (d.Options())
        o[key::options] = WriteOptions(*d.Options());
    PutText(o, key::recordText, d.RecordText());
    PutText(o, key::sharedFormat, d.SharedFormat());
    return o;
}

// ---- Reading ----

QString Found(const Json& value)
{
    // Has to come before the next test, because is_number() is also true for floating-point
    // values.
    if (value.is_number_float())
        return QStringLiteral("a number with a fraction or exponent");
    if (value.is_number()) {
        // A number may have any count of digits: a message quotes its start only.
        constexpr qsizetype MostDigits = 24;
        const QString digits = QString::fromStdString(value.dump());
        return QStringLiteral("the number ")
            + (digits.size() > MostDigits ? digits.left(MostDigits) + QStringLiteral("\u2026") : digits);
    }
    // type_name() gives nlohmann's word for the type, so a text under an integer key ends in
    // "found a value of type string."
    return QStringLiteral("a value of type ") + QString::fromLatin1(value.type_name());
}

// The members of one JSON object, read by the rules above; every failure names its path.
class ObjectReader {
public:
    // Keeps a reference to the object and not a copy, so the Json value must outlive the reader.
    // The path is empty for the document itself.
    ObjectReader(const Json& object, QString path)
        : m_object(object)
        , m_path(std::move(path))
    {
    }

    QString PathOf(const char* name) const { return Path(m_path, name); }

    // Tells a missing key from an explicit null: the first gives the default, the second gives
    // none even if a default was passed. With Empty as default, {} yields Empty while {"label":
    // null} yields none.
    std::optional<QString> Text(const char* name, std::optional<QString> absent = std::nullopt) const
    {
        const Json* value = Find(name);
        if (!value)
            return absent;
        if (value->is_null())
            return std::nullopt;
        return TextOf(*value, PathOf(name));
    }

    // The default covers a missing key only. Null, 0 and "true" are errors, because is_boolean()
    // holds for nothing but JSON true and false.
    bool Bool(const char* name, bool absent) const
    {
        const Json* value = Find(name);
        if (!value)
            return absent;
        if (!value->is_boolean())
            Fail(PathOf(name), QStringLiteral("true or false"), *value);
        return value->get<bool>();
    }

    // A null is passed on to IntOf and fails there; OptionalInt is the variant that accepts it.
    qint32 Int(const char* name, qint32 absent) const
    {
        const Json* value = Find(name);
        return value ? IntOf(*value, PathOf(name)) : absent;
    }

    // Sends the default through qint32 and back so that Int does the checking. A number without an
    // enumerator, say 99, comes out as E(99), so code that branches on the result must expect
    // unnamed values.
    template <typename E>
    E Enum(const char* name, E absent) const
    {
        return E(Int(name, qint32(absent)));
    }

    // Missing and null both give none, whereas Enum replaces the first by its default and refuses
    // the second.
    template <typename E>
    std::optional<E> OptionalEnum(const char* name) const
    {
        const Json* value = Find(name);
        if (!value || value->is_null())
            return std::nullopt;
        return E(IntOf(*value, PathOf(name)));
    }

    // None means that nothing was stated, so a written 0 remains a value of its own.
    std::optional<qint32> OptionalInt(const char* name) const
    {
        const Json* value = Find(name);
        if (!value || value->is_null())
            return std::nullopt;
        return IntOf(*value, PathOf(name));
    }

    // Takes whole numbers as well, so 3 is read as 3.0.
    double Number(const char* name, double absent) const
    {
        const Json* value = Find(name);
        if (!value)
            return absent;
        if (!value->is_number())
            Fail(PathOf(name), QStringLiteral("a number"), *value);
        return value->get<double>();
    }

    // None for a missing key or null, but an empty list for [], which keeps the distinction
    // PutTexts makes when writing.
    std::optional<QStringList> Texts(const char* name) const
    {
        const Json* value = Find(name);
        if (!value || value->is_null())
            return std::nullopt;
        const QString path = PathOf(name);
        if (!value->is_array())
            Fail(path, QStringLiteral("an array of texts"), *value);
        QStringList texts;
        for (size_t i = 0; i < value->size(); ++i) {
            const Json& element = (*value)[i];
            texts.append(element.is_null() ? QString() : TextOf(element, path + u'[' + QString::number(i) + u']'));
        }
        return texts;
    }

    // Binds a new reader to the nested object and its longer path, so an error inside it names the
    // whole way, as in "pdf.landscape". T cannot be deduced from the arguments and has to be given
    // by the caller.
    template <typename T, typename ReadRecord>
    std::optional<T> Record(const char* name, ReadRecord read) const
    {
        const Json* value = Find(name);
        if (!value || value->is_null())
            return std::nullopt;
        const QString path = PathOf(name);
        if (!value->is_object())
            Fail(path, QStringLiteral("an object"), *value);
        return read(ObjectReader(*value, path));
    }

    // Reads in order and throws at the first element that does not fit, so a list is either
    // converted completely or not at all.
    template <typename T, typename ReadRecord>
    DtoList<T> Records(const char* name, ReadRecord read) const
    {
        const Json* value = Find(name);
        if (!value || value->is_null())
            return std::nullopt;
        const QString path = PathOf(name);
        if (!value->is_array())
            Fail(path, QStringLiteral("an array of objects"), *value);
        QList<std::optional<T>> records;
        records.reserve(qsizetype(value->size()));
        for (size_t i = 0; i < value->size(); ++i) {
            const Json& element = (*value)[i];
            // Built before the checks because both the error message and the nested reader need
            // it.
            const QString elementPath = path + u'[' + QString::number(i) + u']';
            // Null is an absent element and keeps its slot, as PutRecords wrote it.
            if (element.is_null())
                records.append(std::nullopt);
            else if (!element.is_object())
                Fail(elementPath, QStringLiteral("an object"), element);
            else
                records.append(read(ObjectReader(element, elementPath)));
        }
        return records;
    }

    // Static and public because Read() reports a root of the wrong type through it before there is
    // a reader. A typical message is "tables[2].x must be a number, found a value of type string."
    // As it never returns, callers go on after their check as if the value fitted.
    [[noreturn]] static void Fail(const QString& path, const QString& expected, const Json& found)
    {
        throw FormatError(QStringLiteral("%1 must be %2, found %3.").arg(path, expected, Found(found)));
    }

private:
    // Exact, case-sensitive; the parser has kept the last value of a key given twice.
    const Json* Find(const char* name) const
    {
        const auto it = m_object.find(name);
        // A null pointer means that the key is missing. A key holding JSON null gives a valid
        // pointer to that null, which is why the callers that accept null test for both.
        return it == m_object.end() ? nullptr : &*it;
    }

    static QString TextOf(const Json& value, const QString& path)
    {
        if (!value.is_string())
            Fail(path, QStringLiteral("a text"), value);
        // get_ref gives access to the stored string without copying it before the conversion from
        // UTF-8.
        return QString::fromStdString(value.get_ref<const std::string&>());
    }

    // Only what the text wrote as a whole number: nlohmann keeps 1.0 and 1e0 as floating point.
    static qint32 IntOf(const Json& value, const QString& path)
    {
        const QString expected = QStringLiteral("a 32-bit integer without fraction or exponent");
        // nlohmann parses whole numbers without a minus sign as unsigned, and is_number_integer()
        // holds for both kinds, so this branch must come first. Read as qint64,
        // 18446744073709551615 would become -1 and pass the range check below.
        if (value.is_number_unsigned()) {
            // Compared in 64 bits before narrowing: 2147483647 passes and 2147483648 fails.
            if (value.get<quint64>() > quint64(std::numeric_limits<qint32>::max()))
                Fail(path, expected, value);
            return qint32(value.get<quint64>());
        }
        // Stops floating-point numbers as well as null, booleans, texts, arrays and objects.
        if (!value.is_number_integer())
            Fail(path, expected, value);
        // With the unsigned numbers handled above, parsed text brings only negative ones here;
        // -2147483648 is the lowest that passes.
        const qint64 number = value.get<qint64>();
        if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            Fail(path, expected, value);
        return qint32(number);
    }

    // Points into the tree that Read() keeps in its local root until the conversion is done.
    const Json& m_object;
    QString m_path;
};

// The default for texts that a missing key must not leave absent; Text() without a second argument
// would give none.
const QString Empty = QStringLiteral("");

// Arguments go by position in all the Read functions. Neighbours of one type, such as record and
// library here, can be swapped without a compile error, so their order has to be checked against
// the DTO's constructor.
DocumentSourceDto ReadSource(const ObjectReader& r)
{
    return DocumentSourceDto(r.Text(key::name), r.Text(key::record), r.Text(key::library), r.Text(key::sourceFile),
        r.Text(key::text), r.Bool(key::isSqlView, false), r.OptionalEnum<DocumentSourceKind>(key::kind));
}

ModelOptionsDto ReadOptions(const ObjectReader& r)
{
    return ModelOptionsDto(r.Bool(key::unique, false), r.Enum(key::duplicates, DuplicateKeyOrder::None),
        r.Bool(key::dynamicSelect, false), r.Text(key::accessPathFile, Empty), r.Text(key::alternateSequence, Empty));
}

// A missing color becomes 0, which ModelDocumentStore::Upgrade replaces in documents of an older
// format version. A missing name stays absent, while a missing label becomes Empty.
NodeLayoutDto ReadNode(const ObjectReader& r)
{
    return NodeLayoutDto(r.Text(key::name), r.Number(key::x, 0), r.Number(key::y, 0), r.Bool(key::isPrimary, false),
        r.Text(key::label, Empty), r.Int(key::color, 0), r.Bool(key::compactView, false));
}

// A relation without a kind is read as Inner; one with a null kind is refused.
RelationDto ReadRelation(const ObjectReader& r)
{
    return RelationDto(r.Text(key::left), r.Text(key::right), r.Texts(key::fields),
        r.Enum(key::kind, RelationKind::Inner), r.Text(key::duplicateOrder, Empty));
}

// An empty object still gives a record, with all seven flags false, which is not the same as an
// entry without the "key" member.
EntryFlagsDto ReadFlags(const ObjectReader& r)
{
    return EntryFlagsDto(r.Bool(key::descending, false), r.Bool(key::absoluteValue, false),
        r.Bool(key::isSigned, false), r.Bool(key::isUnsigned, false), r.Bool(key::digit, false),
        r.Bool(key::zone, false), r.Bool(key::noAlternate, false));
}

ModelEntryDto ReadEntry(const ObjectReader& r)
{
    // Decimals default to -1 while the other integers default to 0, so a missing key remains
    // distinct from a stated 0. Rename has no default and stays absent when missing, unlike
    // object, dataType, heading and text.
    return ModelEntryDto(r.Text(key::table), r.Text(key::field), r.Bool(key::included, false), r.Text(key::rename),
        r.Int(key::keyOrder, 0), r.Bool(key::descending, false), r.Enum(key::usage, FieldUsage::Default),
        r.Enum(key::format, FormatKind::None), r.Texts(key::formatFields), r.Int(key::start, 0), r.Int(key::length, 0),
        r.Text(key::object, Empty), r.Int(key::reference, 0), r.Text(key::dataType, Empty), r.Int(key::decimals, -1),
        r.Text(key::heading, Empty), r.Text(key::text, Empty), r.Record<EntryFlagsDto>(key::flags, ReadFlags),
        r.OptionalInt(key::lengthOverride));
}

EntryGroupDto ReadCondition(const ObjectReader& r)
{
    return EntryGroupDto(r.Text(key::field), r.Enum(key::condKind, ConditionKind::Comparison), r.Text(key::comparison),
        r.Texts(key::values), r.Bool(key::numeric, false), r.Text(key::compareField, Empty));
}

// Nested conditions are read with ReadCondition and not with this function, so there is no
// recursion, and a "conditions" key inside a condition is skipped like any unknown key.
EntryGroupListDto ReadStatement(const ObjectReader& r)
{
    return EntryGroupListDto(r.Enum(key::mode, SelectOmitKind::Select), r.Text(key::field),
        r.Enum(key::condKind, ConditionKind::Comparison), r.Text(key::comparison), r.Texts(key::values),
        r.Bool(key::numeric, false), r.Bool(key::isAll, false),
        r.Records<EntryGroupDto>(key::conditions, ReadCondition), r.Text(key::compareField, Empty));
}

// A missing zoom becomes 1.0, not 0 as the offsets do.
ViewStateDto ReadView(const ObjectReader& r)
{
    return ViewStateDto(r.Number(key::zoom, 1.0), r.Number(key::offsetX, 0), r.Number(key::offsetY, 0),
        r.Bool(key::displayFlag, false));
}

ReportOptionsDto ReadReport(const ObjectReader& r)
{
    // A default-constructed DTO supplies the defaults, so they are defined in ReportOptionsDto
    // alone and need no change here when they change there.
    const ReportOptionsDto absent;
    return ReportOptionsDto(r.Text(key::paper, absent.Paper()), r.Bool(key::landscape, absent.Landscape()),
        r.Bool(key::fitToPage, absent.FitToPage()), r.Bool(key::renderFlag, absent.RenderFlag()),
        r.Bool(key::fieldsPage, absent.FieldsPage()), r.Bool(key::listing, absent.Listing()),
        r.Bool(key::sqlText, absent.SqlText()), r.Bool(key::findingsReport, absent.FindingsReport()));
}

// Has no defaults, so missing members stay absent and the user of the record has to replace them,
// as FindDifferences does with value_or.
TableDefinitionDto ReadTable(const ObjectReader& r)
{
    return TableDefinitionDto(
        r.Text(key::name), r.Text(key::text), r.Texts(key::fields), r.Texts(key::keys), r.Texts(key::unique));
}

// A missing version is read as 0 and no version is refused here; ModelDocumentStore::Load makes
// that decision. C++ leaves the order in which arguments are evaluated open, so with several bad
// members it is not fixed which one the error names.
ModelDocumentDto ReadDocument(const ObjectReader& r)
{
    return ModelDocumentDto(r.Int(key::formatVersion, 0), r.Text(key::origin), r.Text(key::library),
        r.Record<DocumentSourceDto>(key::source, ReadSource), r.Records<NodeLayoutDto>(key::tables, ReadNode),
        r.Records<RelationDto>(key::relations, ReadRelation), r.Records<ModelEntryDto>(key::entries, ReadEntry),
        r.Records<EntryGroupListDto>(key::rules, ReadStatement), r.Record<ViewStateDto>(key::view, ReadView),
        r.Record<ReportOptionsDto>(key::pdf, ReadReport), r.Records<TableDefinitionDto>(key::snapshot, ReadTable),
        r.Record<ModelOptionsDto>(key::options, ReadOptions), r.Text(key::recordText, Empty),
        r.Text(key::sharedFormat, Empty));
}

} // namespace

const ModelDocumentJsonContext& ModelDocumentJsonContext::Default()
{
    // Created on the first call; the language guarantees a single initialisation even if several
    // threads arrive at once.
    static const ModelDocumentJsonContext context;
    return context;
}

QByteArray ModelDocumentJsonContext::Write(const ModelDocumentDto& document) const
{
    // The whole tree is built before any text is made, so a number that is refused leaves no
    // partial output.
    return platform::DumpJson(WriteDocument(document));
}

std::optional<ModelDocumentDto> ModelDocumentJsonContext::Read(const QByteArray& utf8) const
{
    // Declared outside the try block because the readers refer into it until the document is
    // complete.
    Json root;
    try {
        // Parses the complete input, so text after the first value is an error too. The handler
        // for parse_error must stand before the one for its base class, or the byte position would
        // be lost.
        root = Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::parse_error& e) {
        // Where it goes wrong, not the parser's own wording.
        throw FormatError(QStringLiteral("the text is no JSON from byte %1 on.").arg(qulonglong(e.byte)));
    } catch (const nlohmann::json::exception&) {
        // Reached by 1e999, for example: nlohmann reports a number too large for a double as
        // out_of_range, which carries no byte position.
        throw FormatError(QStringLiteral("the text is no JSON."));
    }
    if (root.is_null())
        return std::nullopt;
    // The first argument takes the place of a path, so an array at the root gives "The document
    // must be an object, found a value of type array."
    if (!root.is_object())
        ObjectReader::Fail(QStringLiteral("The document"), QStringLiteral("an object"), root);
    return ReadDocument(ObjectReader(root, QString()));
}

const QStringList& ModelDocumentJsonContext::Keys()
{
    // The lambda runs once, on the first call; later calls return the same list. Its order is that
    // of key::All.
    static const QStringList keys = [] {
        QStringList all;
        for (const char* name : key::All)
            all.append(QString::fromLatin1(name));
        return all;
    }();
    return keys;
}

} // namespace loupe
