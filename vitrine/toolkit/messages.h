#pragma once
// Messages for what a view model shows, kept as keys and arguments until a view translates
// them (Tr.message in QML, ViewModelBase::MessageText in C++), so that every text follows a
// language switch with no code of the view model's own:
//
//   SetStatus(PanelMessage(QStringLiteral("FileAnalysis.FilesLoaded"), count));
//   SetStatus(JoinedMessage({saved, PlainMessage(path)}));   // "Saved. /home/me/out.txt"
//
// Plain text (a path, the host's or the tool's own words) goes in as a plain message and is
// shown as it stands in every language.

#include "platform/localized_message.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <utility>

namespace vitrine {

// The message of a key and its arguments; a nested message goes in as it is, to be translated
// first.
template <typename... Args>
platform::LocalizedMessage PanelMessage(const QString& key, Args&&... arguments)
{
    return platform::LocalizedMessage::Create(
        key, QVariantList{ViewModelBase::ToArgument(std::forward<Args>(arguments))...});
}

// The text as a message that every language shows as it stands; the empty text gives the
// empty message.
VITRINE_EXPORT platform::LocalizedMessage PlainMessage(const QString& text);
// The parts joined by a space, or one per line; empty parts are left out, and one part is
// itself.
VITRINE_EXPORT platform::LocalizedMessage JoinedMessage(const QList<platform::LocalizedMessage>& parts);
VITRINE_EXPORT platform::LocalizedMessage LinesMessage(const QList<platform::LocalizedMessage>& lines);

} // namespace vitrine
