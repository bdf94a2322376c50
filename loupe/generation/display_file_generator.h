#pragma once
// The display file of a generation: a work-with screen set for one data file. A list record
// (a subfile) with its control record, an empty-list record, a detail record for one record of
// the file, a function-key footer and two help windows. The program generators drive exactly
// these record formats, fields and indicators, so their names are shared constants here.

#include "loupe/generation/fixed_text.h"
#include "loupe/generation/generation_context.h"
#include "loupe/loupe_export.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace loupe {

// One row of the option table: the character typed, its short name for the legend, its text
// for titles and comments, and the indicator the program sets for the detail record's mode.
class LOUPE_EXPORT DisplayOptionKey {
public:
    DisplayOptionKey(QChar option, QString name, QString text, qint32 number);
    QChar Option() const { return m_option; }
    const QString& Name() const { return m_name; }
    const QString& Text() const { return m_text; }
    qint32 Number() const { return m_number; }
    bool operator==(const DisplayOptionKey&) const = default;

private:
    QChar m_option;
    QString m_name;
    QString m_text;
    qint32 m_number;
};

class LOUPE_EXPORT DisplayFileGenerator {
public:
    static constexpr FixedText ListRecordName{"SFL01", 5};
    static constexpr FixedText ControlRecordName{"CTLSFL", 6};
    static constexpr FixedText EmptyListRecordName{"EMPTYL", 6};
    static constexpr FixedText DetailRecordName{"DETAIL", 6};
    static constexpr FixedText KeysRecordName{"KEYS", 4};
    static constexpr FixedText WindowRecordName{"HLPW", 4};
    static constexpr FixedText HelpRecordName{"HLPMR", 5};
    static constexpr FixedText ListOptionFieldName{"SOPT", 4};
    static constexpr FixedText ControlOptionFieldName{"COPT", 4};
    static constexpr FixedText RecordNumberFieldName{"RCDNB", 5};
    static constexpr FixedText WindowMessageFieldName{"WMSG", 4};

    // Indicators of the display file and the programs.
    static constexpr int CompanionIndicator = 21;
    static constexpr int ClearListIndicator = 55;
    static constexpr int ProtectKeysIndicator = 61;
    static constexpr int ProtectOthersIndicator = 62;
    static constexpr int ExistsIndicator = 63;
    static constexpr int NotFoundIndicator = 64;
    // Rows of the subfile page and the room the subfile has.
    static constexpr int ListFirstRow = 9;
    static constexpr int ListPageSize = 12;
    static constexpr int ListSize = 13;

    // Options 1, 2, 4 and 5 on indicators 65 to 68.
    static const QList<DisplayOptionKey>& Options();
    // Options 2, 4 and 5: those a list line takes.
    static const QList<DisplayOptionKey>& OptionsExceptCreate();
    // ArgumentOutOfRangeError naming the character when there is no such option.
    static const DisplayOptionKey& FindOption(QChar option);
    static QString OptionHelpText(QChar option);
    // Each character quoted, after the quoted blank, separated by blanks.
    static QString QuotedOptions(const QList<DisplayOptionKey>& options);
    // The text of the function-key footer.
    static QString KeyText(bool withCompanion);

    // The member's lines; MessageException with the first issue for an invalid context.
    static QStringList Generate(const GenerationContext& context);
};

} // namespace loupe
