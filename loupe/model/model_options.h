#pragma once
// The file-level keywords of the logical file: UNIQUE or a duplicate-key order, DYNSLT,
// REFACCPTH and ALTSEQ.

#include "loupe/loupe_export.h"
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace loupe {

// The keyword of a value is its name upper-cased: FIFO, LIFO, FCFO.
enum class DuplicateKeyOrder : qint32 {
    None = 0,
    Fifo = 1,
    Lifo = 2,
    Fcfo = 3,
};

class LOUPE_EXPORT ModelOptions {
public:
    ModelOptions() = default;
    ModelOptions(bool unique, DuplicateKeyOrder duplicateOrder, bool dynamicSelect, QString accessPathReference,
        QString alternateSequence);

    // Both switches off, no duplicate order, no references.
    static const ModelOptions& Default();

    bool Unique() const { return m_unique; }
    DuplicateKeyOrder DuplicateOrder() const { return m_duplicateOrder; }
    bool DynamicSelect() const { return m_dynamicSelect; }
    // The file whose access path this one shares (REFACCPTH): it lists no keys of its own.
    const QString& AccessPathReference() const { return m_accessPathReference; }
    // The table of the alternate collating sequence (ALTSEQ).
    const QString& AlternateSequence() const { return m_alternateSequence; }

    bool HasAccessPathReference() const { return !m_accessPathReference.trimmed().isEmpty(); }
    bool HasAlternateSequence() const { return !m_alternateSequence.trimmed().isEmpty(); }
    // UNIQUE or else the duplicate order, DYNSLT, REFACCPTH(LIB/FILE), ALTSEQ(LIB/TABLE), in
    // that order, the references trimmed, upper-cased and with slashes for periods.
    QStringList FileKeywords() const;

    // FIFO, LIFO or FCFO; empty text for None and for values outside the enumeration.
    static QString Keyword(DuplicateKeyOrder order);

    // clang-format off
    ModelOptions WithUnique(bool v) const { auto c = *this; c.m_unique = v; return c; }
    ModelOptions WithDuplicateOrder(DuplicateKeyOrder v) const { auto c = *this; c.m_duplicateOrder = v; return c; }
    ModelOptions WithDynamicSelect(bool v) const { auto c = *this; c.m_dynamicSelect = v; return c; }
    ModelOptions WithAccessPathReference(QString v) const { auto c = *this; c.m_accessPathReference = std::move(v); return c; }
    ModelOptions WithAlternateSequence(QString v) const { auto c = *this; c.m_alternateSequence = std::move(v); return c; }
    // clang-format on

    bool operator==(const ModelOptions&) const = default;

private:
    bool m_unique = false;
    DuplicateKeyOrder m_duplicateOrder = DuplicateKeyOrder::None;
    bool m_dynamicSelect = false;
    QString m_accessPathReference;
    QString m_alternateSequence;
};

} // namespace loupe
