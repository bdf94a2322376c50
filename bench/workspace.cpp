// The data-model workspace on big models: a document of N tables (8 fields each, every table
// joined to the one before it) opened in the workspace window through its own open, beside the
// library's load of the same file (`library_load`); a card dragged one grid step and the zoom
// changed, each with the frame it draws; and the PDF report of the model. The window is the
// program's own, offscreen, asked for at 1500x920 and fitted by its own opening to the
// offscreen screen (1000x796, the diagram's view 416x382). The table count is in each
// benchmark's name. Nothing of the open is left for later: a card or entry row in view is made
// before the frame the open ends with.
//
// Goals: the open within three times the library load, growing linearly; a drag or zoom frame
// under 16 ms at 500 tables; under 100 KB of memory per table; the report linear, 1,000 tables
// under half a second.

#include "loupe/document/model_document_store.h"
#include "loupe/model/model_entry.h"
#include "loupe/model/relation_link.h"
#include "loupe/model/table_node.h"
#include "loupe/model/workspace_model.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/shell/application.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"
#include "vitrine/workspace/host_access_provider.h"
#include "vitrine/workspace/workspace_window_actions.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr double OpenGoalRatio = 3;
constexpr double FrameGoalSeconds = 0.016;
constexpr double MemoryGoalBytesPerTable = 100 * 1024;
constexpr double ReportGoalSecondsAt1000 = 0.5;

// A table of 8 fields: its key, the key of the table before it, and six shared names.
loupe::TableNodePtr Table(int index, int columns)
{
    const QString key = QStringLiteral("K%1").arg(index, 4, 10, QLatin1Char('0'));
    const QString previous = QStringLiteral("K%1").arg(std::max(index - 1, 0), 4, 10, QLatin1Char('0'));
    const QList<loupe::FieldDefinition> fields{
        loupe::FieldDefinition(key, QStringLiteral("P"), 7, 0, QStringLiteral("Key"), 1),
        loupe::FieldDefinition(QStringLiteral("R") + previous.mid(1), QStringLiteral("P"), 7, 0, QString(), 2),
        loupe::FieldDefinition(QStringLiteral("NAME"), QStringLiteral("A"), 30, 0, QString(), 3),
        loupe::FieldDefinition(QStringLiteral("CITY"), QStringLiteral("A"), 20, 0, QString(), 4),
        loupe::FieldDefinition(QStringLiteral("AMOUNT"), QStringLiteral("P"), 9, 2, QString(), 5),
        loupe::FieldDefinition(QStringLiteral("STATUS"), QStringLiteral("A"), 1, 0, QString(), 6),
        loupe::FieldDefinition(QStringLiteral("NOTE"), QStringLiteral("A"), 50, 0, QString(), 7),
        loupe::FieldDefinition(QStringLiteral("STAMP"), QStringLiteral("Z"), 26, 0, QString(), 8),
    };
    const QString name = QStringLiteral("T%1").arg(index, 4, 10, QLatin1Char('0'));
    auto node = std::make_shared<loupe::TableNode>(
        loupe::TableDefinition(name, name + QStringLiteral(" table"), fields, QStringList{key}),
        32 + (index % columns) * 260.0, 32 + (index / columns) * 300.0);
    return node;
}

QString Document(int tables)
{
    QList<loupe::TableNodePtr> nodes;
    QList<loupe::RelationLinkPtr> relations;
    QList<loupe::ModelEntryPtr> entries;
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(tables)))));
    for (int i = 0; i < tables; ++i) {
        nodes.append(Table(i, columns));
        if (i > 0)
            relations.append(std::make_shared<loupe::RelationLink>(nodes[i], nodes[i - 1],
                loupe::FieldPair(nodes[i]->Fields()[1].Name(), nodes[i - 1]->Fields()[0].Name())));
        for (const loupe::FieldDefinition& field : nodes[i]->Fields())
            entries.append(std::make_shared<loupe::ModelEntry>(nodes[i], field));
    }
    nodes.first()->SetIsPrimary(true);
    const loupe::WorkspaceModel model(
        loupe::DocumentSource(QStringLiteral("BIGLF"), QStringLiteral("BIGR"), QStringLiteral("SHOPLIB"),
            QStringLiteral("QDDSSRC"), QStringLiteral("A big model"), loupe::DocumentSourceKind::Join),
        nodes, relations, entries);
    return loupe::ModelDocumentStore::Serialize(
        model, std::nullopt, QStringLiteral("SHOPLIB"), loupe::ViewStateDto(), loupe::ReportOptionsDto());
}

