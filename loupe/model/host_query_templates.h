#pragma once
// The built-in query templates (a user's special authorities, the catalogue of a library, the
// current job's messages, a compile listing, the lines of a source member read through a work
// alias), the templates built from a workspace model, and the functions that turn their rows
// into message lines and source lines. Pure functions; nothing here talks to the host.
//
// The catalogue texts name the host's SQL catalogue (QSYS2.SYSTABLES, SYSCOLUMNS,
// SYSPARTITIONINDEXES, SYSCST and SYSKEYCST, USER_INFO) and services (JOBLOG_INFO,
// SYSTOOLS.SPOOLED_FILE_DATA). Every work file and alias is in QTEMP, the job's own library, so
// dropping one can never touch another user's data. Every name a template inserts is checked
// (HostTextError) and then trimmed, upper-cased and its apostrophes doubled.

#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"
#include "loupe/model/host_query_template.h"
#include "loupe/model/workspace_model.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT HostQueryTemplates {
public:
    // clang-format off
    static constexpr const char* WorkLibrary         = "QTEMP";
    static constexpr const char* UserAuthoritiesTable = "QTEMP/LPUSERS";
    static constexpr const char* LibraryTablesTable  = "QTEMP/LPTABLE";
    static constexpr const char* LibraryFieldsTable  = "QTEMP/LPFIELD";
    static constexpr const char* LibraryKeysTable    = "QTEMP/LPKEYFD";
    static constexpr const char* UniqueKeysTable     = "QTEMP/LPUNIQU";
    static constexpr const char* JobMessagesTable    = "QTEMP/LPJOBLG";
    static constexpr const char* ListingTable        = "QTEMP/LPLISTG";
    static constexpr const char* MemberTable         = "QTEMP/LPLINE";
    static constexpr const char* ModelTable          = "QTEMP/LPMODEL";
    static constexpr const char* RowCountsTable      = "QTEMP/LPCOUNT";
    // The alias over a source member that MemberTemplate reads.
    static constexpr const char* WorkAlias           = "QTEMP.MBRREAD";
    // Leads every source value, so that the line's leading blanks survive the trimming.
    static constexpr const char* SourceMarker        = ">";
    static constexpr const char* MessageIdPrefix     = "CP";
    // RUNSQL's own escape message when a statement fails; its diagnostic says more.
    static constexpr const char* SkippedMessageId    = "SQL9010";
    static constexpr char16_t MessageSeparator       = u' ';
    static constexpr const char* LineSeparator       = "\n";
    // The key kind of a unique access path.
    static constexpr const char* UniqueKeyKind       = "UNIQUE";
    // The listing named after the created file.
    static constexpr const char* FileListing         = "*FILE";
    // clang-format on
    static constexpr int MinListingCharacters = 16;
    static constexpr int MinColumnWidth = 12;
    static constexpr int MaxColumnWidth = 120;
    static constexpr int ColumnWidthMargin = 6;

    // Trimmed, upper-cased, apostrophes doubled; null gives the empty text.
    static QString QuoteName(const QString& value);
    // \bCP[A-Z][0-9]{4}\b, built once.
    static const QRegularExpression& MessageIdPattern();

    static HostQueryTemplate UserAuthorities(const QString& userProfile);
    static HostQueryTemplate LibraryTables(const QString& library);
    // File, field, type, length, scale, position, text and the numeric precision, which is the
    // length a binary integer has in DDS (its LENGTH counts bytes).
    static HostQueryTemplate LibraryFields(const QString& library);
    static HostQueryTemplate LibraryKeys(const QString& library);
    static HostQueryTemplate LibraryUniqueKeys(const QString& library);
    static HostQueryTemplate JobMessages();
    // The newest spooled listing of that name in the current job, when it names the file.
    // FileListing stands for the listing named after the file itself.
    static HostQueryTemplate ListingTemplate(const QString& fileName, const QString& listingName);
    static HostQueryTemplate MemberTemplate();
    // The listings a failed create leaves, in the order they are tried.
    static const QStringList& ListingNames();

    // The model's rows, one column per included entry (ModelQueryText::ForTemplate). A model
    // whose join leaves a relation out is refused (HostTextError), as is an unsafe one.
    static HostQueryTemplate FromModel(const WorkspaceModel& model, int rowLimit);
    // The field's length plus 6, within 12 and 120.
    static int ColumnWidth(const FieldDefinition& field);
    // One row: the rows the model's rules keep, and the rows without them.
    static HostQueryTemplate RowCounts(const WorkspaceModel& model);

    // Job messages newest first, without RUNSQL's own escape and the job-message query's own
    // failures: "ID text". At least one line is kept even for a maximum below 1.
    static QStringList JobMessageLines(const HostQueryRows& rows, int maximum);
    // Listing lines that carry a message identifier and enough text besides, once each, in
    // listing order.
    static QStringList ListingMessageLines(const HostQueryRows& rows, int maximum);
    // Source lines in sequence order, the marker removed, leading blanks kept.
    static QStringList MemberLines(const HostQueryRows& rows);

    static QString DropAliasStatement();
    static QString CreateAliasStatement(const QString& library, const QString& file, const QString& member);

    // The relations the model's join steps leave out (redundant or out of reach); the query
    // templates and the operations refuse a model with any.
    static QList<RelationLinkPtr> LeftOutRelations(const WorkspaceModel& model);
    // Throws HostTextError naming the first relation left out.
    static void RequireWholeJoin(const WorkspaceModel& model);
};

} // namespace loupe
