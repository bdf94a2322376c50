#pragma once
// What both analysis panels keep of an answer on this machine: the output folder, the
// time-stamped file names, texts written whole in UTF-8 with a byte-order mark, and the
// findings as the report and the view show them.

#include "loupe/ai/analysis_answer.h"
#include "loupe/analysis/source_language.h"
#include "platform/localized_message.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vitrine {

class VITRINE_EXPORT AnalysisResultFiles {
public:
    // The profile's Bridge folder when it exists, else the documents folder.
    static QString DefaultOutputFolder();
    // Creates the folder with its parents; a platform::IoError when it cannot.
    static void CreateFolder(const QString& folder);
    // The local time as the file names carry it.
    static QString TimeStamp();
    // Written whole, UTF-8 with a byte-order mark, replacing a file of that name; a
    // platform::IoError on failure.
    static void WriteText(const QString& path, const QString& text);

    static QString SourcePath(const QString& folder, const QString& base, const QString& stamp);
    static QString ReportPath(const QString& folder, const QString& base, const QString& stamp);
    static QString DocumentPath(const QString& folder, const QString& base, const QString& stamp);
    static QString ScreenTextPath(const QString& folder, const QString& stamp);

    // The generated source and the report under one time stamp, the folder made first; the
    // message naming both files. A platform::IoError when a step fails (a file written
    // before stays).
    static platform::LocalizedMessage WriteResultPair(
        const QString& folder, const QString& base, const QString& source, const QString& report);

    // The summary and findings part of a report: headings, one block per finding (or the none
    // text), in the current language.
    static QStringList SummaryAndFindingLines(const QString& summary, const QList<loupe::AnalysisFinding>& findings);
    // {severity, title, location, description} per finding, for the view.
    static QVariantList FindingItems(const QList<loupe::AnalysisFinding>& findings);
    // The library's labels are fixed English for the prompt; the screen and the files the user
    // reads take these, in the current language.
    static QString SeverityText(loupe::AnalysisSeverity severity);
    static QString FindingsSummaryText(qsizetype count);
    static platform::LocalizedMessage FindingsSummaryMessage(qsizetype count);
    static QString LanguageText(loupe::SourceLanguage language);
    // The answer's counts in the current culture, with the model when the backend named one.
    static QString UsageText(const loupe::AnalysisAnswer& answer);
    static platform::LocalizedMessage UsageMessage(const loupe::AnalysisAnswer& answer);
};

} // namespace vitrine
