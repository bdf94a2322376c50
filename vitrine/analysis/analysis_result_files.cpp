/*
 * Turns an analysis answer into files on disk and into translated text. The path functions join a
 * folder, a base name and a time stamp. WriteResultPair calls CreateFolder, takes one stamp,
 * builds both paths from it and hands each text to WriteText. The remaining functions word
 * findings, severities, languages and token counts through ViewModelBase and PanelMessage, so the
 * report and the view draw on the same keys. The functions are static and keep no state between
 * calls; a failed disk step leaves as a platform::IoError.
 */
#include "vitrine/analysis/analysis_result_files.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QVariantMap>

namespace vitrine {

namespace {

const QString kSeparator = QStringLiteral("_");
const QString kSourceExtension = QStringLiteral(".txt");
// The report and document suffixes differ from the plain source extension, so a source and a
// report with the same base and stamp never share a name.
const QString kReportSuffix = QStringLiteral("_analysis.md");
const QString kDocumentSuffix = QStringLiteral("_analysis.docx");
const QString kScreenPrefix = QStringLiteral("scr_");

} // namespace

QString AnalysisResultFiles::DefaultOutputFolder()
{
    const QString profile = QDir(QDir::homePath()).filePath(QStringLiteral("Bridge-AI"));
    // The folder is only looked for, not created here; a plain file of that name does not count
    // and falls through to the documents folder.
    if (QFileInfo(profile).isDir())
        return profile;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void AnalysisResultFiles::CreateFolder(const QString& folder)
{
    // mkpath also succeeds when the folder is already there, so calling this before each save is
    // fine.
    if (!QDir().mkpath(folder))
        throw platform::IoError(ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FolderNotCreated"), folder));
}

QString AnalysisResultFiles::TimeStamp()
{
    // The C locale keeps the digits plain whatever language the user runs. The resolution is one
    // second: a save at 14:05:09 ends in _140509.
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd_HHmmss"));
}

void AnalysisResultFiles::WriteText(const QString& path, const QString& text)
{
    platform::AtomicFileWriter file(path);
    // The steps short-circuit, so a failed open or write never reaches Commit. The byte-order mark
    // has to go in ahead of the text.
    if (!file.Open() || !file.Write("\xEF\xBB\xBF") || !file.Write(text.toUtf8()) || !file.Commit())
        throw platform::IoError(file.Describe());
}

QString AnalysisResultFiles::SourcePath(const QString& folder, const QString& base, const QString& stamp)
{
    // With base ORD and a stamp ending in _140509, the name starts with ORD_ and ends in
    // _140509.txt.
    return QDir(folder).filePath(base + kSeparator + stamp + kSourceExtension);
}

QString AnalysisResultFiles::ReportPath(const QString& folder, const QString& base, const QString& stamp)
{
    return QDir(folder).filePath(base + kSeparator + stamp + kReportSuffix);
}

QString AnalysisResultFiles::DocumentPath(const QString& folder, const QString& base, const QString& stamp)
{
    return QDir(folder).filePath(base + kSeparator + stamp + kDocumentSuffix);
}

QString AnalysisResultFiles::ScreenTextPath(const QString& folder, const QString& stamp)
{
    return QDir(folder).filePath(kScreenPrefix + stamp + kSourceExtension);
}

platform::LocalizedMessage AnalysisResultFiles::WriteResultPair(
    const QString& folder, const QString& base, const QString& source, const QString& report)
{
    CreateFolder(folder);
    // Taken once and used for both paths; a second call could fall in the next second and the two
    // names would no longer match.
    const QString stamp = TimeStamp();
    const QString sourcePath = SourcePath(folder, base, stamp);
    const QString reportPath = ReportPath(folder, base, stamp);
    WriteText(sourcePath, source);
    WriteText(reportPath, report);
    return PanelMessage(QStringLiteral("FileAnalysis.SavedFiles"), sourcePath, reportPath);
}

QStringList AnalysisResultFiles::SummaryAndFindingLines(
    const QString& summary, const QList<loupe::AnalysisFinding>& findings)
{
    using VM = ViewModelBase;
    // Each entry is one line of Markdown, and the empty strings are the blank lines that separate
    // headings and paragraphs. The caller joins them.
    QStringList out;
    out << QStringLiteral("## ") + VM::Text(QStringLiteral("FileAnalysis.ReportSummary")) << QString() << summary
        << QString();
    out << QStringLiteral("## ") + VM::Text(QStringLiteral("FileAnalysis.ReportFindings")) << QString();
    if (findings.isEmpty())
        out << VM::Text(QStringLiteral("FileAnalysis.ReportNoFindings"));
    for (const loupe::AnalysisFinding& finding : findings) {
        out << QStringLiteral("### ") + SeverityText(finding.Severity()) + QStringLiteral(": ") + finding.Title()
            << QString();
        // A line number of zero or less means the finding has no place in the source, so the
        // location paragraph is left out.
        if (finding.Line() > 0)
            out << VM::FormatText(QStringLiteral("FileAnalysis.ReportLine"), finding.Line()) << QString();
        out << VM::Text(QStringLiteral("FileAnalysis.ReportDescription")) + QLatin1Char(' ') + finding.Description()
            << QString();
        out << VM::Text(QStringLiteral("FileAnalysis.ReportRationale")) + QLatin1Char(' ') + finding.Rationale()
            << QString();
        out << VM::Text(QStringLiteral("FileAnalysis.ReportFix")) + QLatin1Char(' ') + finding.Fix() << QString();
    }
    return out;
}

QVariantList AnalysisResultFiles::FindingItems(const QList<loupe::AnalysisFinding>& findings)
{
    QVariantList items;
    // The location key is present in each map, as an empty string when the finding has no line, so
    // the view can read it without a check.
    for (const loupe::AnalysisFinding& finding : findings)
        items.append(QVariantMap{{QStringLiteral("severity"), SeverityText(finding.Severity())},
            {QStringLiteral("title"), finding.Title()},
            {QStringLiteral("location"),
                finding.Line() > 0
                    ? ViewModelBase::FormatText(QStringLiteral("FileAnalysis.ReportLine"), finding.Line())
                    : QString()},
            {QStringLiteral("description"), finding.Description()}});
    return items;
}

QString AnalysisResultFiles::SeverityText(loupe::AnalysisSeverity severity)
{
    switch (severity) {
    case loupe::AnalysisSeverity::High:
        return ViewModelBase::Text(QStringLiteral("Analysis.SeverityHigh"));
    case loupe::AnalysisSeverity::Medium:
        return ViewModelBase::Text(QStringLiteral("Analysis.SeverityMedium"));
    case loupe::AnalysisSeverity::Low:
        break;
    }
    // Low comes here, and so would a value outside the enumerators. Leaving out a default lets
    // compilers warn when an enumerator is added.
    return ViewModelBase::Text(QStringLiteral("Analysis.SeverityLow"));
}

QString AnalysisResultFiles::FindingsSummaryText(qsizetype count)
{
    // Goes through the message form, so the text and the message cannot disagree on wording.
    return ViewModelBase::MessageText(FindingsSummaryMessage(count));
}

platform::LocalizedMessage AnalysisResultFiles::FindingsSummaryMessage(qsizetype count)
{
    // None and one have their own keys because their sentences take no number. Only the last form
    // carries a count, grouped by the default locale: 1200 reads 1,200 in US English.
    if (count == 0)
        return PanelMessage(QStringLiteral("Analysis.FindingsNone"));
    if (count == 1)
        return PanelMessage(QStringLiteral("Analysis.FindingsOne"));
    return PanelMessage(QStringLiteral("Analysis.FindingsMany"), QLocale().toString(count));
}

QString AnalysisResultFiles::LanguageText(loupe::SourceLanguage language)
{
    switch (language) {
    case loupe::SourceLanguage::RpgII:
        return ViewModelBase::Text(QStringLiteral("Analysis.LanguageRpgII"));
    case loupe::SourceLanguage::RpgIII:
        return ViewModelBase::Text(QStringLiteral("Analysis.LanguageRpgIII"));
    case loupe::SourceLanguage::IleRpg:
        return ViewModelBase::Text(QStringLiteral("Analysis.LanguageIleRpg"));
    case loupe::SourceLanguage::IleRpgFree:
        return ViewModelBase::Text(QStringLiteral("Analysis.LanguageIleRpgFree"));
    case loupe::SourceLanguage::Unknown:
        break;
    }
    // Unknown ends here, as would a value the switch does not list.
    return ViewModelBase::Text(QStringLiteral("Analysis.LanguageUnknown"));
}

QString AnalysisResultFiles::UsageText(const loupe::AnalysisAnswer& answer)
{
    return ViewModelBase::MessageText(UsageMessage(answer));
}

platform::LocalizedMessage AnalysisResultFiles::UsageMessage(const loupe::AnalysisAnswer& answer)
{
    const QLocale locale;
    // The counts are turned into text now, so they keep the number format of the locale at the
    // time of this call.
    return PanelMessage(QStringLiteral("FileAnalysis.Usage"), locale.toString(answer.InputTokens()),
        locale.toString(answer.OutputTokens()), answer.Model());
}

} // namespace vitrine
