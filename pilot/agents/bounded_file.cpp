#include "pilot/agents/bounded_file.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace pilot {
Q_LOGGING_CATEGORY(lcAgents, "pilot.agents", QtInfoMsg)
}

namespace pilot::detail {

BoundedRead ReadBoundedFile(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {info.isSymLink() ? BoundedReadState::NotRegular : BoundedReadState::Missing, {}};
    // isFile() follows links and is true for regular files only.
    if (!info.isFile())
        return {BoundedReadState::NotRegular, {}};
    if (info.size() > maxBytes)
        return {BoundedReadState::TooLarge, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::IoError(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
    // One byte more than allowed tells a file that grew since it was looked at.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw platform::IoError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > maxBytes)
        return {BoundedReadState::TooLarge, {}};
    return {BoundedReadState::Read, std::move(bytes)};
}

std::optional<QString> DecodeFileText(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> announced = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(announced.value_or(QStringConverter::Utf8), QStringConverter::Flag::Stateless);
    // The decoder drops the mark itself.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace pilot::detail
