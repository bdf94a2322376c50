#pragma once
// The outcome of the last connection check, kept inside the AI settings so that the form can
// tell whether the configuration it shows is the one that was proved. A check stays valid
// while the fingerprint of the current settings equals the one recorded.

#include "loupe/loupe_export.h"
#include <QDateTime>
#include <QString>

namespace loupe {

class LOUPE_EXPORT ConnectionCheckRecord {
public:
    // Not succeeded, checked at the zero time, every text empty.
    ConnectionCheckRecord();
    ConnectionCheckRecord(bool succeeded, QDateTime checkedAt, QString fingerprint, QString messageKey, QString model);

    // 0001-01-01T00:00:00+00:00: "never checked".
    static QDateTime ZeroTime();

    bool Succeeded() const { return m_succeeded; }
    // Date, time and UTC offset of the check.
    const QDateTime& CheckedAt() const { return m_checkedAt; }
    bool IsCheckedAtZero() const { return m_checkedAt == ZeroTime(); }
    // Texts may be null (written as JSON null).
    const QString& Fingerprint() const { return m_fingerprint; }
    const QString& MessageKey() const { return m_messageKey; }
    const QString& Model() const { return m_model; }

    // Succeeded, with a fingerprint that is not empty and equals the given one (ordinal).
    bool IsValidFor(const QString& fingerprint) const;

    // Texts ordinal, null unlike empty; the time by instant and offset.
    bool operator==(const ConnectionCheckRecord& other) const;
    bool operator!=(const ConnectionCheckRecord& other) const { return !(*this == other); }
    QString ToString() const;

private:
    bool m_succeeded = false;
    QDateTime m_checkedAt;
    QString m_fingerprint;
    QString m_messageKey;
    QString m_model;
};

LOUPE_EXPORT size_t qHash(const ConnectionCheckRecord& record, size_t seed = 0) noexcept;

} // namespace loupe
