#pragma once
// The visible texts below an item that are cut short (elided, or wider than their item
// without wrapping), each described for a failure message; a text a tool tip around it shows
// whole counts as cut only where tool tips do not excuse it. And the texts of one language
// that the other never shows, to find what a language switch left behind.

#include "vitrine/toolkit/localization_service.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace cuttexts {

inline void CollectTexts(QQuickItem& item, QList<QQuickItem*>& texts)
{
    if (!item.isVisible() || item.opacity() <= 0.0)
        return;
    // A menu row paints its text itself (MenuRowPicture).
    if (item.inherits("QQuickText") || item.inherits("QQuickTextEdit") || item.inherits("QQuickTextInput")
        || item.inherits("vitrine::MenuRowPicture")) {
        if (!item.property("text").toString().isEmpty())
            texts.append(&item);
    }
    for (QQuickItem* child : item.childItems())
        CollectTexts(*child, texts);
}

inline QList<QQuickItem*> TextItems(QQuickItem& below)
{
    QList<QQuickItem*> texts;
    CollectTexts(below, texts);
    return texts;
}

// A tool tip around the item that shows the whole text.
inline bool ToolTipShows(QQuickItem& item, const QString& text)
{
    int levels = 0;
    for (QQuickItem* up = &item; up && levels < 4; up = up->parentItem(), ++levels) {
        for (const char* name : {"toolTip", "toolTipText"}) {
            const QVariant tip = up->property(name);
            if (tip.isValid() && tip.toString().contains(text.trimmed()))
                return true;
        }
    }
    return false;
}

inline bool IsCut(QQuickItem& item)
{
    if (item.property("fontSizeMode").toInt() != 0)
        return false; // shrinks to fit rather than cut
    const bool wraps = item.property("wrapMode").toInt() != 0;
    return item.property("truncated").toBool() || (!wraps && item.implicitWidth() > item.width() + 1.0);
}

inline QStringList CutTexts(QQuickItem& below, bool toolTipsExcuse)
{
    QStringList cut;
    for (QQuickItem* item : TextItems(below)) {
        if (!item->inherits("QQuickText") && !item->inherits("vitrine::MenuRowPicture"))
            continue; // boxes the user types into scroll their text
        const QString text = item->property("text").toString();
        if (IsCut(*item) && !(toolTipsExcuse && ToolTipShows(*item, text))) {
            cut.append(QStringLiteral("\"%1\" %2 of %3 (%4)")
                           .arg(text)
                           .arg(item->width())
                           .arg(item->implicitWidth())
                           .arg(item->parentItem() ? item->parentItem()->objectName() : QString()));
        }
    }
    return cut;
}

// The texts of one language that the other never shows, as whole-text patterns (a text with
// arguments matches with anything in their places).
// language: 0 English, 1 Spanish.
inline QList<QRegularExpression> TextsOnlyIn(qint32 language)
{
    // The 5250 keys' names, which the key help shows as the keyboard names them.
    const QSet<QString> keyNames{QStringLiteral("Reset")};
    const auto& table = vitrine::LocalizationService::Table();
    QSet<QString> other;
    for (auto it = table.begin(); it != table.end(); ++it)
        other.insert(language == 0 ? it->second : it->first);
    static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
    QList<QRegularExpression> patterns;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString& text = language == 0 ? it->first : it->second;
        if (text.trimmed().isEmpty() || other.contains(text) || keyNames.contains(text))
            continue;
        QStringList literals = text.split(placeholder);
        if (literals.join(QString()).trimmed().size() < 4)
            continue; // too little of its own to tell the languages apart
        for (QString& literal : literals)
            literal = QRegularExpression::escape(literal);
        patterns.append(QRegularExpression(
            QStringLiteral("\\A") + literals.join(QStringLiteral("(?:.|\\n)+")) + QStringLiteral("\\z")));
    }
    return patterns;
}

// The visible texts below the item that only the language shows: after a switch away from it,
// what the switch left behind.
inline QStringList LeftOverTexts(QQuickItem& below, qint32 language)
{
    const QList<QRegularExpression> patterns = TextsOnlyIn(language);
    QStringList left;
    for (QQuickItem* item : TextItems(below)) {
        const QString text = item->property("text").toString();
        if (std::any_of(patterns.cbegin(), patterns.cend(),
                [&text](const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); }))
            left.append(text);
    }
    return left;
}

} // namespace cuttexts
