#pragma once
// Asks the host, before anything changes, whether the library, the files and the source file of
// an operation exist and grant the authorities its later steps need: one CHKOBJ per object and
// authority, each reply classified by its message identifier. Missing objects and lacking
// authorities come back as data; only a reply that is neither a success, a not-found nor a
// not-authorised stops the check with a message. A user with *ALLOBJ is exempt and nothing is
// checked.
//
//   library:      *EXECUTE and *ADD
//   each file:    *OBJOPR, then *OBJMGT or else *OBJALTER (either suffices); *READ instead of
//                 the pair for files of an SQL view
//   source file:  *ADD and *OBJOPR, then the pair as advice only
//
// A library's result is kept for the life of the checker when it succeeded (an exempt one
// too); one with missing objects or lacking authorities is asked again next time.

#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"
#include "platform/localized_message.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace loupe {

class LOUPE_EXPORT ObjectCheckStep {
public:
    ObjectCheckStep() = default;
    ObjectCheckStep(QString object, QString authority, QString alternative);

    // LIB/NAME of a file; the bare name of a library.
    const QString& Object() const { return m_object; }
    const QString& Authority() const { return m_authority; }
    // Refused as well; empty when the check had none.
    const QString& Alternative() const { return m_alternative; }
    bool HasAlternative() const { return !m_alternative.isEmpty(); }

    bool operator==(const ObjectCheckStep&) const = default;

private:
    QString m_object;
    QString m_authority;
    QString m_alternative;
};

class LOUPE_EXPORT ObjectCheckResult {
public:
    ObjectCheckResult() = default;
    ObjectCheckResult(QList<ObjectCheckStep> steps, QStringList missing, bool exempt,
        std::optional<platform::LocalizedMessage> failure, QString output);

    static ObjectCheckResult FromExemption(bool exempt);
    static ObjectCheckResult Fail(platform::LocalizedMessage message, QString output);

    // Lacking authorities, in the order found.
    const QList<ObjectCheckStep>& Steps() const { return m_steps; }
    // Objects not found: LIB/NAME, or a library's name.
    const QStringList& Missing() const { return m_missing; }
    bool Exempt() const { return m_exempt; }
    const std::optional<platform::LocalizedMessage>& Failure() const { return m_failure; }
    // The reply texts of the commands run, joined by line feeds.
    const QString& Output() const { return m_output; }

    const platform::LocalizedMessage& Message() const;
    bool HasFailure() const { return m_failure && !m_failure->IsEmpty(); }
    bool Succeeded() const { return m_steps.isEmpty() && m_missing.isEmpty() && !HasFailure(); }

    bool operator==(const ObjectCheckResult&) const = default;

private:
    QList<ObjectCheckStep> m_steps;
    QStringList m_missing;
    bool m_exempt = false;
    std::optional<platform::LocalizedMessage> m_failure;
    QString m_output = QStringLiteral("");
};

class LOUPE_EXPORT ObjectCheckRequest {
public:
    ObjectCheckRequest() = default;
    ObjectCheckRequest(
        QString library, std::optional<QStringList> files, QString fileLibrary, bool sqlDefined, QString sourceFile);

    const QString& Library() const { return m_library; }
    const std::optional<QStringList>& Files() const { return m_files; }
    const QString& FileLibrary() const { return m_fileLibrary; }
    bool SqlDefined() const { return m_sqlDefined; }
    const QString& SourceFile() const { return m_sourceFile; }

    QStringList AllFiles() const { return m_files.value_or(QStringList()); }
    const QString& EffectiveFileLibrary() const { return m_fileLibrary.isEmpty() ? m_library : m_fileLibrary; }
    bool HasSourceFile() const { return !m_sourceFile.isEmpty(); }

    bool operator==(const ObjectCheckRequest&) const = default;

private:
    QString m_library;
    std::optional<QStringList> m_files;
    QString m_fileLibrary;
    bool m_sqlDefined = false;
    QString m_sourceFile;
};

class LOUPE_EXPORT IHostObjectCheck {
public:
    virtual ~IHostObjectCheck() = default;
    virtual QCoro::Task<ObjectCheckResult> RunAsync(QString library, platform::CancellationToken token) = 0;
    virtual QCoro::Task<ObjectCheckResult> RunBatchAsync(ObjectCheckRequest request, platform::CancellationToken token)
        = 0;
    virtual void ClearCache() = 0;
};

class LOUPE_EXPORT HostObjectChecker : public IHostObjectCheck {
public:
    static constexpr const char* LibraryAuthorities[] = {"*EXECUTE", "*ADD"};
    static constexpr const char* FileAuthority = "*OBJOPR";
    static constexpr const char* SqlFileAuthority = "*READ";
    static constexpr const char* PairedAuthority = "*OBJMGT";
    static constexpr const char* AlternativeAuthority = "*OBJALTER";
    static constexpr const char* SourceFileAuthorities[] = {"*ADD", "*OBJOPR"};
    static constexpr const char* ExemptingSpecialAuthority = "*ALLOBJ";
    static constexpr const char* OutputSeparator = "\n";

    static constexpr const char* NoLibraryKey = "Model.Check.Host.NoLibrary";
    static constexpr const char* HostRefusedKey = "Model.Check.Host.Refused";       // no identifier
    static constexpr const char* HostMessageKey = "Model.Check.Host.RefusedWithId"; // {0} the identifier

    // The channel is the caller's; a null one is an ArgumentNullError.
    explicit HostObjectChecker(IHostChannel* channel);

    QCoro::Task<ObjectCheckResult> RunAsync(QString library, platform::CancellationToken token) override;
    QCoro::Task<ObjectCheckResult> RunBatchAsync(
        ObjectCheckRequest request, platform::CancellationToken token) override;
    // Forgets the libraries and whether the user is exempt.
    void ClearCache() override;

    static QString Normalize(const QString& name);
    // The message of a reply that is no success, not-found or not-authorised.
    static platform::LocalizedMessage MessageFor(const HostCommandResult& result);
    // The non-empty texts joined by line feeds.
    static QString JoinOutput(const QStringList& outputs);

private:
    enum class Exemption { Unknown, Exempt, NotExempt };
    enum class Reply { Passed, Missing, Lacking, Failed };

    QCoro::Task<ObjectCheckResult> CheckLibraryAsync(QString library, platform::CancellationToken token);
    QCoro::Task<std::optional<ObjectCheckResult>> CheckExemptionAsync(platform::CancellationToken token);
    QCoro::Task<ObjectCheckResult> CheckFileAsync(
        ObjectCheckRequest request, QString file, platform::CancellationToken token);
    QCoro::Task<ObjectCheckResult> CheckSourceFileAsync(ObjectCheckRequest request, platform::CancellationToken token);
    // Runs the command, keeps its reply text and classifies it.
    QCoro::Task<Reply> RunCheckAsync(
        QString command, QStringList& outputs, HostCommandResult& result, platform::CancellationToken token);

    IHostChannel* m_channel;
    std::map<QString, ObjectCheckResult> m_cache;
    Exemption m_exemption = Exemption::Unknown;
};

} // namespace loupe
