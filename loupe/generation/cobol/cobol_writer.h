#pragma once
// The writer behind CobolGenerator::Generate: the shapes several paragraphs share and one
// writer per division and paragraph. Private to the generator's files.

#include "loupe/generation/cobol/cobol_dialect.h"
#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_request.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace loupe::cobol {

class Writer {
public:
    Writer(const ICobolDialect& dialect, const GenerationContext& context);

    QStringList Write();

private:
    // Lines. A statement that would run past column 72 ends the member (SourceLineCutError);
    // comments are cut at 72 without a report, the compiler does not read them.
    void A(const QString& text);
    void B(int level, const QString& text);
    void Comment(const QString& text);
    void Blank();
    void Separator();
    void Add(int column, const QString& text);

    // Shapes.
    static QString Term(int level);
    void Banner(const QString& title);
    void Label(int number);
    void Perform(int number, int level);
    void Move(const QString& source, const QString& target);
    void Clear(const QString& item, bool numeric);
    void Indicator(bool on, int number, int level);
    void ExceptionNoOp(int level);
    void ExchangeFormat(const QString& format, int level);
    void ReadChangedListRecord(int level);
    void MessageIndicatorsOff(int level);
    void SetModeIndicators(QChar option);
    void Position();
    void ClearKeysBeforePositioning();
    void ReadRecord();
    QString DataField(const QString& field) const;
    QString DetailOutput(const QString& field) const;
    QString DetailInput(const QString& field) const;
    static QString FormatClause(const QString& format);
    static QString Number(int n);

    // Divisions.
    void WriteIdentification();
    void WriteEnvironment();
    void WriteData();
    void WriteProcedure();

    // Paragraphs 1000 to 3300.
    void WriteMain();
    void WriteOpen();
    void WriteClearControl();
    void WriteLoadList();
    void WriteListEntry();
    void WriteClearList();
    void WriteShowList();
    void WriteListOptions();
    void WriteKeyFromList();
    void WriteControlOption();
    void WriteKeyFromControl();

    // Paragraphs 4000 to 9000.
    void WriteCreate();
    void WriteClearDetail();
    void WriteDataToDetail();
    void WriteDetailToData();
    void WriteChange();
    void WriteDelete();
    void WriteDisplay();
    void WriteListing();
    void WriteListingHeading();
    void WriteListingLine();
    void WriteCheckStatus();
    void WriteClose();

    const ICobolDialect& m_dialect;
    const GenerationContext& m_context;
    const GenerationRequest& m_request;
    const GenerationTable& m_table;
    const bool m_companion;
    QStringList m_lines;
};

} // namespace loupe::cobol
