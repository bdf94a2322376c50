#pragma once
// Reading a file of pilot's own stores whole, only when it is a regular file under a size
// bound: a file that is a device, a pipe or a link to one, or one that grew without limit,
// must not make the program read for ever. Internal to pilot.

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace pilot {
// Agent files and run history (QT_LOGGING_RULES="pilot.agents.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcAgents)
} // namespace pilot

namespace pilot::detail {

enum class BoundedReadState {
    Read,
    Missing,
    NotRegular, // a folder, a device, a pipe, a broken link
    TooLarge,
};

struct BoundedRead {
    BoundedReadState state = BoundedReadState::Missing;
    QByteArray bytes;
};

// Throws IoError when the file is there but cannot be opened or read.
BoundedRead ReadBoundedFile(const QString& path, qint64 maxBytes);

// The text of a file's bytes: UTF-8 unless a byte-order mark announces another encoding.
// None when the bytes are not valid in that encoding: read with replacement characters, a
// file saved again would change silently.
std::optional<QString> DecodeFileText(const QByteArray& bytes);

} // namespace pilot::detail
