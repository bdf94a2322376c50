/*
 * Declares the writer of one C program as a list of source lines. Write is the one public way to
 * get the lines; behind it stand the section and routine writers and the small shapes they share,
 * such as banners, calls, copies and indicator settings. Everything they know comes from the
 * generation context handed to the constructor and from what is read out of it into the members at
 * the end.
 */
#pragma once
// The writer behind CGenerator::Generate: the shapes the routines share and one writer per
// section and routine. Private to the generator's files.

#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_request.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace loupe::c {

// Holds references and a const string, so it can't be assigned to; make a new writer for each
// program.
class Writer {
public:
    // The context is kept by reference and not copied, so it has to outlive the writer.
    explicit Writer(const GenerationContext& context);

    QStringList Write();

private:
    // Lines. A statement that would run past column 80 ends the member (SourceLineCutError);
    // comments are sized to fit.
    void Line(int level, const QString& text);
    void Comment(int level, const QString& text);
    void Blank();
    void Separator();

    // Shapes.
    void Banner(const QString& title);
    void BeginRoutine(int number);
    void EndRoutine();
    void Open(int level);
    void Close(int level);
    void Call(int number, int level);
    void IfChain(bool first, const QString& expression, QChar option, int level);
    void NotBlank(const QString& expression, int level);
    void Indicator(int number, bool on, int level);
    void CopyMember(const GenerationField& field, const QString& target, const QString& source);
    void CopyFromControl(const GenerationEntryIndex& entry, const QString& target);
    void Copy(bool numeric, const QString& targetMember, const QString& sourceMember);
    void FillMember(const QString& variable, const QString& field, int level);
    void ZeroMember(const QString& variable, const QString& field);
    void ExchangeFormat(const QString& format, const QString& variable, int level);
    void SelectDataFormat(int level);
    void ShowIfFound(int level);
    void LocateForUpdate(int level);
    void BeginIfConfirmed();
    void ResetMessageIndicators(int level);
    void SetModeIndicators(QChar option);
    // Const, like its two static neighbours below, so it can hand back text but can't append to
    // m_lines.
    QString Member(const QString& variable, const QString& field) const;
    static QString ControlOptionChar();
    static QString ListOptionChar();

    // Sections.
    void WriteHeader();
    void WriteIncludes();
    void WriteTypeNames();
    void WriteGlobals();
    void WritePrototypes();
    void WriteAuxiliary();
    void WriteMain();

    // Routines.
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
    void WriteCreate();
    void WriteClearDetail();
    void WriteDataToDetail();
    void WriteDetailToData();
    void WriteChange();
    void WriteDelete();
    void WriteDisplay();
    void WriteReadByKey();
    void WriteClose();

    // Members are initialised in the order declared here, whatever order a constructor lists them
    // in, so keep a member below those it is derived from.
    const GenerationContext& m_context;
    const GenerationRequest& m_request;
    const GenerationTable& m_table;
    // The data file's record format, upper-cased.
    const QString m_format;
    // The one member that is neither const nor a reference to const, so the progress of the
    // writing is held here.
    QStringList m_lines;
};

} // namespace loupe::c
