/*
 * Builds ready-made generation requests in memory. Each request function puts together a table of
 * fields, the names shown on the list and on the detail panel, and the names of the members to
 * generate; list and detail refer to the table's fields by name. Matrix calls these functions for
 * one option and labels each result, so that a checker can loop over them. No state is shared
 * between calls, and a test that needs a variation derives it from a returned request. Tests count
 * on the exact names, lengths and order of the fields, so a change here can move their expected
 * values.
 */
#pragma once
// Requests the generator tests share: a customer file with a numeric key, character and
// decimal fields, and the matrix the column checkers run over.

#include "loupe/generation/generation_option.h"
#include "loupe/generation/generation_records.h"
#include "loupe/generation/generation_request.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// GoogleTest finds this through argument-dependent lookup, so it has to stand in the global
// namespace beside QString, outside fixtures. Failure messages then show the text in quotes
// instead of a list of its characters.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fixtures {

using loupe::GenerationField;
using loupe::GenerationOption;
using loupe::GenerationRequest;
using loupe::GenerationTable;

inline GenerationField Field(const char* name, int length, int decimals, bool numeric, bool key = false,
    const char* text = "", const char* heading = "")
{
    return GenerationField(QString::fromLatin1(name), length, decimals, numeric, key, QString::fromLatin1(text),
        QString::fromLatin1(heading));
}

inline QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

inline GenerationTable CustomerTable()
{
    // Tests count on these shapes: CUSBAL, with its two decimals, is expected to get an edit code,
    // and CUSNO is the only key. CUSCTY has a heading but no text, unlike the others.
    return GenerationTable(QStringLiteral("SALESLIB"), QStringLiteral("CUSTMAST"), QStringLiteral("CUSREC"),
        {
            Field("CUSNO", 7, 0, true, true, "Customer number"),
            Field("CUSNAM", 30, 0, false, false, "Name"),
            Field("CUSCTY", 20, 0, false, false, "", "City"),
            Field("CUSBAL", 9, 2, true, false, "Balance"),
            Field("CUSSIN", 8, 0, true, false, "Customer since"),
        });
}

