// Every message of the host channels, checks and operations has a text in both languages with
// one placeholder per argument it carries.

#include "loupe/model/catalog_reader.h"
#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/host_name_roles.h"
#include "loupe/model/host_object_checker.h"
#include "loupe/model/query_executor.h"
#include "loupe/model/sql_host_channel.h"
#include "loupe/model/workspace_operations.h"
#include "platform/json.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace loupe;

// The number beside each key is compared with the set of placeholder numbers found in its texts,
// so a changed argument count in the code has to be followed here and in both translations.
TEST(HostMessages, EveryKeyHasTextsWithItsPlaceholders)
{
    // The directory macro has to be a string literal, because it is joined with the path at
    // compile time. The table is read from the source tree and not from built resources.
    QFile file(QStringLiteral(BRIDGE_SOURCE_DIR "/vitrine/resources/translations.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const platform::Json table = platform::ParseJson(file.readAll());

    using F = FtpHostChannel;
    using S = SqlHostChannel;
    using C = HostObjectChecker;
    using Q = QueryExecutor;
    using R = HostNameRoles;
    using O = WorkspaceOperations;
    // clang-format off
    const std::pair<const char*, int> keys[] = {
        {F::DisplayKey, 2}, {F::GreetingRefusedKey, 1}, {F::LoginRefusedKey, 0}, {F::QueryFailedKey, 1},
        {F::DownloadFailedKey, 1}, {F::LineTooWideKey, 2}, {F::TooManyRowsKey, 1},
        {S::DisplayKey, 2}, {S::QueryFailedKey, 1}, {S::TooManyRowsKey, 1},
        {CatalogReader::ProgressKey, 2},
        {Q::MemberUnreachableKey, 1}, {Q::MemberEmptyKey, 1},
        {C::NoLibraryKey, 0}, {C::HostRefusedKey, 0}, {C::HostMessageKey, 1},
        {R::UserProfileRoleKey, 0}, {R::MemberRoleKey, 0}, {R::ListingRoleKey, 0},
        {O::CheckingKey, 0}, {O::HostChecksFailedKey, 0}, {O::RefusedModelKey, 1}, {O::FileMissingKey, 1},
        {O::ConfirmReplaceFileKey, 1}, {O::FileCheckRefusedKey, 2}, {O::WritingSourceKey, 1}, {O::CreatingFileKey, 1},
        {O::CreatedKey, 1}, {O::ReplacedKey, 1}, {O::CreateFailedKey, 1}, {O::ReadingCompileMessagesKey, 0},
        {O::CompileFailedKey, 2}, {O::CompileListingMissingKey, 2}, {O::DeleteRefusedKey, 1},
        {O::LostAfterDeleteKey, 1}, {O::MemberCheckRefusedKey, 2}, {O::ConfirmReplaceMemberKey, 2},
        {O::AddMemberFailedKey, 2}, {O::NoFreeMemberKey, 1}, {O::AliasFailedKey, 2}, {O::InsertFailedKey, 1},
        {O::RenameFailedKey, 1}, {O::MemberKeptAsKey, 2}, {O::SourceWrittenKey, 2}, {O::ViewFailedKey, 1},
        {O::ViewCreatedKey, 1}, {O::ViewReplacedKey, 1},
    };
    // clang-format on
    const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)[^}]*\\}"));
    // The ASSERT checks leave the whole test at the first bad key, while the EXPECT at the end
    // lets the remaining texts be compared.
    for (const auto& [key, arguments] : keys) {
        // This comes before the lookups by key below, which rely on the entry being there.
        ASSERT_TRUE(table.contains(key)) << key;
        ASSERT_EQ(table[key].size(), 2u) << key;
        for (const platform::Json& text : table[key]) {
            // A set ignores order and repetition, so a translation may turn its arguments round or
            // use one twice.
            QSet<int> seen;
            const QString value = QString::fromStdString(text.get<std::string>());
            // Only the digits are captured, so a placeholder with a format after its number, such
            // as {0:N0}, counts as 0.
            for (auto it = placeholder.globalMatch(value); it.hasNext();)
                seen.insert(it.next().captured(1).toInt());
            // Two arguments expect {0, 1}, so a text with only {0}, or with {0} and {2}, fails. No
            // arguments expect the empty set, which refuses a numbered placeholder altogether.
            QSet<int> expected;
            for (int i = 0; i < arguments; ++i)
                expected.insert(i);
            EXPECT_EQ(seen, expected) << key << ": " << value.toStdString();
        }
    }
}
