/*
 * Wraps one keel::BackupDiagnostic as a read-only QML object. The diagnostic is stored once in the
 * constructor and has no setter, which is why the properties drawn from it can be CONSTANT. Only
 * the message has a change signal, because its words depend on the language.
 */
#pragma once
// One line of the library backup panel's check messages: a diagnostic of the prerequisite
// check with its mark, its tone (the colour family the view gives it) and its texts. The
// message follows a language switch.

#include "keel/backup/backup_diagnostics.h"
#include "vitrine/vitrine_export.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT BackupMessageItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library backup panel.")
    Q_PROPERTY(QString message READ Message NOTIFY messageChanged)
    Q_PROPERTY(QString detail READ Detail CONSTANT)
    Q_PROPERTY(QStringList items READ Items CONSTANT)
    Q_PROPERTY(qint32 kind READ Kind CONSTANT)
    Q_PROPERTY(qint32 severity READ Severity CONSTANT)
    Q_PROPERTY(QString glyph READ Glyph CONSTANT)
    Q_PROPERTY(QString tone READ Tone CONSTANT)
    Q_PROPERTY(bool isPassed READ IsPassed CONSTANT)
    Q_PROPERTY(bool isWarning READ IsWarning CONSTANT)
    Q_PROPERTY(bool isFailed READ IsFailed CONSTANT)
    Q_PROPERTY(bool hasDetail READ HasDetail CONSTANT)
    Q_PROPERTY(bool hasItems READ HasItems CONSTANT)

public:
    // The three glyphs are zero-terminated UTF-16 strings; QString::fromUtf16 is called without a
    // length and reads up to that zero.
    static constexpr const char16_t* PassedGlyph = u"\u2713";
    static constexpr const char16_t* FailedGlyph = u"\u2717";
    static constexpr const char16_t* WarningGlyph = u"!";
    static constexpr const char* PassedTone = "good";
    static constexpr const char* FailedTone = "failure";
    static constexpr const char* WarningTone = "advisory";

    explicit BackupMessageItem(keel::BackupDiagnostic diagnostic, QObject* parent = nullptr);

    const keel::BackupDiagnostic& Diagnostic() const { return m_diagnostic; }
    QString Message() const;
    // Returns a reference into the stored diagnostic, so it must not be kept longer than this item
    // lives.
    const QString& Detail() const { return m_diagnostic.Detail(); }
    QStringList Items() const { return m_diagnostic.ItemList(); }
    qint32 Kind() const { return qint32(m_diagnostic.Kind()); }
    // QML receives the plain number of the enum value, so reordering keel::DiagnosticSeverity
    // changes what a view comparing numbers sees.
    qint32 Severity() const { return qint32(m_diagnostic.Severity()); }
    QString Glyph() const { return GlyphOf(m_diagnostic.Severity()); }
    QString Tone() const;
    bool IsPassed() const { return m_diagnostic.Severity() == keel::DiagnosticSeverity::Passed; }
    bool IsWarning() const { return m_diagnostic.IsWarning(); }
    bool IsFailed() const { return m_diagnostic.IsFailure(); }
    bool HasDetail() const { return !Detail().isEmpty(); }
    bool HasItems() const { return !Items().isEmpty(); }

    static QString GlyphOf(keel::DiagnosticSeverity severity);

Q_SIGNALS:
    // Makes bindings to message read it again after a language switch; the diagnostic itself is
    // unchanged.
    void messageChanged();

private:
    keel::BackupDiagnostic m_diagnostic;
};

} // namespace vitrine
