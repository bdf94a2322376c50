// The desktop speech components on real sound: espeak-ng speaks a sentence, sox makes it
// 16 kHz mono and makes a silence, and the files go through the PCM seam into the energy
// detector and pocketsphinx with Debian's English model.

#include "pilot/voice/linux/energy_voice_activity_monitor.h"
#include "pilot/voice/linux/linux_speech.h"
#include "pilot/voice/linux/pocketsphinx_recognizer.h"
#include "pilot/voice/linux/qt_audio_input_catalog.h"
#include "pilot/voice/voice_capture_session.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/errors.h"

#include "testsupport/speech_tools.h"
#include "testsupport/tasks.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using pilot::EnergySpeechDetector;
using pilot::EnergyVoiceActivityMonitor;
using pilot::PcmSource;
using pilot::PcmSourceFactory;
using pilot::PocketSphinxModel;
using pilot::PocketSphinxRecognizer;
using pilot::VoiceInputException;
using pilot::WavFilePcmSource;

namespace {

const QString Sentence = QStringLiteral("show me the sales report for this year");
// The words of the sentence a transcript may hold; the short ones prove nothing.
const QStringList SentenceWords{QStringLiteral("show"), QStringLiteral("sales"), QStringLiteral("report"),
    QStringLiteral("this"), QStringLiteral("year")};

// The sound files, made once for all tests of this process.
struct SoundFiles {
    // Owns the folder and removes it with the files when the static in Sounds() is destroyed at
    // process exit.
    QTemporaryDir dir;
    QString spoken;  // as espeak-ng writes it: 22050 Hz
    QString speech;  // 16 kHz mono 16-bit, with a little silence around it
    QString silence; // two seconds of 16 kHz mono 16-bit silence
    QString problem;
};

// Makes the files on the first call; the initializer of a local static runs once, so later tests
// get the same files without running the tools again.
const SoundFiles& Sounds()
{
    static const std::unique_ptr<SoundFiles> files = [] {
        auto f = std::make_unique<SoundFiles>();
        f->spoken = f->dir.filePath(QStringLiteral("spoken.wav"));
        f->speech = f->dir.filePath(QStringLiteral("speech.wav"));
        f->silence = f->dir.filePath(QStringLiteral("silence.wav"));
        testsupport::SpeakForRecognizer(Sentence, f->spoken, f->speech, f->problem);
        // With -n sox has no input file and generates silence without end; trim 0 2 cuts it to two
        // seconds, 2 * 16000 = 32000 samples, the exact count the seam test expects.
        testsupport::RunSpeechTool(QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), f->silence, QStringLiteral("trim"),
                QStringLiteral("0"), QStringLiteral("2")},
            f->problem);
        return f;
    }();
    return *files;
}

// The factory keeps its own copy of the path but only the address of the counter, so the counter
// must outlive whatever holds the factory. Each call makes a new source, which lets one recognizer
// capture the same file twice.
PcmSourceFactory FileSource(const QString& path, int* made = nullptr)
{
    return [path, made] {
        if (made)
            ++*made;
        return std::make_unique<WavFilePcmSource>(path);
    };
}

// A source that never says anything, as a microphone in a silent room that never stops.
class QuietSource : public PcmSource {
public:
    // Emits no samples, end or failure, so a wait over this source can end only through Stop() or
    // its token.
    void Start() override { }
    void Stop() override { }
};

class SpeechBackendsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() makes googletest skip the test body, so a missing tool is
    // reported as such and not as bad recognition.
    void SetUp() override { ASSERT_TRUE(Sounds().problem.isEmpty()) << Sounds().problem.toStdString(); }
};

struct Delivery {
    qsizetype samples = 0;
    double loudest = 0;
    bool ended = false;
    QString failure;
};

// Plays a whole file and gathers what came out. No event loop runs here: source and context are on
// one thread, so the slots are called directly. The checks count on a file source delivering
// everything, end or failure included, before Start() returns.
Delivery Deliver(const QString& path)
{
    Delivery d;
    WavFilePcmSource source(path);
    QObject::connect(&source, &PcmSource::samplesReady, &source, [&d](const QByteArray& block) {
        d.samples += block.size() / 2;
        d.loudest = std::max(
            d.loudest, pilot::PcmLevel(reinterpret_cast<const int16_t*>(block.constData()), block.size() / 2));
    });
    QObject::connect(&source, &PcmSource::ended, &source, [&d] { d.ended = true; });
    QObject::connect(&source, &PcmSource::failed, &source, [&d](const QString& why) { d.failure = why; });
    source.Start();
    return d;
}