// The resident memory of the process, in bytes.
double ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = status.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096 : 0;
}

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The processor time of the calling thread so far.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The clock's and the calling thread's processor time since it was made.
class Stopwatch {
public:
    Stopwatch()
        : m_cpu(ThreadSeconds())
    {
        m_wall.start();
    }
    double Wall() const { return Seconds(m_wall); }
    double Cpu() const { return ThreadSeconds() - m_cpu; }

private:
    double m_cpu;
    QElapsedTimer m_wall;
};

// The workspace window over a view model of its own, as the shell opens it, at normal size.
class Workspace {
public:
    Workspace()
        : m_settings(std::make_shared<vitrine::SettingsService>(
            std::make_shared<keel::SettingsStore>(m_folder.filePath(QStringLiteral("settings.json")))))
        , m_vm(&m_session, std::make_shared<vitrine::HostAccessProvider>(&m_session), m_settings)
    {
        QElapsedTimer shown;
        shown.start();
        vitrine::RegisterQmlModule(m_engine);
        vitrine::AppThemes::Apply(0);
        QQmlComponent component(&m_engine);
        component.setData("import Bridge\nDataModelWorkspaceWindow { initialState: Qt.WindowNoState }",
            QUrl(QStringLiteral("qrc:/bench/Workspace.qml")));
        QObject* made
            = component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&m_vm)}});
        m_window.reset(qobject_cast<QQuickWindow*>(made));
        if (!m_window)
            qFatal("The workspace window did not load: %s", qPrintable(component.errorString()));
        m_window->resize(1500, 920);
        m_window->show();
        Frame();
        m_shown = Seconds(shown);
        // What the window does once shown, while the user chooses a file.
        QElapsedTimer idle;
        idle.start();
        Frame();
        m_idleWork = Seconds(idle);
        m_actions = m_window->property("actions").value<vitrine::WorkspaceWindowActions*>();
    }

    // From the window's making to its first frame; then the work it did while idle after it.
    double Shown() const { return m_shown; }
    double IdleWork() const { return m_idleWork; }

    vitrine::DataModelWorkspaceViewModel& ViewModel() { return m_vm; }
    vitrine::WorkspaceWindowActions& Actions() { return *m_actions; }
    QString Write(int tables)
    {
        const QString path = m_folder.filePath(QStringLiteral("big%1.datamodel").arg(tables));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the document");
        file.write(Document(tables).toUtf8());
        return path;
    }
    // Everything due, then one frame drawn.
    void Frame()
    {
        QCoreApplication::processEvents();
        m_window->grabWindow();
    }

private:
    QTemporaryDir m_folder;
    QQmlEngine m_engine;
    vitrine::TerminalSessionViewModel m_session;
    std::shared_ptr<vitrine::SettingsService> m_settings;
    vitrine::DataModelWorkspaceViewModel m_vm;
    std::unique_ptr<QQuickWindow> m_window;
    vitrine::WorkspaceWindowActions* m_actions = nullptr;
    double m_shown = 0;
    double m_idleWork = 0;
};

// Made once and kept to the end: its window must not outlive the application object.
Workspace& Shared()
{
    static Workspace* workspace = new Workspace;
    return *workspace;
}

void Show(benchmark::State& state, const char* name, double value)
{
    state.counters[name] = benchmark::Counter(value);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each round loads the file through the library alone, then opens it in the window from a new
// document; the two alternate so that a slow moment of the machine falls on either. The
// benchmark's time is the median open; the first open (for the first size run, the process's
// first: first fonts, first cards and rows compiled, the recent list first saved) and the
// slowest of the others are their own fields.
// BENCH_WORKSPACE_OPENS=N takes N rounds instead (a comparison of two builds wants more).
int OpenRounds()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("BENCH_WORKSPACE_OPENS", &ok);
    return ok && rounds > 0 ? rounds : 9;
}

