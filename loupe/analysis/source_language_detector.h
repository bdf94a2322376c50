#pragma once
// Which RPG dialect a member is written in: **FREE first, then the member type when it names an
// RPG type, then the evidence of the lines themselves. Also the texts that name a dialect: a
// display label, a translatable message and the guidance the prompt gives the model.

#include "loupe/analysis/source_language.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT SourceLanguageDetector {
public:
    static SourceLanguage Detect(const QString& memberType, const QStringList& lines);
    // RPG, RPG38 and SQLRPG (and RPG400) are RPG III; RPG36 and RPT36 are RPG II; RPGLE and
    // SQLRPGLE are ILE RPG; every other type is Unknown. Trimmed and upper-cased first.
    static SourceLanguage FromMemberType(const QString& memberType);
    // D and CTL-OPT lines and devices in the ILE columns count for ILE RPG, devices in the RPG III
    // columns for RPG III; more ILE evidence gives IleRpg, none at all Unknown, else RpgIII.
    static SourceLanguage FromContent(const QStringList& lines);
    static bool HasFixedColumns(SourceLanguage language);

    static QString LanguageLabel(SourceLanguage language);
    static platform::LocalizedMessage LanguageName(SourceLanguage language);
    static QString LanguageGuidance(SourceLanguage language);

    // The RPG device words, as the file specifications write them.
    static const QStringList& DeviceWords();
    static bool IsDeviceWord(const QString& word);
};

} // namespace loupe
