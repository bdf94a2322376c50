#pragma once
// What a host layout reader found: the file's fields in the file's order, which of them form
// its key, its description text and its record format; or why it could not read them, as a
// failure kind, a message for the user and a technical detail (a host reply, an error text).

#include "loupe/generation/generation_records.h"
#include "loupe/loupe_export.h"

#include "keel/ftp/transfer_error_kind.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>

namespace loupe {

class LOUPE_EXPORT LayoutReadResult {
public:
    LayoutReadResult() = default;
    LayoutReadResult(bool succeeded, keel::TransferErrorKind errorKind, platform::LocalizedMessage message,
        QString detail, QList<GenerationField> fields, QString keyNote, QString description, QString recordFormat);
    // No fields, no key note, no description, no record format.
    static LayoutReadResult Failed(
        keel::TransferErrorKind errorKind, platform::LocalizedMessage message, QString detail);

    bool Succeeded() const { return m_succeeded; }
    keel::TransferErrorKind ErrorKind() const { return m_errorKind; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    const QString& Detail() const { return m_detail; }
    const QList<GenerationField>& Fields() const { return m_fields; }
    // Empty, or why the key fields could not be read (the fields are then all non-key).
    const QString& KeyNote() const { return m_keyNote; }
    // Empty when unknown.
    const QString& Description() const { return m_description; }
    const QString& RecordFormat() const { return m_recordFormat; }

    bool operator==(const LayoutReadResult&) const = default;
    QString ToString() const;

private:
    bool m_succeeded = false;
    keel::TransferErrorKind m_errorKind = keel::TransferErrorKind::None;
    platform::LocalizedMessage m_message;
    QString m_detail;
    QList<GenerationField> m_fields;
    QString m_keyNote;
    QString m_description;
    QString m_recordFormat;
};

} // namespace loupe