TEST_F(SpeechBackendsTest, TheSeamTakesSoxsSixteenKilohertzMonoAndRefusesEspeaksOwnFile)
{
    const Delivery speech = Deliver(Sounds().speech);
    EXPECT_TRUE(speech.failure.isEmpty()) << speech.failure.toStdString();
    EXPECT_TRUE(speech.ended);
    // The sentence and the 0.6 s of padding: a couple of seconds at 16 kHz.
    EXPECT_GT(speech.samples, 2 * PcmSource::SampleRate);
    EXPECT_LT(speech.samples, 6 * PcmSource::SampleRate);
    EXPECT_GE(speech.loudest, pilot::VoiceCaptureSession::SoundLevel);

    const Delivery silence = Deliver(Sounds().silence);
    EXPECT_TRUE(silence.ended);
    EXPECT_EQ(silence.samples, 2 * PcmSource::SampleRate);
    EXPECT_LT(silence.loudest, 0.001);

    const Delivery spoken = Deliver(Sounds().spoken);
    EXPECT_FALSE(spoken.ended);
    EXPECT_TRUE(spoken.failure.contains(QStringLiteral("16 kHz"))) << spoken.failure.toStdString();
    EXPECT_FALSE(Deliver(Sounds().dir.filePath(QStringLiteral("none.wav"))).failure.isEmpty());
}

TEST_F(SpeechBackendsTest, TheDetectorNeedsItsOnsetAndBridgesPausesShorterThanItsHangOver)
{
    // A frame of a constant sample s has the level 4 s / 32768.
    const auto frames = [](std::initializer_list<std::pair<int16_t, int>> runs) {
        QList<int16_t> samples;
        // The product comes before the division, since 120 / 1000 is 0 in whole numbers: 120 *
        // 16000 / 1000 = 1920 samples.
        for (const auto& [value, milliseconds] : runs)
            samples.append(QList<int16_t>(milliseconds * PcmSource::SampleRate / 1000, value));
        return samples;
    };
    constexpr int16_t Loud = 410;  // level 0.05
    constexpr int16_t Quiet = 300; // level 0.037, below what counts as sound
    // The first two cases close in on the onset: 100 ms fails, 120 ms passes. Two runs of 60 ms
    // with 200 ms between them are enough as well. After 400 ms of silence the count starts again,
    // so the last 100 ms stand alone and are too short, although 60 + 100 = 160 would be enough.
    // Quiet lasts 2000 ms to show that length does not make up for level.
    const struct {
        const char* name;
        QList<int16_t> samples;
        bool began;
    } cases[] = {
        {"100 ms of sound is short of the onset", frames({{Loud, 100}, {0, 500}}), false},
        {"120 ms of sound is speech", frames({{0, 200}, {Loud, 120}}), true},
        {"a 200 ms pause inside the hang-over joins two halves", frames({{Loud, 60}, {0, 200}, {Loud, 60}}), true},
        {"a 400 ms pause breaks them", frames({{Loud, 60}, {0, 400}, {Loud, 100}}), false},
        {"just below the level never counts", frames({{Quiet, 2000}}), false},
    };
    for (const auto& c : cases) {
        // A detector carries its state from one Feed() to the next, so each case gets its own. 137
        // samples are about 8.6 ms and cut across the edges of the runs; the 9600 samples of the
        // first case make 70 full pieces and a last one of 10, which std::min keeps inside the
        // list.
        EnergySpeechDetector detector;
        // Fed in odd pieces, as a microphone hands them over.
        for (qsizetype at = 0; at < c.samples.size(); at += 137)
            detector.Feed(c.samples.constData() + at, std::min<qsizetype>(137, c.samples.size() - at));
        EXPECT_EQ(detector.SpeechBegan(), c.began) << c.name;
    }
}

TEST_F(SpeechBackendsTest, TheMonitorFiresOnTheSentenceAndNotOnSilence)
{
    EnergyVoiceActivityMonitor monitor(FileSource(Sounds().speech));
    double loudest = 0;
    QObject::connect(&monitor, &pilot::IVoiceActivityMonitor::levelChanged, &monitor,
        [&loudest](double level) { loudest = std::max(loudest, level); });
    testsupport::Run(monitor.WaitForSpeechAsync(QStringLiteral("Hello"), {}));
    EXPECT_GE(loudest, EnergySpeechDetector::Threshold);

    EnergyVoiceActivityMonitor quiet(FileSource(Sounds().silence));
    // The catch is there to read the key, which EXPECT_THROW would not show; ADD_FAILURE covers
    // the case that nothing is thrown, which would otherwise pass.
    try {
        testsupport::Run(quiet.WaitForSpeechAsync(QStringLiteral("Hello"), {}));
        ADD_FAILURE() << "the detector fired on silence";
    } catch (const VoiceInputException& e) {
        // The whole file went by without speech.
        EXPECT_EQ(e.Error().Key(), QStringLiteral("Voice.InputStopped"));
    }
}