// A valid request over the customer file for the generator, companion on or off. The key
// stands second on the list, after a field whose caption is longer than the field.
inline GenerationRequest CustomerRequest(GenerationOption option, bool companion = false)
{
    // The strings are told apart by position alone, so a swapped pair still compiles. CUSSIN leads
    // the list: 8 digits wide, under the 14 characters of "Customer since".
    return GenerationRequest(CustomerTable(), Names({"CUSSIN", "CUSNO", "CUSNAM", "CUSBAL"}),
        Names({"CUSNO", "CUSNAM", "CUSCTY", "CUSBAL", "CUSSIN"}), QStringLiteral("CUSPGM"), QStringLiteral("CUSDSP"),
        QStringLiteral("SALESLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("SALESLIB"), QStringLiteral("QDDSSRC"),
        option, QStringLiteral("Work with customers"), companion, QStringLiteral("CUSPRT"), QStringLiteral("SALESLIB"),
        QStringLiteral("QDDSSRC"));
}

// A file of three keys whose names take all the room each form allows: 6 characters for the
// older form (8 for files), 10 for the others. A field named like the first key entry leaves
// the control record without key entries when asked.
inline GenerationRequest OrderRequest(GenerationOption option, bool companion, bool keyEntries, bool numericDetail)
{
    const bool narrow = option == GenerationOption::FixedRpg;
    // Picks the short or the long spelling, so the one field list below serves each form: ORDYR
    // for the fixed form, ORDERYEAR1 otherwise.
    auto name = [&](const char* shortName, const char* longName) {
        return QString::fromLatin1(narrow ? shortName : longName);
    };
    // The lists below pick fields by index, so a new field goes at the end. Positions 0 to 2 are
    // the keys.
    QList<GenerationField> fields = {
        GenerationField(name("ORDYR", "ORDERYEAR1"), 4, 0, true, true, QStringLiteral("Year"), {}),
        GenerationField(name("ORDNO", "ORDERNUMBR"), 6, 0, true, true, QStringLiteral("Order"), {}),
        GenerationField(name("ORDLIN", "ORDERLINE1"), 3, 0, true, true, QStringLiteral("Line"), {}),
        GenerationField(name("ORDITM", "ORDERITEM1"), 15, 0, false, false, QStringLiteral("Item"), {}),
        GenerationField(name("ORDQTY", "ORDERQTY01"), 7, 2, true, false, QStringLiteral("Quantity ordered"), {}),
        GenerationField(name("ORDAMT", "ORDERAMNT1"), 11, 2, true, false, QStringLiteral("Amount"), {}),
        GenerationField(name("ORDNOT", "ORDERNOTE1"), 40, 0, false, false, QStringLiteral("Note"), {}),
    };
    // KY1 goes into the table only, not on the list or the detail panel; its name alone is enough
    // to take the key entries away.
    if (!keyEntries)
        fields.append(GenerationField(QStringLiteral("KY1"), 1, 0, false, false, QStringLiteral("Flag"), {}));
    QStringList list = {fields[0].Name(), fields[1].Name(), fields[2].Name(), fields[3].Name(), fields[5].Name()};
    QStringList detail = {fields[0].Name(), fields[1].Name(), fields[2].Name(), fields[3].Name(), fields[6].Name()};
    // Item and note give way to quantity and amount, so the panel holds numbers only. The C golden
    // shows the result: its routine for clearing the detail record sets zeros and no blanks.
    if (numericDetail)
        detail = {fields[0].Name(), fields[1].Name(), fields[2].Name(), fields[4].Name(), fields[5].Name()};
    const QString file = narrow ? QStringLiteral("ORDLINES") : QStringLiteral("ORDERLINES");
    return GenerationRequest(GenerationTable(QStringLiteral("ORDERLIB01"), file, name("ORDREC", "ORDERLINER"), fields),
        list, detail, name("ORDPGM", "ORDERPGM01"), name("ORDDSP", "ORDERDSP01"), QStringLiteral("ORDERLIB01"),
        QStringLiteral("QRPGLESRC"), QStringLiteral("ORDERLIB01"), QStringLiteral("QDDSSRC"), option,
        QStringLiteral("Mantenimiento de las lineas de los pedidos"), companion, name("ORDPRT", "ORDERPRT01"),
        QStringLiteral("ORDERLIB01"), QStringLiteral("QDDSSRC"));
}

// A stock file keyed by two character fields, with numbers and characters on the detail panel;
// the names take all the room of the form, as in OrderRequest.
inline GenerationRequest StockRequest(GenerationOption option, bool companion)
{
    const bool narrow = option == GenerationOption::FixedRpg;
    auto name = [&](const char* shortName, const char* longName) {
        return QString::fromLatin1(narrow ? shortName : longName);
    };
    // Both keys are characters, where the customer and order files have numeric ones, so code that
    // handles key entries is tried with texts as well.
    const QList<GenerationField> fields = {
        GenerationField(name("STKWH", "WAREHOUSE1"), 3, 0, false, true, QStringLiteral("Warehouse"), {}),
        GenerationField(name("STKITM", "ITEMCODE01"), 15, 0, false, true, QStringLiteral("Item code"), {}),
        GenerationField(name("STKDSC", "ITEMDESCR1"), 30, 0, false, false, QStringLiteral("Description"), {}),
        GenerationField(name("STKQTY", "ONHANDQTY1"), 9, 3, true, false, QStringLiteral("On hand"), {}),
        GenerationField(name("STKBIN", "BINNUMBER1"), 5, 0, true, false, QStringLiteral("Bin"), {}),
    };
    const QStringList list = {fields[0].Name(), fields[1].Name(), fields[2].Name(), fields[3].Name()};
    // The bin number is left off the list and appears on the detail panel only, which holds three
    // character fields and two numbers.
    const QStringList detail
        = {fields[0].Name(), fields[1].Name(), fields[2].Name(), fields[3].Name(), fields[4].Name()};
    return GenerationRequest(GenerationTable(QStringLiteral("STOCKLIB01"), name("STOCK", "STOCKITEMS"),
                                 name("STKREC", "STOCKITEMR"), fields),
        list, detail, name("STKPGM", "STOCKPGM01"), name("STKDSP", "STOCKDSP01"), QStringLiteral("STOCKLIB01"),
        QStringLiteral("QRPGLESRC"), QStringLiteral("STOCKLIB01"), QStringLiteral("QDDSSRC"), option,
        QStringLiteral("Stock by warehouse"), companion, name("STKPRT", "STOCKPRT01"), QStringLiteral("STOCKLIB01"),
        QStringLiteral("QDDSSRC"));
}

// A file of one field, its key; or of 150 fields, packed and zoned numbers (decimals or none)
// and texts, with a date, a time and a timestamp at their shown widths (10, 8, 26), texts
// holding quotes, apostrophes, accents and a comment's end. Names of 4 to 6 characters
// serve every form.
inline GenerationRequest EdgeRequest(GenerationOption option, bool companion, bool wide)
{
    // Each part can break a kind of generated text: the apostrophe ends a DDS constant, the double
    // quote a C string, and the asterisk with slash a C comment. The accented letter lies outside
    // ASCII.
    const QString awkward = QStringLiteral("Cliente's \"nombre\" */ a\u00f1o");
    QList<GenerationField> fields
        = {GenerationField(QStringLiteral("EDGKEY"), 5, 0, true, true, QStringLiteral("Clave 'uno'"), {})};
    QStringList list = {QStringLiteral("EDGKEY")};
    QStringList detail = {QStringLiteral("EDGKEY")};
    // Without this block the table, the list and the detail panel hold the key and nothing else,
    // so code that works on the other fields finds none.
    if (wide) {
        fields.append(GenerationField(QStringLiteral("EDGDAT"), 10, 0, false, false, QStringLiteral("Fecha"), {}));
        fields.append(GenerationField(QStringLiteral("EDGTIM"), 8, 0, false, false, QStringLiteral("Hora"), {}));
        fields.append(GenerationField(QStringLiteral("EDGTS"), 26, 0, false, false, QStringLiteral("Marca"), {}));
        // Starts at 4, after the key and the three date and time fields, so a field's number is
        // also its index: F004 to F149, which brings the table to 150 fields.
        for (int i = int(fields.size()); i < 150; ++i) {
            const QString name = QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'));
            // Four shapes take turns: F004 has decimals, F005 is a whole number, F006 a text of 20
            // characters and F007 a single character with neither text nor heading.
            switch (i % 4) {
            case 0:
                fields.append(GenerationField(name, 9, 2, true, false, awkward, {}));
                break;
            case 1:
                fields.append(GenerationField(name, 7, 0, true, false, QStringLiteral("Zoned"), {}));
                break;
            case 2:
                fields.append(GenerationField(name, 20, 0, false, false, awkward, {}));
                break;
            default:
                fields.append(GenerationField(name, 1, 0, false, false, {}, {}));
                break;
            }
        }
        list = {QStringLiteral("EDGKEY"), QStringLiteral("EDGDAT"), QStringLiteral("EDGTIM"), fields[4].Name()};
        // The key is already in the detail list and comes again as the first field, so the list is
        // emptied to keep it from standing twice. The 13 names then run from EDGKEY to F012.
        detail.clear();
        for (int i = 0; i < 13; ++i)
            detail.append(fields[i].Name());
    }
    return GenerationRequest(
        GenerationTable(QStringLiteral("EDGELIB"), QStringLiteral("EDGEF"), QStringLiteral("EDGREC"), fields), list,
        detail, QStringLiteral("EDGPGM"), QStringLiteral("EDGDSP"), QStringLiteral("EDGELIB"),
        QStringLiteral("QRPGLESRC"), QStringLiteral("EDGELIB"), QStringLiteral("QDDSSRC"), option,
        QStringLiteral("Clientes: l'almac\u00e9n \"*/\" \u00f1and\u00fa"), companion, QStringLiteral("EDGPRT"),
        QStringLiteral("EDGELIB"), QStringLiteral("QDDSSRC"));
}

// Every case of the matrix, with a name for messages.
struct MatrixCase {
    QString name;
    GenerationRequest request;
};

// The companion cases only for a generator that supports the companion member.
inline QList<MatrixCase> Matrix(GenerationOption option)
{
    QList<MatrixCase> cases;
    // Each pass of the outer loop adds 8 cases: four orders, the customers, the stock and two edge
    // files. That makes 16 in all, or 8 for CSource, whose companion pass is skipped.
    const bool companions = option != GenerationOption::CSource;
    for (bool companion : {false, true}) {
        if (companion && !companions)
            continue;
        for (bool keyEntries : {true, false}) {
            for (bool numericDetail : {false, true}) {
                // A part that doesn't apply is passed as an empty string and leaves no trace in
                // the name. The cast turns the option into its number.
                cases.append({QStringLiteral("option %1%2%3%4")
                                  .arg(qint32(option))
                                  .arg(companion ? QStringLiteral(", companion") : QString())
                                  .arg(keyEntries ? QStringLiteral(", keyed") : QStringLiteral(", unkeyed"))
                                  .arg(numericDetail ? QStringLiteral(", numeric detail") : QString()),
                    OrderRequest(option, companion, keyEntries, numericDetail)});
            }
        }
        cases.append({QStringLiteral("option %1 customers%2")
                          .arg(qint32(option))
                          .arg(companion ? QStringLiteral(", companion") : QString()),
            CustomerRequest(option, companion)});
        cases.append({QStringLiteral("option %1 stock, character keys%2")
                          .arg(qint32(option))
                          .arg(companion ? QStringLiteral(", companion") : QString()),
            StockRequest(option, companion)});
        for (bool wide : {false, true}) {
            cases.append(
                {QStringLiteral("option %1 %2%3")
                        .arg(qint32(option))
                        .arg(wide ? QStringLiteral("150 fields, dates, awkward texts") : QStringLiteral("one field"))
                        .arg(companion ? QStringLiteral(", companion") : QString()),
                    EdgeRequest(option, companion, wide)});
        }
    }
    return cases;
}

} // namespace fixtures