void Open(benchmark::State& state)
{
    const int tables = int(state.range(0));
    Workspace& workspace = Shared();
    const QString path = workspace.Write(tables);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<double> loads;
    std::vector<double> opens;
    std::vector<double> loadsCpu;
    std::vector<double> opensCpu;
    double first = 0;
    double memory = 0;
    for (auto _ : state) {
        for (int round = 0, rounds = OpenRounds(); round <= rounds; ++round) {
            const Stopwatch load;
            benchmark::DoNotOptimize(loupe::ModelDocumentStore::Load(text));
            const double loaded = load.Wall();
            const double loadedCpu = load.Cpu();
            workspace.ViewModel().NewDocument();
            workspace.Frame();
            const double before = ResidentBytes();
            const Stopwatch open;
            if (!workspace.Actions().openRecent(path))
                state.SkipWithError("the document did not open");
            workspace.Frame();
            const double opened = open.Wall();
            const double openedCpu = open.Cpu();
            memory = std::max(memory, ResidentBytes() - before);
            if (round == 0) {
                first = opened;
                continue;
            }
            loads.push_back(loaded);
            opens.push_back(opened);
            loadsCpu.push_back(loadedCpu);
            opensCpu.push_back(openedCpu);
        }
        state.SetIterationTime(Median(opens));
    }
    const double load = Median(loads);
    Show(state, "library_load", load);
    Show(state, "ratio", Median(opens) / load);
    Show(state, "goal_ratio", OpenGoalRatio);
    // The same on the window's thread's processor clock, which a busy machine moves less.
    Show(state, "open_cpu", Median(opensCpu));
    Show(state, "library_load_cpu", Median(loadsCpu));
    Show(state, "first_open", first);
    Show(state, "window_shown", workspace.Shown());
    Show(state, "window_idle_work", workspace.IdleWork());
    Show(state, "slowest_open", *std::max_element(opens.begin(), opens.end()));
    Show(state, "opens", double(opens.size()));
    Show(state, "bytes_per_table", memory / tables);
    Show(state, "goal_bytes_per_table", MemoryGoalBytesPerTable);
}

// The model of the size open in the window, for the frames and the report.
void Ensure(int tables)
{
    static int open = 0;
    if (open == tables)
        return;
    Workspace& workspace = Shared();
    workspace.Actions().openRecent(workspace.Write(tables));
    workspace.Frame();
    open = tables;
}

void Drag(benchmark::State& state)
{
    Ensure(int(state.range(0)));
    Workspace& workspace = Shared();
    const loupe::TableNodePtr node = workspace.ViewModel().Tables().first();
    double step = loupe::TableNode::GridSize;
    for (auto _ : state) {
        node->MoveTo(node->X() + step, node->Y());
        step = -step;
        workspace.Frame();
    }
    Show(state, "goal", FrameGoalSeconds);
}

void Zoom(benchmark::State& state)
{
    Ensure(int(state.range(0)));
    Workspace& workspace = Shared();
    bool in = true;
    for (auto _ : state) {
        workspace.ViewModel().SetZoom(in ? 1.25 : 1.0);
        in = !in;
        workspace.Frame();
    }
    Show(state, "goal", FrameGoalSeconds);
}

void Report(benchmark::State& state)
{
    Ensure(int(state.range(0)));
    vitrine::DataModelWorkspaceViewModel& vm = Shared().ViewModel();
    for (int page = 0; page < 7; ++page)
        vm.Report()->SetReportSwitch(page, page >= 3 && page <= 6);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        benchmark::DoNotOptimize(vm.ExportPdfReport(buffer));
    }
    Show(state, "goal_at_1000", ReportGoalSecondsAt1000);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int tables : {50, 200, 500, 1000})
        benchmark->Arg(tables);
    benchmark->ArgName("tables")->Unit(benchmark::kMillisecond);
}

void TimedSizes(benchmark::internal::Benchmark* benchmark)
{
    Sizes(benchmark);
    benchmark->UseRealTime();
}

BENCHMARK(Open)->Apply(Sizes)->Iterations(1)->UseManualTime();
BENCHMARK(Drag)->Apply(TimedSizes);
BENCHMARK(Zoom)->Apply(TimedSizes);
BENCHMARK(Report)->Apply(TimedSizes)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