TEST_F(SpeechBackendsTest, AWaitEndsWithStopOrItsTokenAndAFailingInputIsReported)
{
    EnergyVoiceActivityMonitor monitor([] { return std::make_unique<QuietSource>(); });
    // A QCoro task runs as soon as it is called, up to its first suspension, so the wait is
    // already under way when Stop() comes. Run() afterwards collects how it ended.
    auto waiting = monitor.WaitForSpeechAsync(QStringLiteral("Hello"), {});
    QThread::msleep(20);
    monitor.Stop();
    EXPECT_THROW(testsupport::Run(std::move(waiting)), platform::OperationCanceled);

    platform::CancellationSource source;
    // The same monitor must take a new wait after a stopped one; this time the token ends it.
    auto cancelled = monitor.WaitForSpeechAsync(QStringLiteral("Hello"), source.Token());
    source.Cancel();
    EXPECT_THROW(testsupport::Run(std::move(cancelled)), platform::OperationCanceled);
    monitor.Stop();

    // A source that fails gives another key than one that runs out: Voice.InputUnavailable here,
    // Voice.InputStopped for the silence above. The source's own message must survive in Detail().
    EnergyVoiceActivityMonitor broken(FileSource(Sounds().spoken));
    try {
        testsupport::Run(broken.WaitForSpeechAsync(QStringLiteral("Hello"), {}));
        ADD_FAILURE() << "a file the seam refuses gave speech";
    } catch (const VoiceInputException& e) {
        EXPECT_EQ(e.Error().Key(), QStringLiteral("Voice.InputUnavailable"));
        EXPECT_TRUE(e.Detail().contains(QStringLiteral("16 kHz")));
    }
}

TEST_F(SpeechBackendsTest, PocketsphinxTurnsTheSentenceIntoTextHoldingOneOfItsWords)
{
    ASSERT_TRUE(PocketSphinxModel::DebianEnglish().IsInstalled()) << "pocketsphinx-en-us is missing";
    PocketSphinxRecognizer recognizer(PocketSphinxModel::DebianEnglish(), FileSource(Sounds().speech));
    // Lives on the test's thread, so Qt queues the worker's signals to it. The lambdas can then
    // change plain locals without a lock, but they run only while this thread processes its
    // events.
    QObject receiver;
    int levels = 0;
    double loudest = 0;
    QStringList partials;
    // Stays true only while every levelChanged call runs on the receiver's thread; a single call
    // elsewhere clears it for good.
    bool offThread = true;
    QObject::connect(&recognizer, &pilot::ISpeechRecognizer::levelChanged, &receiver, [&](double level) {
        ++levels;
        loudest = std::max(loudest, level);
        offThread = offThread && QThread::currentThread() == receiver.thread();
    });
    QObject::connect(&recognizer, &pilot::ISpeechRecognizer::partialTextChanged, &receiver,
        [&partials](const QString& text) { partials.append(text); });
    testsupport::Run(recognizer.StartAsync(QStringLiteral("CLIENTES"), QStringLiteral("en"), {}));
    const QString text = testsupport::Run(recognizer.StopAndTranscribeAsync({}));
    const QStringList heard = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_TRUE(std::any_of(heard.cbegin(), heard.cend(), [](const QString& w) { return SentenceWords.contains(w); }))
        << "heard: " << text.toStdString();
    // Levels may still be queued when the transcript is back, so the test waits for them before it
    // looks at what they gathered.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return levels > 50; }));
    EXPECT_GE(loudest, pilot::VoiceCaptureSession::SoundLevel);
    EXPECT_TRUE(offThread);
    EXPECT_FALSE(partials.isEmpty());

    // Another capture on the same decoder, then a quiet cancel and the release.
    testsupport::Run(recognizer.StartAsync(QString(), QStringLiteral("en-US"), {}));
    // The first cancel abandons the running capture, the second finds none. The one after
    // DisposeAsync() must complete as well.
    testsupport::Run(recognizer.CancelAsync());
    testsupport::Run(recognizer.CancelAsync());
    testsupport::Run(recognizer.DisposeAsync());
    testsupport::Run(recognizer.CancelAsync());
}

