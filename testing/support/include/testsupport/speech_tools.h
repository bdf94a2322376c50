#pragma once
// The tools the real-speech tests make their sound with: espeak-ng speaks a sentence and sox
// turns it into what the recognizer takes. A missing or failing tool leaves its reason in
// `problem`, and every later call does nothing, so a test can make all its files and then
// check one text.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

inline void RunSpeechTool(const QString& name, const QStringList& arguments, QString& problem)
{
    if (!problem.isEmpty())
        return;
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        problem = name + QStringLiteral(" is not installed (scripts/setup installs it)");
        return;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        problem = name + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
}

// espeak-ng's US English voice writes the sentence to spokenPath (22050 Hz); sox makes
// speechPath 16 kHz mono 16-bit with 0.3 s of silence before and after.
inline void SpeakForRecognizer(
    const QString& sentence, const QString& spokenPath, const QString& speechPath, QString& problem)
{
    RunSpeechTool(QStringLiteral("espeak-ng"),
        {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
            QStringLiteral("-w"), spokenPath, sentence},
        problem);
    RunSpeechTool(QStringLiteral("sox"),
        {spokenPath, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("-b"), QStringLiteral("16"), speechPath, QStringLiteral("pad"), QStringLiteral("0.3"),
            QStringLiteral("0.3")},
        problem);
}

} // namespace testsupport