TEST_F(SpeechBackendsTest, ACaptureSessionOverPocketsphinxGivesTheSentence)
{
    auto recognizer
        = std::make_shared<PocketSphinxRecognizer>(PocketSphinxModel::DebianEnglish(), FileSource(Sounds().speech));
    pilot::VoiceCaptureSession session(
        recognizer, pilot::VoiceSettings::Default().WithLanguage(QStringLiteral("en")), {}, true);
    int changes = 0;
    QObject::connect(&session, &pilot::VoiceCaptureSession::stateChanged, &session, [&changes] { ++changes; });
    testsupport::Run(session.StartAsync(QString(), {}));
    // Holds the stop back until sound has reached the session, so a capture that delivers nothing
    // fails here and not as an empty transcript.
    ASSERT_TRUE(testsupport::WaitUntil([&session] { return session.Level() > 0; }));
    const pilot::VoiceCaptureResult result
        = testsupport::Run(session.StopAndTranscribeAsync(pilot::VoiceStopReason::User, {}));
    EXPECT_TRUE(result.HasText());
    // U+00BF is the inverted question mark that opens a Spanish question; an English transcript
    // must not get one.
    EXPECT_FALSE(result.Text().startsWith(QChar(0x00BF)));
    const QStringList heard = result.Text().split(QLatin1Char(' '));
    EXPECT_TRUE(std::any_of(heard.cbegin(), heard.cend(), [](const QString& w) { return SentenceWords.contains(w); }))
        << "heard: " << result.Text().toStdString();
    EXPECT_GT(changes, 3);
    testsupport::Run(session.DisposeAsync());
}

TEST_F(SpeechBackendsTest, ALanguageWithoutAModelFailsToStartWithTheNoModelMessage)
{
    // Declared before both recognizers, whose factories keep its address, so it is destroyed after
    // them.
    int sources = 0;
    PocketSphinxRecognizer recognizer(PocketSphinxModel::DebianEnglish(), FileSource(Sounds().speech, &sources));
    try {
        testsupport::Run(recognizer.StartAsync(QString(), QStringLiteral("es"), {}));
        ADD_FAILURE() << "a Spanish capture started";
    } catch (const VoiceInputException& e) {
        EXPECT_EQ(e.Error(),
            platform::LocalizedMessage::Create(QStringLiteral("Voice.NoModelForLanguage"), {QStringLiteral("es")}));
    }
    // The factory was not called: the language is refused before an input is opened.
    EXPECT_EQ(sources, 0);

    PocketSphinxModel missing = PocketSphinxModel::DebianEnglish();
    // One wrong path is enough: IsInstalled() looks for mdef in this folder and needs all three
    // files.
    missing.acousticModelFolder = Sounds().dir.filePath(QStringLiteral("no-model"));
    PocketSphinxRecognizer without(missing, FileSource(Sounds().speech, &sources));
    try {
        testsupport::Run(without.StartAsync(QString(), QStringLiteral("en"), {}));
        ADD_FAILURE() << "a capture started without a model";
    } catch (const VoiceInputException& e) {
        EXPECT_EQ(e.Error().Key(), QStringLiteral("Voice.SpeechModelMissing"));
    }
    EXPECT_EQ(sources, 0);
}

TEST_F(SpeechBackendsTest, WithoutASoundServerTheCatalogueListsNoInputAndACaptureSaysSo)
{
    // Holds only on a machine where Qt finds no audio input; with a microphone attached the list
    // is not empty.
    EXPECT_EQ(pilot::QtAudioInputCatalog().GetInputDevices(), QStringList());
    const auto catalogue = pilot::CreateDesktopAudioInputCatalog();
    EXPECT_EQ(catalogue->GetInputDevices(), QStringList());
    testsupport::Run(catalogue->DisposeAsync());

    // Availability does not depend on an input: it is true with none listed, and the lack shows
    // only when a capture or a wait starts.
    EXPECT_TRUE(pilot::IsDesktopSpeechAvailable());
    const auto recognizer
        = pilot::CreateDesktopSpeechRecognizer(pilot::VoiceSettings::Default().WithLanguage(QStringLiteral("en")));
    try {
        testsupport::Run(recognizer->StartAsync(QString(), QStringLiteral("en"), {}));
        ADD_FAILURE() << "a capture started without any input";
    } catch (const VoiceInputException& e) {
        EXPECT_EQ(e.Error().Key(), QStringLiteral("Voice.InputUnavailable"));
        EXPECT_FALSE(e.Detail().isEmpty());
    }
    testsupport::Run(recognizer->DisposeAsync());

    const auto monitor = pilot::CreateDesktopVoiceActivityMonitor();
    EXPECT_THROW(testsupport::Run(monitor->WaitForSpeechAsync(QStringLiteral("Hello"), {})), VoiceInputException);
}

} // namespace
